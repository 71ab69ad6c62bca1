#include "listen_visca_ip.h"

#include "visca_ip_codec.h"
#include "visca_message.h"

#include <cstdio>

namespace monitor {

namespace {

std::string TypeBytes(std::uint16_t type)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X %02X", type >> 8, type & 0xFF);
    return text;
}

} // namespace

ViscaIpFarEnd::Result ViscaIpFarEnd::OnDatagram(std::span<const std::uint8_t> datagram)
{
    Result r;
    const auto header = visca_ip::ReadHeader(datagram);
    if (!header) {
        r.notice = "datagram of " + std::to_string(datagram.size()) + " bytes, too short for a header";
        return r;
    }
    const auto payload = datagram.subspan(visca_ip::kHeaderSize);
    const std::string type = TypeBytes(header->payloadType);
    const std::string name = visca_ip::PayloadTypeName(header->payloadType);
    const std::string seq = std::to_string(header->sequence);
    const bool lengthOk = header->payloadLength == payload.size();
    const bool sequenceOk = !m_expected || *m_expected == header->sequence;

    std::string problems;
    if (!sequenceOk)
        problems += ", SEQUENCE MISMATCH: expected " + std::to_string(*m_expected);
    if (!lengthOk)
        problems += ", LENGTH MISMATCH: header " + std::to_string(header->payloadLength) + ", payload "
            + std::to_string(payload.size());

    if (header->payloadType == visca_ip::kControl) {
        const bool reset = payload.size() == 1 && payload[0] == visca_ip::kReset;
        r.notice = type + " control " + (reset ? std::string("RESET") : "message") + " seq " + seq
            + (lengthOk ? "" : problems);
        if (reset) {
            const std::uint8_t ack[] = {visca_ip::kResetAck};
            r.replies.push_back(visca_ip::MakeDatagram(visca_ip::kControlReply, header->sequence, ack));
            m_expected = 0;
        }
        return r;
    }

    r.payload = payload;
    r.decode = true;
    r.message.noteText = "[visca-ip " + type + " " + name + " seq " + seq + problems + "]";
    r.message.noteJson = "\"visca_ip\":{\"payload_type\":\"" + type + "\",\"type\":\"" + name + "\",\"sequence\":" + seq
        + ",\"sequence_ok\":" + (sequenceOk ? "true" : "false")
        + (sequenceOk ? std::string() : ",\"expected_sequence\":" + std::to_string(*m_expected))
        + ",\"payload_length\":" + std::to_string(header->payloadLength)
        + ",\"length_ok\":" + (lengthOk ? "true" : "false") + "}";
    r.message.answerTag = header->sequence;
    const bool question = header->payloadType == visca_ip::kCommand || header->payloadType == visca_ip::kInquiry;
    r.message.readable = !question || (lengthOk && !payload.empty() && ViscaMessageLength(payload) == payload.size());
    m_expected = header->sequence + 1;
    return r;
}

ViscaIpFarEnd::Datagram ViscaIpFarEnd::Reply(std::span<const std::uint8_t> answer, std::uint32_t sequence)
{
    return visca_ip::MakeDatagram(visca_ip::kReply, sequence, answer);
}

} // namespace monitor

#include "listen_visca_ip.h"

#include "visca_ip_codec.h"
#include "visca_message.h"

namespace monitor {

ViscaIpFarEnd::Result ViscaIpFarEnd::OnDatagram(std::span<const std::uint8_t> datagram)
{
    Result r;
    const auto header = visca_ip::ReadHeader(datagram);
    if (!header) {
        r.notice = "datagram of " + std::to_string(datagram.size()) + " bytes, too short for a header";
        return r;
    }
    const auto payload = datagram.subspan(visca_ip::kHeaderSize);
    const std::string type = visca_ip::PayloadTypeBytes(header->payloadType);
    const std::string name = visca_ip::PayloadTypeName(header->payloadType);
    const std::string seq = std::to_string(header->sequence);
    const bool lengthOk = header->payloadLength == payload.size();
    // How the number stands to the highest one since the RESET, counting round past FFFFFFFF.
    const std::int32_t step = m_last ? static_cast<std::int32_t>(header->sequence - *m_last) : 1;
    const bool repeat = step == 0;
    const bool back = step < 0;
    const bool gap = step > 1;

    std::string problems;
    if (repeat)
        problems += ", REPEAT: answered 0F 01, not carried out again";
    else if (back)
        problems += ", SEQUENCE GOES BACK: last " + std::to_string(*m_last) + ", answered 0F 01, not carried out";
    else if (gap)
        problems += ", SEQUENCE MISMATCH: expected " + std::to_string(*m_last + 1);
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
            m_last.reset();
        }
        return r;
    }

    r.payload = payload;
    r.decode = true;
    r.message.noteText = "[visca-ip " + type + " " + name + " seq " + seq + problems + "]";
    const char* problem = repeat ? "repeat" : back ? "goes back" : gap ? "gap" : nullptr;
    r.message.noteJson = "\"visca_ip\":{\"payload_type\":\"" + type + "\",\"type\":\"" + name + "\",\"sequence\":" + seq
        + ",\"sequence_ok\":" + (problem ? "false" : "true")
        + (problem ? ",\"sequence_problem\":\"" + std::string(problem) + "\"" : std::string())
        + (gap ? ",\"expected_sequence\":" + std::to_string(*m_last + 1) : std::string())
        + (repeat || back ? ",\"last_sequence\":" + std::to_string(*m_last) : std::string())
        + ",\"payload_length\":" + std::to_string(header->payloadLength)
        + ",\"length_ok\":" + (lengthOk ? "true" : "false") + "}";
    r.message.answerTag = header->sequence;
    const bool question = header->payloadType == visca_ip::kCommand || header->payloadType == visca_ip::kInquiry;
    r.message.readable = !question || (lengthOk && !payload.empty() && ViscaMessageLength(payload) == payload.size());
    if (repeat || back) {
        r.message.repeat = true;
        const std::uint8_t error[] = {visca_ip::kControlError, visca_ip::kSequenceAbnormal};
        r.replies.push_back(visca_ip::MakeDatagram(visca_ip::kControl, header->sequence, error));
    } else {
        m_last = header->sequence;
    }
    return r;
}

std::optional<ViscaIpFarEnd::Datagram> ViscaIpFarEnd::Reply(std::span<const std::uint8_t> answer, std::uint32_t sequence)
{
    if (answer.size() > visca_ip::kMaxPayload)
        return std::nullopt;
    return visca_ip::MakeDatagram(visca_ip::kReply, sequence, answer);
}

} // namespace monitor

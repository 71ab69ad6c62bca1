#include "reply.h"

#include "frame_meaning.h"
#include "visca_message.h"

#include <algorithm>

namespace decode {

namespace {

using Bytes = std::span<const std::uint8_t>;

// An inquiry to one camera, 8x 09 .. FF.
bool IsCameraInquiry(Bytes q) { return q.size() >= kViscaMinMessage && IsViscaToOneCamera(q[0]) && IsViscaInquiry(q); }

Reply NotAReply(std::string meaning)
{
    Reply r;
    r.meaning = std::move(meaning);
    return r;
}

Reply ReadViscaReply(const LineFrame& frame, Bytes question)
{
    const Bytes b = frame.bytes();
    const std::size_t n = b.size();
    Reply r;
    if (b[0] == kViscaBroadcast) {
        const bool addressSet =
            question.empty() || (question.size() == 4 && question[0] == kViscaBroadcast && question[1] == 0x30);
        if (n == 4 && b[1] == 0x30 && addressSet) {
            LineFrame answer = frame;
            answer.role = FrameRole::Answer;
            r.kind = ReplyKind::ViscaAddressReply;
            r.address = std::max(0, b[2] - 1);
            r.meaning = DescribeFrameBody(answer);
            return r;
        }
        // The interface clear broadcast passes every camera and comes back as it went out.
        if (n == 5 && b[1] == 0x01 && std::equal(b.begin(), b.end(), question.begin(), question.end())) {
            r.kind = ReplyKind::ViscaCompletion;
            r.meaning = "interface clear (all cameras): come back round the chain";
            return r;
        }
        return NotAReply(DescribeFrame(frame));
    }
    if (!IsViscaCameraHeader(b[0]))
        return NotAReply(DescribeFrame(frame));

    r.address = ViscaHeaderAddress(b[0]);
    const std::uint8_t m = b[1];
    LineFrame answer = frame;
    if (!question.empty()) {
        answer.inquirySize = std::min(question.size(), answer.inquiry.size());
        std::copy_n(question.begin(), answer.inquirySize, answer.inquiry.begin());
    }
    r.meaning = DescribeFrameBody(answer);
    switch (m & 0xF0) {
    case 0x40:
        r.kind = ReplyKind::ViscaAck;
        r.socket = m & 0x0F;
        break;
    case 0x50:
        r.socket = m & 0x0F;
        if (n == 3) {
            // An inquiry is answered with its value, never with a bare completion.
            if (IsCameraInquiry(question))
                return NotAReply(r.meaning + ", but the question was an inquiry");
            r.kind = ReplyKind::ViscaCompletion;
        } else if (question.empty() || IsCameraInquiry(question)) {
            r.kind = ReplyKind::ViscaInquiryReply;
        } else {
            return NotAReply(r.meaning + ", but the question was no inquiry");
        }
        break;
    case 0x60:
        r.kind = ReplyKind::ViscaError;
        r.socket = m & 0x0F;
        r.code = b[2];
        break;
    default:
        return NotAReply(r.meaning);
    }
    // A command to camera x is answered by camera x.
    if (question.size() >= kViscaMinMessage && IsViscaToOneCamera(question[0]) &&
        ViscaHeaderAddress(question[0]) != r.address)
        return NotAReply("camera " + std::to_string(r.address) + " answers a question for camera " +
                         std::to_string(ViscaHeaderAddress(question[0])) + ": " + r.meaning);
    return r;
}

bool Same(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

Reply ReadModbusReply(const LineFrame& frame, Bytes question)
{
    const Bytes b = frame.bytes();
    const std::size_t n = b.size();
    const std::uint8_t unit = b[0], function = b[1];
    if (frame.checkCount == 0 || !frame.checks[0].ok)
        return NotAReply("damaged answer, its CRC fails: " + DescribeFrame(frame));

    // Which layout the bytes are an answer by: the question's, or else the decoder's.
    LineFrame answer = frame;
    answer.role = FrameRole::Answer;
    ReplyKind kind = ReplyKind::NotAReply;
    if (function & 0x80) {
        kind = ReplyKind::ModbusException;
    } else if (function == 0x05 || function == 0x06) {
        kind = ReplyKind::ModbusEcho;
    } else if (!question.empty()) {
        if (function <= 0x04 && n == ModbusReadAnswerSize(question) && b[2] == n - 5)
            kind = ReplyKind::ModbusReadReply;
        else if ((function == 0x0F || function == 0x10) && n == 8)
            kind = ReplyKind::ModbusEcho;
    } else if (frame.role == FrameRole::Answer) {
        kind = function <= 0x04 ? ReplyKind::ModbusReadReply : ReplyKind::ModbusEcho;
    }
    if (kind == ReplyKind::NotAReply)
        return NotAReply(question.empty() ? DescribeFrame(frame) : "not an answer to this request: " + DescribeFrame(frame));

    Reply r;
    r.kind = kind;
    r.address = unit;
    r.meaning = DescribeFrameBody(answer);
    if (kind == ReplyKind::ModbusException)
        r.code = b[2];
    if (question.size() < 2)
        return r;
    // The answer must come from the unit asked, to the function asked, and fit the request.
    const std::uint8_t askedFunction = question[1];
    bool fits = unit == question[0] && (function & 0x7F) == askedFunction;
    if (fits && kind == ReplyKind::ModbusEcho)
        fits = function == 0x05 || function == 0x06 ? Same(b, question) : question.size() >= 6 && Same(b.subspan(0, 6), question.subspan(0, 6));
    if (fits)
        return r;
    if (unit != question[0])
        return NotAReply("slave " + std::to_string(unit) + " answers a request for slave " +
                         std::to_string(question[0]) + ": " + r.meaning);
    if (kind == ReplyKind::ModbusEcho && (function & 0x7F) == askedFunction)
        return NotAReply("not the echo of the request: " + DescribeFrameBody(frame));
    return NotAReply("not an answer to this request: " + r.meaning);
}

// A PELCO-D position query (FF a 00 51/53/55 00 00 ss) or its answer (FF a 00 59/5B/5D hh ll
// ss, the query's command byte + 8): that command byte, or 0 for any other frame.
std::uint8_t PelcoDPositionCommand(Bytes b)
{
    if (b.size() != 7 || b[2] != 0x00)
        return 0;
    switch (b[3]) {
    case 0x51: case 0x53: case 0x55: case 0x59: case 0x5B: case 0x5D: return b[3];
    default: return 0;
    }
}

bool IsPelcoDQuery(Bytes b)
{
    const std::uint8_t c = PelcoDPositionCommand(b);
    return c != 0 && c < 0x59;
}

Reply ReadPelcoDReply(const LineFrame& frame, Bytes question)
{
    const Bytes b = frame.bytes();
    const std::uint8_t command = PelcoDPositionCommand(b);
    if (command < 0x59)
        return NotAReply(DescribeFrame(frame));
    if (frame.checkCount == 0 || !frame.checks[0].ok)
        return NotAReply("damaged answer, its sum fails: " + DescribeFrame(frame));
    Reply r;
    r.kind = ReplyKind::PelcoDPosition;
    r.address = b[1];
    r.meaning = DescribeFrameBody(frame);
    if (question.empty())
        return r;
    if (!IsPelcoDQuery(question) || question[3] + 8 != command)
        return NotAReply("not the answer to this query: " + r.meaning);
    if (question[1] != b[1])
        return NotAReply("camera " + std::to_string(b[1]) + " answers a query for camera " + std::to_string(question[1]) + ": " +
                         r.meaning);
    return r;
}

} // namespace

Reply ReadReply(const LineFrame& frame, std::span<const std::uint8_t> question)
{
    switch (frame.protocol) {
    case LineProtocol::Visca: return ReadViscaReply(frame, question);
    case LineProtocol::Modbus: return ReadModbusReply(frame, question);
    case LineProtocol::PelcoD: return ReadPelcoDReply(frame, question);
    default: return NotAReply(DescribeFrame(frame));
    }
}

bool IsQuestion(const LineFrame& frame)
{
    const Bytes b = frame.bytes();
    switch (frame.protocol) {
    case LineProtocol::Visca:
        if (IsViscaToOneCamera(b[0]))
            return true;  // a command, an inquiry or a cancel
        return b[0] == kViscaBroadcast && frame.role == FrameRole::Request;
    case LineProtocol::Modbus: return frame.role == FrameRole::Request && b[0] != 0;
    case LineProtocol::PelcoD: return IsPelcoDQuery(b);
    default: return false;
    }
}

} // namespace decode

#pragma once
// Frames of the decoder read as questions and answers: what a controller sends that a device
// answers, and how a camera's or the infrared module's answer reads. Which open question an
// answer settles is OpenQuestions' (open_questions.h), which reads answers with these; the
// monitor's answering mode finds what to answer with IsQuestion.

#include "line_frame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace decode {

enum class ReplyKind {
    NotAReply,          // no answer, or an answer that does not fit the question
    ViscaAck,           // y0 4z FF: the command is accepted into socket z
    ViscaCompletion,    // y0 5z FF: the command of socket z is carried out
    ViscaError,         // y0 6z ee FF: the command failed with error ee
    ViscaAddressReply,  // 88 30 0n FF: the address set has been round the chain
    ViscaInquiryReply,  // y0 50 ... FF: the answer to an inquiry
    ModbusEcho,         // a single write repeated, or a multiple write confirmed
    ModbusReadReply,    // the data of a read
    ModbusException,    // function | 80 with an exception code
    PelcoDPosition,     // FF a 00 59/5B/5D hh ll ss: the pan, tilt or zoom position a query asked for
};

struct Reply {
    ReplyKind kind = ReplyKind::NotAReply;
    // VISCA: the answering camera's address 1-7 (y - 8); for an address reply, the address of
    // the last camera on the chain (0: none). Modbus: the unit. PELCO-D: the camera's address.
    int address = 0;
    int socket = 0;       // VISCA: the socket z of y0 4z / 5z / 6z
    int code = 0;         // the VISCA error code ee, or the Modbus exception code
    std::string meaning;  // e.g. "completion (socket 1)", "error: syntax error", "zoom position 0x1234"
};

// How a frame of the decoder reads as an answer from a camera or the infrared module.
// `question` is the frame it answers when known: an inquiry, whose answer is then read value by
// value, the Modbus request whose echo or data this must be, or the PELCO-D query whose
// position it must give (an answer that does not fit it is NotAReply, saying why). Empty when
// not known; a VISCA inquiry answer is then read by the inquiry the decoder saw on the line
// before it, if any. An answer whose CRC or sum fails is NotAReply.
Reply ReadReply(const LineFrame& frame, std::span<const std::uint8_t> question = {});

// True for a frame a controller sends that a device answers: a VISCA command, inquiry or
// cancel to a camera, the address set and interface clear broadcasts, a Modbus request to one
// unit (a broadcast to unit 0 is never answered), a PELCO-D position query (51, 53, 55: every
// other PELCO frame is answered by nothing).
bool IsQuestion(const LineFrame& frame);

} // namespace decode

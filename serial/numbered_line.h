#pragma once
// A line on which every message goes out as one datagram with a sequence number, and every
// answer comes back carrying the number of the message it answers (VISCA over IP). A caller
// that judges answers (brenlo-send) reaches it through CMSComm::GetNumberedLine to tie each
// answer to what it sent, and to send again what got no answer; the dialog never needs it.

#include "hex_command.h"

#include <cstdint>
#include <vector>

// How long a message waits for its first answer (a RESET its control reply, a command its
// ACK, an inquiry its answer) before it is sent again. A camera on the same network answers
// within a few milliseconds; a loaded far end on this machine within tens.
inline constexpr int kResendWaitMs = 200;

struct NumberedMessage {
    std::uint16_t payloadType = 0;
    std::uint32_t sequence = 0;
    CommandFrame payload;
};

class NumberedLine {
public:
    virtual ~NumberedLine() = default;

    // The messages the writes since the last call sent, each with its number, in order
    // (kept only when the line keeps its input).
    virtual std::vector<NumberedMessage> TakeSent() = 0;
    // Every datagram received since the last call, control messages included, in order;
    // with none waiting, waits up to waitMs for one. Throws SerialError once the far end has
    // answered "port unreachable". Without keeping input: nothing, at once.
    virtual std::vector<NumberedMessage> TakeReceived(int waitMs) = 0;
    // Sends `message` again exactly as it went, its number included, so that the far end can
    // tell it from a new message. Throws SerialError as a write does.
    virtual void Resend(const NumberedMessage& message) = 0;
    // Sends RESET, again every little while, until its control reply comes or waitMs pass;
    // false when none came. What else arrives meanwhile stays for TakeReceived. The message
    // after it takes the next number.
    virtual bool Reset(int waitMs) = 0;
    // From now on every message (a resend and a RESET included) first waits until the far end
    // has sent nothing for `quietMs`, kResendWaitMs in all at the most: a camera that drops a
    // request arriving within a few milliseconds of its own reply gets none so soon. 0, as
    // the line opens: no wait.
    virtual void SetQuietTime(int quietMs) = 0;
};

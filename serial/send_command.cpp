#include "send_command.h"

#include <chrono>

namespace {

// From handing over the motion frame to handing over its stop frame: one click moves the
// camera for about this long.
constexpr std::chrono::milliseconds kPairSpacing{100};

} // namespace

void SendHexCommand(CMSComm& comm, HexCommandText text)
{
    CommandFrame frame;
    HexTextToBytes(std::move(text), frame);
    comm.SetOutput(frame);
}

void SendHexCommandPair(CMSComm& comm, HexCommandText first, HexCommandText second)
{
    CommandFrame frame;
    HexTextToBytes(std::move(first), frame);
    comm.SetOutput(frame);
    comm.Listen(kPairSpacing);
    HexTextToBytes(std::move(second), frame);
    comm.SetOutput(frame);
}

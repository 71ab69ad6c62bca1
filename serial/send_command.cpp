#include "send_command.h"

#include "profile.h"

#include <chrono>
#include <thread>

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
    std::this_thread::sleep_for(kPairSpacing);
    HexTextToBytes(std::move(second), frame);
    comm.SetOutput(frame);
}

std::string DeviceForPort(int port, const std::string& settingsPath)
{
    const std::string key = "COM" + std::to_string(port);
    std::string device = GetProfileString(settingsPath, "ports", key, "");
    if (!device.empty())
        return device;
#ifdef _WIN32
    return key;
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

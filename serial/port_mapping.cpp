#include "port_mapping.h"

#include "profile.h"

std::string DeviceForPort(int port, const std::string& settingsPath)
{
    const std::string key = "COM" + std::to_string(port);
    std::string device = ReadProfileValue(settingsPath, "ports", key, "");
    if (!device.empty())
        return device;
#ifdef _WIN32
    return key;
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

#pragma once
// The mapping from the port numbers the dialog knows (1 for COM1 ...) to the devices of this
// system.

#include <string>

// The device port n opens: the value of key COMn in section [ports] of the settings file
// (matched without regard to case, e.g. "COM3=/dev/ttyUSB0"), or without such a key
// /dev/ttyS<n-1> on Linux and COMn on Windows. The file is read at each call.
std::string DeviceForPort(int port, const std::string& settingsPath);

// Port numbers to devices: the [ports] mapping of the settings file, or the system's own device
// for COMn, which differs by design: /dev/ttyS<n-1> on POSIX systems, COMn itself on Windows.
#include "files.h"
#include "port_mapping.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

struct MappingCase {
    const char* name;
    std::optional<std::string> file;
    int port;
    const char* posixDevice;
    const char* windowsDevice;
    friend void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }
};

class PortMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PortMapping, DeviceForPortDefaultsToTtySOnPosixAndComNOnWindows)
{
    const MappingCase& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("system.ini");
    if (c.file)
        WriteText(path, *c.file);
    EXPECT_EQ(DeviceForPort(c.port, path), kWindows ? c.windowsDevice : c.posixDevice);
}

INSTANTIATE_TEST_SUITE_P(Files, PortMapping, ::testing::Values(
    MappingCase{"Mapped", "[ports]\nCOM3=/dev/ttyUSB0\n", 3, "/dev/ttyUSB0", "/dev/ttyUSB0"},
    MappingCase{"MappedToAWindowsDevice", "[ports]\r\nCOM3=\\\\.\\COM15\r\n", 3, "\\\\.\\COM15", "\\\\.\\COM15"},
    MappingCase{"MatchedWithoutCase", "[videoparam]\r\nytxy=VISCA\r\n[PORTS]\r\ncom12 = /dev/ttyACM1\r\n", 12,
                "/dev/ttyACM1", "/dev/ttyACM1"},
    MappingCase{"OtherPortUnmapped", "[ports]\nCOM3=/dev/ttyUSB0\n", 4, "/dev/ttyS3", "COM4"},
    MappingCase{"EmptyValueUnmapped", "[ports]\nCOM3=\n", 3, "/dev/ttyS2", "COM3"},
    MappingCase{"KeyInOtherSection", "[videoparam]\nCOM3=/dev/ttyUSB0\n", 3, "/dev/ttyS2", "COM3"},
    MappingCase{"NoFileFirstPort", std::nullopt, 1, "/dev/ttyS0", "COM1"},
    MappingCase{"NoFileTwelfthPort", std::nullopt, 12, "/dev/ttyS11", "COM12"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// brenlo-monitor and brenlo-send on Windows read and write serial devices through the Win32
// line: run as programs under Wine on a COM port whose far end is a pseudo-terminal pair.

#include "hex_bytes.h"
#include "line_settings.h"
#include "win32_line.h"
#include "wine_pty.h"
#include "windows_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kMonitor = WindowsPath(BRENLO_MONITOR_PATH);
const std::string kSend = WindowsPath(BRENLO_SEND_PATH);

TEST(Win32Programs, MonitorReadsTheDeviceAtItsSpeedAndEndsWhenItIsPulled)
{
    WinePty line;
    Program monitor(kMonitor + " --device " + line.Port() + " --baud 2400");
    ASSERT_TRUE(monitor.WaitForOutput("reading " + line.Port() + " at 2400 8N1")) << monitor.Output();
    EXPECT_EQ(line.Attributes()["speed"], 2400);
    line.Write(Hex("81 01 06 01 18 17 03 03 FF"));
    EXPECT_TRUE(monitor.WaitForOutput("pan/tilt drive: stop")) << monitor.Output();

    line.Pull();
    EXPECT_EQ(monitor.Wait(), 3) << monitor.Output();
    EXPECT_NE(monitor.Output().find("reading " + line.Port() + " failed"), std::string::npos) << monitor.Output();
}

// A port that is not there, and one another program holds: the monitor says which and ends.
TEST(Win32Programs, MonitorNamesWhyItCannotOpenThePort)
{
    // Both pairs first: the number of the unmapped one would be free for the next.
    WinePty missing;
    WinePty held;
    missing.Unmap();
    Win32Line holder(held.Port(), false);
    ASSERT_FALSE(holder.Open(LineSettings{}).IsSet());
    struct Case {
        std::string port;
        std::string reason;
    };
    for (const Case& c : {Case{missing.Port(), "no such device"}, Case{held.Port(), "busy: in use by another program"}}) {
        Program monitor(kMonitor + " --device " + c.port);
        EXPECT_EQ(monitor.Wait(), 1) << monitor.Output();
        EXPECT_NE(monitor.Output().find(c.port + ": " + c.reason), std::string::npos) << monitor.Output();
    }
}

// brenlo-send's verdict comes from what the far end answered: completion passes, a
// refusal fails.
TEST(Win32Programs, SendJudgesTheAnswersOnTheDevice)
{
    struct Case {
        const char* answer;
        bool passes;
    };
    for (const Case c : {Case{"90 41 FF 90 51 FF", true}, Case{"90 60 02 FF", false}}) {
        SCOPED_TRACE(c.answer);
        WinePty line;
        Program send(kSend + " --device " + line.Port() + " --protocol VISCA --reply-timeout 20000 hex \"81 01 04 07 02 FF\"");
        EXPECT_EQ(line.Read(6), Hex("81 01 04 07 02 FF"));
        EXPECT_EQ(line.Attributes()["speed"], 9600);
        line.Write(Hex(c.answer));
        const int status = send.Wait();
        if (c.passes)
            EXPECT_EQ(status, 0) << send.Output();
        else
            EXPECT_GT(status, 0) << send.Output();
    }
}

} // namespace

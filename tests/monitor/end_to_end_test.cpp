// The dialog and the monitor together: a real CBrenloDlg (offscreen, driven by QTest) sends
// through brenlo-monitor's virtual line, or to the monitor as the far end of a network line,
// and the monitor prints what arrived, decoded.

#include "application_environment.h"
#include "brenloDlg.h"
#include "child_process.h"
#include "control_ids.h"
#include "files.h"
#include "monitor_output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

using MonitorProcess = ChildProcess;

[[maybe_unused]] ::testing::Environment* const kEnvironment = AddTestApplication("monitor_end_to_end_tests");

void ClickControl(CBrenloDlg& dialog, int id)
{
    QWidget* widget = dialog.Control(id);
    ASSERT_NE(widget, nullptr) << id;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// "listening: URL" -> URL; empty when the line is not that.
std::string ListeningUrl(const std::string& firstLine)
{
    const std::string text = "listening: ";
    return firstLine.rfind(text, 0) == 0 ? firstLine.substr(text.size()) : std::string();
}

// A text line of what the monitor answered.
bool IsAnswer(const std::string& line)
{
    return Body(line).find("  answer: ") != std::string::npos;
}

// The dialog's working folder, with COM3 leading to `line`; the previous folder comes back
// at the end of the test.
class DialogFolder {
public:
    explicit DialogFolder(const std::string& line)
    {
        EXPECT_TRUE(WriteText("system.ini", "[videoparam]\nytxy=VISCA\n[ports]\nCOM3=" + line + "\n"));
    }

private:
    ScratchWorkingDir m_folder;
};

// The ways a dialog reaches the monitor: its virtual serial line, or the monitor as the far
// end of a network line. Each tells something of its own at the connect; VISCA over IP also
// shows every record's header, whose sequence number counts the messages.
struct Route {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> atConnect; // lines printed when the dialog connects
    bool viscaIp;
    friend void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }
};

class MonitorEndToEnd : public ::testing::TestWithParam<Route> {};

TEST_P(MonitorEndToEnd, ViscaClickOnTheLeftArrowAppearsAsItsFourFrames)
{
    const Route& route = GetParam();
    MonitorProcess monitor(BRENLO_MONITOR_PATH, route.args);
    const auto first = monitor.ReadLine();
    ASSERT_TRUE(first.has_value());
    const std::string line = route.args[0] == "--virtual" ? VirtualLinePath(*first) : ListeningUrl(*first);
    ASSERT_FALSE(line.empty()) << *first;
    DialogFolder folder(line);

    // Records: the body as on a serial line, then for VISCA over IP the header seen. The
    // camera of a VISCA-over-IP line answers, and its answers are printed between the
    // records: they are passed over. Returns the record's time in ms.
    int sequence = 2;  // the RESET carries 1
    auto expectRecord = [&](const std::string& body) -> double {
        auto record = monitor.ReadLine();
        while (route.viscaIp && record && IsAnswer(*record))
            record = monitor.ReadLine();
        if (!record) {
            ADD_FAILURE() << "no record for " << body;
            return 0;
        }
        std::string expected = body;
        if (route.viscaIp)
            expected += "  [visca-ip 01 00 command seq " + std::to_string(sequence++) + "]";
        EXPECT_EQ(Body(*record), expected);
        return std::stod(*record) * 1000;
    };

    QStringList errors;
    {
        auto dialog = std::make_unique<CBrenloDlg>();
        dialog->SetErrorReporter([&](const QString& message) { errors << message; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 20000));

        ClickControl(*dialog, Ctl::Connect);
        ASSERT_EQ(qobject_cast<QLineEdit*>(dialog->Control(Ctl::Status))->text(), QStringLiteral("连接成功！"));
        for (const std::string& expected : route.atConnect) {
            const auto said = monitor.ReadLine();
            ASSERT_TRUE(said.has_value()) << expected;
            EXPECT_EQ(*said, expected);
        }
        ClickControl(*dialog, Ctl::CameraControl);  // VISCA announces the camera address
        expectRecord("VISCA     88 30 01 FF                 address set: first camera address 1");

        ClickControl(*dialog, Ctl::Left);
        const char* const kLeft = "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)";
        const char* const kStop = "VISCA     81 01 06 01 18 17 03 03 FF  pan/tilt drive: stop (pan speed 18, tilt speed 17)";
        expectRecord(kLeft);  // press
        expectRecord(kStop);  // release
        const double move = expectRecord(kLeft);  // the click pair's move ...
        const double gap = expectRecord(kStop) - move;  // ... and its stop, 100 ms later
        EXPECT_GT(gap, 80.0);
        EXPECT_LT(gap, 10000.0);  // milliseconds, with room for a loaded machine
    }
    if (route.args[0] == "--virtual") {
        // The dialog closed the port with its end: the monitor's only sender is gone.
        EXPECT_EQ(monitor.WaitExit(), 0);
    } else {
        // A far end keeps listening for the next sender until it is told to stop.
        EXPECT_TRUE(monitor.Running());
        monitor.Signal(SIGTERM);
        EXPECT_EQ(monitor.WaitExit(), 0);
    }
    for (auto rest = monitor.ReadLine(std::chrono::milliseconds(100)); rest; rest = monitor.ReadLine(std::chrono::milliseconds(100)))
        EXPECT_TRUE(route.viscaIp && IsAnswer(*rest)) << "after the last record: " << *rest;
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Routes, MonitorEndToEnd, ::testing::Values(
    Route{"VirtualLine", {"--virtual"}, {}, false},
    Route{"ViscaOverIp", {"--listen", "visca-ip:0"}, {"visca-ip: 02 00 control RESET seq 1"}, true},
    Route{"Rfc2217", {"--listen", "rfc2217:0"}, {"line settings: 9600 8N1"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The far end goes away while the dialog is connected: the next presses report it in a
// message box, the dialog stays usable, and once a far end listens again it disconnects and
// connects as before.
TEST(MonitorEndToEndNetwork, FarEndThatGoesAwayIsReportedAndTheDialogConnectsAgain)
{
    auto monitor = std::make_unique<MonitorProcess>(BRENLO_MONITOR_PATH, std::vector<std::string>{"--listen", "tcp:0"});
    const auto first = monitor->ReadLine();
    ASSERT_TRUE(first.has_value());
    const std::string url = ListeningUrl(*first);
    ASSERT_FALSE(url.empty()) << *first;
    DialogFolder folder(url);

    QStringList errors;
    auto dialog = std::make_unique<CBrenloDlg>();
    dialog->SetErrorReporter([&](const QString& message) { errors << message; });
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), 20000));
    auto* status = qobject_cast<QLineEdit*>(dialog->Control(Ctl::Status));

    ClickControl(*dialog, Ctl::Connect);
    ASSERT_EQ(status->text(), QStringLiteral("连接成功！"));
    ClickControl(*dialog, Ctl::CameraControl);
    const auto address = monitor->ReadLine();
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(Body(*address), "VISCA     88 30 01 FF                 address set: first camera address 1");

    monitor->Signal(SIGTERM);
    ASSERT_EQ(monitor->WaitExit(), 0);
    monitor.reset();
    for (int i = 0; i < 2; ++i)
        ClickControl(*dialog, Ctl::Cruise);  // a single frame each
    ASSERT_FALSE(errors.isEmpty()) << "no send reported the closed connection";
    EXPECT_NE(errors.last().indexOf(QString::fromStdString(url)), -1) << errors.last().toStdString();
    EXPECT_TRUE(dialog->Control(Ctl::Disconnect)->isEnabled());

    const std::string port = url.substr(url.rfind(':') + 1);
    monitor = std::make_unique<MonitorProcess>(BRENLO_MONITOR_PATH, std::vector<std::string>{"--listen", "tcp:" + port});
    const auto again = monitor->ReadLine();
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(ListeningUrl(*again), url);
    ClickControl(*dialog, Ctl::Disconnect);
    EXPECT_EQ(status->text(), QStringLiteral("连接已断开！"));
    ClickControl(*dialog, Ctl::Connect);
    ASSERT_EQ(status->text(), QStringLiteral("连接成功！"));
    ClickControl(*dialog, Ctl::CameraControl);
    const auto after = monitor->ReadLine();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(Body(*after), "VISCA     88 30 01 FF                 address set: first camera address 1");
    dialog.reset();
    monitor->Signal(SIGTERM);
    EXPECT_EQ(monitor->WaitExit(), 0);
}

} // namespace

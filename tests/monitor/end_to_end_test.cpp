// The dialog and the monitor together: a real CBrenloDlg (offscreen, driven by QTest) sends
// through brenlo-monitor's virtual line, and the monitor prints what arrived, decoded.

#include "brenloDlg.h"
#include "monitor_process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using monitor_test::Body;
using monitor_test::GapMs;
using monitor_test::MonitorProcess;
using monitor_test::VirtualLinePath;

// One application for the program, ended after the last test so that the leak checker does
// not count the font configuration Qt keeps for the process.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "monitor_end_to_end_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    void TearDown() override { delete QApplication::instance(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

void ClickControl(CBrenloDlg& dialog, int id)
{
    QWidget* widget = dialog.Control(id);
    ASSERT_NE(widget, nullptr) << id;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(MonitorEndToEnd, ViscaClickOnTheLeftArrowAppearsAsItsFourFrames)
{
    MonitorProcess monitor(BRENLO_MONITOR_PATH, {"--virtual"});
    const auto first = monitor.ReadLine();
    ASSERT_TRUE(first.has_value());
    const std::string path = VirtualLinePath(*first);
    ASSERT_FALSE(path.empty()) << *first;

    // The dialog's working folder, with COM3 leading to the monitor.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    {
        QFile ini(QStringLiteral("system.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        const std::string text = "[videoparam]\nytxy=VISCA\n[ports]\nCOM3=" + path + "\n";
        ini.write(text.data(), static_cast<qint64>(text.size()));
    }

    QStringList errors;
    {
        auto dialog = std::make_unique<CBrenloDlg>();
        dialog->SetErrorReporter([&](const QString& message) { errors << message; });
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

        ClickControl(*dialog, 1006);  // connect
        ASSERT_EQ(qobject_cast<QLineEdit*>(dialog->Control(1010))->text(), QStringLiteral("连接成功！"));
        ClickControl(*dialog, 1041);  // camera control: VISCA announces the camera address
        const auto address = monitor.ReadLine();
        ASSERT_TRUE(address.has_value());
        EXPECT_EQ(Body(*address), "VISCA     88 30 01 FF                 address set: first camera address 1");

        ClickControl(*dialog, 1000);
        std::vector<std::string> lines;
        for (int i = 0; i < 4; ++i) {
            const auto line = monitor.ReadLine();
            ASSERT_TRUE(line.has_value()) << "frame " << i;
            lines.push_back(*line);
        }
        const char* const kLeft = "VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (pan speed 18, tilt speed 17)";
        const char* const kStop = "VISCA     81 01 06 01 18 17 03 03 FF  pan/tilt drive: stop (pan speed 18, tilt speed 17)";
        EXPECT_EQ(Body(lines[0]), kLeft);  // press
        EXPECT_EQ(Body(lines[1]), kStop);  // release
        EXPECT_EQ(Body(lines[2]), kLeft);  // the click pair's move ...
        EXPECT_EQ(Body(lines[3]), kStop);  // ... and its stop, 100 ms later
        EXPECT_GT(GapMs(lines[3]), 80.0);
        EXPECT_LT(GapMs(lines[3]), 1000.0);
    }
    // The dialog closed the port with its end: the monitor's only sender is gone.
    EXPECT_EQ(monitor.WaitExit(), 0);
    EXPECT_FALSE(monitor.ReadLine(std::chrono::milliseconds(100)).has_value());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
    QDir::setCurrent(previous);
}

} // namespace

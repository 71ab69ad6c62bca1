// An operator's first minutes on Windows, under Wine on a virtual X display: the dialog on
// Qt's windows platform, COM3 mapped in system.ini to a port whose far end is a pseudo-terminal
// pair (wine_pty.h). Connect, camera mode, a pad button pressed and released, then one click:
// every frame is read at the master, and the click's pair is timed there.
//
// What Wine cannot show: the look of the native style and fonts of a real Windows desktop, and
// a real adapter's timing (a pseudo-terminal takes every byte at once).

#include "brenlo.h"
#include "brenloDlg.h"
#include "control_ids.h"
#include "files.h"
#include "application_environment.h"
#include "wine_pty.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] ::testing::Environment* const kApplication =
    AddTestApplication("windows_operator_test", {.platform = "windows", .look = &CBrenloApp::EnableClassicLook});

// Gathers `count` bytes from the far end while the dialog's event loop runs (its timers send
// the second frame of a click's pair), 20 s at the most.
WinePty::Timed Gather(WinePty& line, std::size_t count)
{
    WinePty::Timed all;
    for (int i = 0; i < 2000 && all.bytes.size() < count; ++i) {
        QTest::qWait(10);
        const WinePty::Timed more = line.TakeTimed(count - all.bytes.size(), 0);
        all.bytes.insert(all.bytes.end(), more.bytes.begin(), more.bytes.end());
        all.arrival.insert(all.arrival.end(), more.arrival.begin(), more.arrival.end());
        all.earliest.insert(all.earliest.end(), more.earliest.begin(), more.earliest.end());
    }
    return all;
}

void Click(CBrenloDlg& dialog, int id)
{
    QWidget* widget = dialog.Control(id);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

TEST(WindowsOperator, ConnectCameraModePadButtonAndOneClick)
{
    ScratchWorkingDir folder;
    WinePty line(true);
    ASSERT_TRUE(WriteText("system.ini", "[videoparam]\r\nytxy=VISCA\r\n[ports]\r\nCOM3=" + line.Port() + "\r\n"));

    // Qt's own texts are Chinese, from the translation beside Qt.
    CBrenloApp program;
    EXPECT_TRUE(program.LoadQtTranslation());

    QStringList errors;
    CBrenloDlg dialog;
    dialog.SetErrorReporter([&](const QString& message) { errors << message; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));

    Click(dialog, Ctl::Connect);
    auto* status = qobject_cast<QLineEdit*>(dialog.Control(Ctl::Status));
    ASSERT_EQ(status->text(), QStringLiteral("连接成功！")) << status->toolTip().toStdString();
    EXPECT_EQ(line.Attributes()["speed"], 9600);

    // Camera mode announces the camera address.
    Click(dialog, Ctl::CameraControl);
    EXPECT_EQ(Gather(line, 4).bytes, Hex("88 30 01 FF"));

    QWidget* left = dialog.Control(Ctl::Left);
    QTest::mousePress(left, Qt::LeftButton, {}, left->rect().center());
    EXPECT_EQ(Gather(line, 9).bytes, Hex("81 01 06 01 18 17 01 03 FF"));
    // The release stops the head, then the click's pair: a move and 100 ms later its stop.
    const double releasedBefore = line.Now();
    QTest::mouseRelease(left, Qt::LeftButton, {}, left->rect().center());
    const WinePty::Timed after = Gather(line, 27);
    EXPECT_EQ(after.bytes, Hex("81 01 06 01 18 17 03 03 FF 81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF"));
    ASSERT_EQ(after.arrival.size(), 27u);
    // Bytes are read late, never early: the pair's stop is measured from the earliest its
    // move can have come and, firmly, from before the release.
    EXPECT_GE(after.arrival[18] - releasedBefore, 95.0);
    EXPECT_GE(after.arrival[18] - after.earliest[17], 80.0);
    EXPECT_LE(after.arrival[18] - after.earliest[17], 5000.0);

    // One click more: the same four frames.
    Click(dialog, Ctl::Left);
    EXPECT_EQ(Gather(line, 36).bytes,
              Hex("81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF "
                  "81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF"));
    QTest::qWait(300);
    EXPECT_EQ(line.ReadAll(), Bytes{});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace

// The main dialog end to end: real widgets driven by mouse and key events, a real serial port
// on a pseudo-terminal, real settings files. Every expected frame is typed out from the
// command tables the cameras and the infrared module define.

#include "dialog_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <chrono>
#include <vector>

namespace {

const QString kPleaseConnect = QStringLiteral("请连接串口!");
const QString kConnected = QStringLiteral("连接成功！");
const QString kFailed = QStringLiteral("连接失败！");
const QString kDisconnected = QStringLiteral("连接已断开！");

std::string Join(std::initializer_list<const char*> frames)
{
    std::string text;
    for (const char* frame : frames) {
        if (!text.empty())
            text += ' ';
        text += frame;
    }
    return text;
}

}  // namespace

TEST_F(DialogTest, StartsWithoutSettingsFile)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    EXPECT_EQ(m_dialog->windowTitle(), QStringLiteral("Quenvar串口控制调试工具"));
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(Combo(Ctl::PortBox)->currentText(), QStringLiteral("COM3"));
    EXPECT_EQ(Combo(Ctl::ProtocolBox)->currentText(), QStringLiteral("NOSELECT"));
    EXPECT_FALSE(Enabled(Ctl::ProtocolBox));
    EXPECT_EQ(Status(), kPleaseConnect);
    EXPECT_EQ(QApplication::focusWidget(), Control(Ctl::Exit));
    EXPECT_FALSE(m_dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // The lists in the order a box sorted as text shows them.
    const auto entries = [this](int id) {
        QStringList list;
        for (int i = 0; i < Combo(id)->count(); ++i)
            list << Combo(id)->itemText(i);
        return list.join(' ');
    };
    EXPECT_EQ(entries(Ctl::BaudBox), QStringLiteral("115200 2400 4800 9600"));
    EXPECT_EQ(entries(Ctl::PortBox), QStringLiteral("COM1 COM10 COM11 COM12 COM2 COM3 COM4 COM5 COM6 COM7 COM8 COM9"));
    EXPECT_EQ(entries(Ctl::ProtocolBox), QStringLiteral("NOSELECT PELCO-D PELCO-P VISCA"));
    EXPECT_TRUE(Combo(Ctl::BaudBox)->isEditable());

    // Selecting the stored entries at start writes nothing.
    EXPECT_FALSE(QFile::exists(QStringLiteral("system.ini")));
}

TEST_F(DialogTest, StartSelectsStoredEntriesByTheirWholeText)
{
    struct Case {
        const char* videoparam;
        const char* baud;
        const char* port;
        const char* protocol;
    };
    const Case cases[] = {
        {"ytxy=PELCO-P\nportcom=COM12\nbaud=115200", "115200", "COM12", "PELCO-P"},
        // Near misses select nothing, and the box shows nothing.
        {"ytxy=visca\nportcom=com5\nbaud=96", "", "", ""},
        {"ytxy=Visca\nportcom=COM1\nbaud=2400", "2400", "COM1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoparam);
        WriteSettings(c.videoparam);
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        EXPECT_EQ(Combo(Ctl::BaudBox)->currentText().toStdString(), c.baud);
        EXPECT_EQ(Combo(Ctl::PortBox)->currentText().toStdString(), c.port);
        EXPECT_EQ(Combo(Ctl::ProtocolBox)->currentText().toStdString(), c.protocol);
        if (!*c.protocol) {
            EXPECT_EQ(Combo(Ctl::ProtocolBox)->currentIndex(), -1);
        }
        m_dialog.reset();
    }
}

TEST_F(DialogTest, StoredPortNumberAndProtocolChooseThePortAndItsSpeed)
{
    // PELCO-D runs at 2400 baud whatever the baud box showed; the port is the stored COM12.
    // Connected, the box shows the line's speed and cannot be changed; disconnected, the
    // remembered choice again.
    WriteSettings("ytxy=PELCO-D\nportcom=COM12\nbaud=115200", 12);
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("115200"));
    EXPECT_TRUE(Combo(Ctl::BaudBox)->toolTip().contains(QStringLiteral("由协议决定")));
    Connect();
    EXPECT_EQ(Status(), kConnected);
    EXPECT_EQ(m_line->Baud(), 2400);
    EXPECT_TRUE(m_line->Is8N1WithoutFlowControl());
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("2400"));
    Click(Ctl::Disconnect);
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(SettingsText().find("baud=2400"), std::string::npos);
    m_dialog.reset();

    // A port text that names no port leaves port 3; no protocol runs at 9600 baud.
    WriteSettings("ytxy=NOSELECT\nportcom=com12\nbaud=2400", 3);
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Connect();
    EXPECT_EQ(Status(), kConnected);
    EXPECT_EQ(m_line->Baud(), 9600);
}

TEST_F(DialogTest, FailedConnectShowsTheReasonAndChangesNoControl)
{
    ASSERT_TRUE(WriteText("system.ini", "[ports]\nCOM3=" + MissingDevice() + "\n"));
    ASSERT_NO_FATAL_FAILURE(StartDialog());

    for (int attempt = 0; attempt < 2; ++attempt) {
        Connect();
        EXPECT_EQ(Status(), kFailed);
        // The reason names the device that did not open.
        EXPECT_TRUE(Edit(Ctl::Status)->toolTip().contains(QString::fromStdString(MissingDevice())))
            << Edit(Ctl::Status)->toolTip().toStdString();
        EXPECT_TRUE(Enabled(Ctl::Connect));
        for (int id : {Ctl::Disconnect, Ctl::CameraControl, Ctl::AirConOn, Ctl::HexSend})
            EXPECT_FALSE(Enabled(id)) << id;
    }

    // The mapping is read at each connect: mended, the next try succeeds.
    WriteSettings("");
    Connect();
    EXPECT_EQ(Status(), kConnected);
    EXPECT_TRUE(Edit(Ctl::Status)->toolTip().isEmpty());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(DialogTest, EnableStatesThroughTheConnectionPhases)
{
    struct Row {
        std::vector<int> ids;
        bool start, connected, camera, disconnected;
    };
    const Row rows[] = {
        {{Ctl::Connect}, true, false, false, true},
        {{Ctl::Disconnect}, false, true, true, false},
        {{Ctl::CameraControl}, false, true, true, false},
        {{Ctl::AirConOn, Ctl::Learn1, Ctl::Learn2, Ctl::AirConOff, Ctl::Learn3, Ctl::Power1,
          Ctl::Learn4, Ctl::Power2},
         false, true, false, false},
        {{Ctl::Left, Ctl::Right, Ctl::Up, Ctl::Down, Ctl::FocusMinus, Ctl::FocusPlus, Ctl::UpLeft,
          Ctl::UpRight, Ctl::DownLeft, Ctl::DownRight, Ctl::PadCentre},
         false, false, true, false},
        {{Ctl::PresetNumber}, false, false, true, false},
        {{Ctl::PresetSet, Ctl::PresetCall, Ctl::PresetClear}, false, false, false, false},
        {{Ctl::ZoomMinus, Ctl::ZoomPlus, Ctl::Cruise, Ctl::Reset, Ctl::Flip, Ctl::Origin,
          Ctl::AutoFocus, Ctl::ManualFocus},
         false, false, true, false},
        {{Ctl::ProtocolBox}, false, false, true, false},
        // Connected, the baud box shows the line's speed, which the protocol sets.
        {{Ctl::BaudBox}, true, false, false, true},
        {{Ctl::PortBox, Ctl::HexText, Ctl::Status, Ctl::Exit}, true, true, true, true},
        // The hex console can send while a connection is open.
        {{Ctl::HexSend}, false, true, true, false},
    };
    const auto check = [&](const char* phase, bool Row::*state) {
        for (const Row& row : rows)
            for (int id : row.ids)
                EXPECT_EQ(Enabled(id), row.*state) << phase << ": control " << id;
    };

    WriteSettings("");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    check("start", &Row::start);
    Connect();
    check("connected", &Row::connected);
    CameraMode();
    check("camera mode", &Row::camera);
    Click(Ctl::Disconnect);
    check("disconnected", &Row::disconnected);
    EXPECT_EQ(Status(), kDisconnected);
    EXPECT_EQ(m_line->TakeAll(), "");
}

TEST_F(DialogTest, ViscaClickOnTheLeftArrowSendsPressReleaseAndTheClickPair)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    const auto start = PtyLine::Clock::now();
    Click(Ctl::Left);
    ASSERT_TRUE(m_line->WaitFor(36));
    // The stop frame of the pair leaves about 100 ms after its move frame. Bytes can only be
    // read late, never early: the firm bound is the one from the start of the click, and the
    // gap runs from the earliest the move's last byte can have come. It allows for the line
    // itself showing the move a little late (the system hands pseudo-terminal bytes on from a
    // worker thread). The upper bound only catches a pair far off its time (the network
    // benchmarks measure the spacing).
    EXPECT_GE(m_line->ArrivalOf(27) - start, std::chrono::milliseconds(95));
    const auto gap = m_line->ArrivalOf(27) - m_line->EarliestArrivalOf(26);
    EXPECT_GE(gap, std::chrono::milliseconds(80));
    EXPECT_LE(gap, std::chrono::seconds(5));
    EXPECT_EQ(m_line->TakeAll(), Join({"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF",
                                       "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"}));
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(DialogTest, PelcoDClickOnTheLeftArrow)
{
    WriteSettings("ytxy=PELCO-D");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    Click(Ctl::Left);
    const std::string expected = Join({"FF 01 00 04 FF 00 04", "FF 01 00 00 00 00 01",
                                       "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"});
    EXPECT_EQ(Receive(expected), expected);
}

TEST_F(DialogTest, PelcoPPressAndReleaseOfTheUpperLeftCorner)
{
    WriteSettings("ytxy=PELCO-P");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    Press(Ctl::UpLeft);
    EXPECT_EQ(Receive("A0 01 00 20 00 00 AF 21"), "A0 01 00 20 00 00 AF 21");
    Release(Ctl::UpLeft);
    EXPECT_EQ(Receive("A0 01 00 00 00 00 AF 01"), "A0 01 00 00 00 00 AF 01");
}

TEST_F(DialogTest, KeyboardActivationSendsOnlyTheClickPair)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    Control(Ctl::Left)->setFocus();
    QTest::keyClick(Control(Ctl::Left), Qt::Key_Space);
    const std::string pair = Join({"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"});
    EXPECT_EQ(Receive(pair), pair);

    Control(Ctl::UpLeft)->setFocus();
    QTest::keyClick(Control(Ctl::UpLeft), Qt::Key_Space);
    EXPECT_EQ(m_line->TakeAll(), "");
}

TEST_F(DialogTest, NoProtocolSendsOnlyTheClickPairs)
{
    WriteSettings("ytxy=NOSELECT");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    for (int id : {Ctl::UpLeft, Ctl::UpRight, Ctl::DownLeft, Ctl::DownRight, Ctl::PadCentre,
                   Ctl::ZoomMinus, Ctl::ZoomPlus, Ctl::Cruise, Ctl::Reset, Ctl::Flip, Ctl::Origin,
                   Ctl::AutoFocus, Ctl::ManualFocus})
        Click(id);
    EXPECT_EQ(m_line->TakeAll(), "");

    Click(Ctl::Up);
    const std::string up = Join({"81 01 06 01 18 17 03 01 FF", "81 01 06 01 18 17 03 03 FF"});
    EXPECT_EQ(Receive(up), up);
    Click(Ctl::FocusPlus);
    const std::string focusPlus = Join({"81 01 04 08 03 FF", "81 01 04 08 00 FF"});
    EXPECT_EQ(Receive(focusPlus), focusPlus);
}

TEST_F(DialogTest, ZoomButtonsSendWhileHeld)
{
    struct Case {
        const char* protocol;
        int id;
        const char* press;
        const char* release;
    };
    const Case cases[] = {
        {"VISCA", Ctl::ZoomMinus, "81 01 04 07 02 FF", "81 01 04 07 00 FF"},
        {"VISCA", Ctl::ZoomPlus, "81 01 04 07 03 FF", "81 01 04 07 00 FF"},
        {"PELCO-D", Ctl::ZoomMinus, "FF 01 00 40 00 00 41", "FF 01 00 00 00 00 01"},
        {"PELCO-D", Ctl::ZoomPlus, "FF 01 00 20 00 00 21", "FF 01 00 00 00 00 01"},
        {"PELCO-P", Ctl::ZoomMinus, "A0 01 00 20 00 00 AF 21", "A0 01 00 00 00 00 AF 01"},
        {"PELCO-P", Ctl::ZoomPlus, "A0 01 00 40 00 00 AF 41", "A0 01 00 00 00 00 AF 01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + std::to_string(c.id));
        WriteSettings(std::string("ytxy=") + c.protocol);
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        ASSERT_NO_FATAL_FAILURE(StartCameraMode());
        Press(c.id);
        EXPECT_EQ(Receive(c.press), c.press);
        Release(c.id);
        EXPECT_EQ(Receive(c.release), c.release);
        m_dialog.reset();
    }
}

TEST_F(DialogTest, SingleCommandsInEachProtocol)
{
    struct Case {
        int id;
        const char* visca;
    };
    // In both PELCO protocols every single command sends the same frame.
    const Case cases[] = {
        {Ctl::ManualFocus, "81 01 04 38 02 FF"}, {Ctl::AutoFocus, "81 01 04 38 03 FF"},
        {Ctl::Reset, "81 01 06 05 FF"},          {Ctl::Origin, "81 01 06 04 FF"},
        {Ctl::Cruise, "81 01 06 04 FF"},         {Ctl::Flip, "81 01 04 66 05 FF"},
    };
    const std::pair<const char*, const char*> pelco[] = {
        {"PELCO-D", "FF 01 00 40 00 00 41"},
        {"PELCO-P", "A0 01 00 20 00 00 AF 21"},
    };

    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    for (const Case& c : cases) {
        Click(c.id);
        EXPECT_EQ(Receive(c.visca), c.visca) << c.id;
    }
    m_dialog.reset();

    for (const auto& [protocol, frame] : pelco) {
        WriteSettings(std::string("ytxy=") + protocol);
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        ASSERT_NO_FATAL_FAILURE(StartCameraMode());
        for (const Case& c : cases) {
            Click(c.id);
            EXPECT_EQ(Receive(frame), frame) << protocol << " " << c.id;
        }
        m_dialog.reset();
    }
}

TEST_F(DialogTest, PresetButtonsFollowTheNumberAndSendTheMemoryCommand)
{
    WriteSettings("ytxy=PELCO-D");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    QLineEdit* number = Edit(Ctl::PresetNumber);

    const auto type = [&](const char* text) {
        number->setFocus();
        number->selectAll();
        QTest::keyClick(number, Qt::Key_Delete);
        QTest::keyClicks(number, QString::fromUtf8(text));
    };
    for (const char* text : {"", "0", "10", "-3", "abc"}) {
        type(text);
        for (int id : {Ctl::PresetSet, Ctl::PresetCall, Ctl::PresetClear})
            EXPECT_FALSE(Enabled(id)) << '"' << text << "\" " << id;
    }

    // VISCA memory commands whatever the protocol.
    type("5");
    Click(Ctl::PresetSet);
    EXPECT_EQ(Receive("81 01 04 3F 01 05 FF"), "81 01 04 3F 01 05 FF");
    Click(Ctl::PresetCall);
    EXPECT_EQ(Receive("81 01 04 3F 02 05 FF"), "81 01 04 3F 02 05 FF");
    Click(Ctl::PresetClear);
    EXPECT_EQ(Receive("81 01 04 3F 00 05 FF"), "81 01 04 3F 00 05 FF");

    // Built from the number, so a leading zero still names preset 7.
    type("07");
    Click(Ctl::PresetSet);
    EXPECT_EQ(Receive("81 01 04 3F 01 07 FF"), "81 01 04 3F 01 07 FF");
    type("9");
    EXPECT_TRUE(Enabled(Ctl::PresetCall));
    type("10");
    EXPECT_FALSE(Enabled(Ctl::PresetCall));
}

TEST_F(DialogTest, PresetButtonsStayDisabledAfterReconnectUntilTheNumberChanges)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    Edit(Ctl::PresetNumber)->setFocus();
    QTest::keyClicks(Edit(Ctl::PresetNumber), QStringLiteral("4"));
    ASSERT_TRUE(Enabled(Ctl::PresetSet));

    Click(Ctl::Disconnect);
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    for (int id : {Ctl::PresetSet, Ctl::PresetCall, Ctl::PresetClear})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Edit(Ctl::PresetNumber)->text(), QStringLiteral("4"));

    QTest::keyClick(Edit(Ctl::PresetNumber), Qt::Key_Backspace);
    QTest::keyClicks(Edit(Ctl::PresetNumber), QStringLiteral("4"));
    EXPECT_TRUE(Enabled(Ctl::PresetSet));
}

TEST_F(DialogTest, InfraredButtonsSendTheirFrames)
{
    const std::pair<int, const char*> buttons[] = {
        {Ctl::AirConOn, "01 06 00 01 00 02 59 CB"}, {Ctl::AirConOff, "01 06 00 01 00 01 19 CA"},
        {Ctl::Power1, "01 06 00 01 00 03 98 0B"}, {Ctl::Power2, "01 06 00 01 00 04 D9 C9"},
        {Ctl::Learn1, "01 06 00 00 00 02 08 0B"}, {Ctl::Learn2, "01 06 00 00 00 01 48 0A"},
        {Ctl::Learn3, "01 06 00 00 00 03 C9 CB"}, {Ctl::Learn4, "01 06 00 00 00 04 88 09"},
    };
    WriteSettings("ytxy=NOSELECT");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Connect();
    for (const auto& [id, frame] : buttons) {
        Click(id);
        EXPECT_EQ(Receive(frame), frame) << id;
    }
}

TEST_F(DialogTest, ProtocolChangeSavesAndSendsTheCameraAddressForVisca)
{
    WriteSettings("ytxy=PELCO-P");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    ASSERT_EQ(m_line->Baud(), 9600);

    Pick(Ctl::ProtocolBox, QStringLiteral("VISCA"));
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    EXPECT_NE(SettingsText().find("ytxy=VISCA"), std::string::npos);
    Click(Ctl::Left);
    const std::string viscaClick = Join({"81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF",
                                         "81 01 06 01 18 17 01 03 FF", "81 01 06 01 18 17 03 03 FF"});
    EXPECT_EQ(Receive(viscaClick), viscaClick);

    // PELCO-D sends nothing; the line takes its speed at once, and the baud box shows it.
    Pick(Ctl::ProtocolBox, QStringLiteral("PELCO-D"));
    EXPECT_EQ(m_line->TakeAll(), "");
    EXPECT_NE(SettingsText().find("ytxy=PELCO-D"), std::string::npos);
    EXPECT_EQ(m_line->Baud(), 2400);
    EXPECT_TRUE(m_line->Is8N1WithoutFlowControl());
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("2400"));
    Press(Ctl::ZoomPlus);
    EXPECT_EQ(Receive("FF 01 00 20 00 00 21"), "FF 01 00 20 00 00 21");
    Release(Ctl::ZoomPlus);
    EXPECT_EQ(Receive("FF 01 00 00 00 00 01"), "FF 01 00 00 00 00 01");
    // Back to VISCA: 9600 before the camera address goes.
    Pick(Ctl::ProtocolBox, QStringLiteral("VISCA"));
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    EXPECT_EQ(m_line->Baud(), 9600);
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("9600"));

    // NOSELECT clears the protocol: the press texts go silent.
    Pick(Ctl::ProtocolBox, QStringLiteral("NOSELECT"));
    m_line->TakeAll();
    Click(Ctl::UpLeft);
    EXPECT_EQ(m_line->TakeAll(), "");
}

TEST_F(DialogTest, EveryCameraControlClickRepeatsTheCameraAddressInVisca)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Connect();
    CameraMode();
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    CameraMode();
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    EXPECT_TRUE(Enabled(Ctl::Left));
    EXPECT_FALSE(Enabled(Ctl::AirConOn));
}

TEST_F(DialogTest, PortChangeOpensTheNewPortAtTheNextConnect)
{
    // COM3 leads nowhere; COM7 is the pseudo-terminal.
    ASSERT_TRUE(WriteText("system.ini", "[ports]\nCOM3=" + MissingDevice() + "\nCOM7=" + m_line->SlavePath() + "\n"));
    ASSERT_NO_FATAL_FAILURE(StartDialog());

    Pick(Ctl::PortBox, QStringLiteral("COM7"));
    EXPECT_NE(SettingsText().find("portcom=COM7"), std::string::npos);
    Connect();
    EXPECT_EQ(Status(), kConnected);
    Click(Ctl::Learn2);
    EXPECT_EQ(Receive("01 06 00 00 00 01 48 0A"), "01 06 00 00 00 01 48 0A");

    // The baud box is only remembered.
    Click(Ctl::Disconnect);
    Pick(Ctl::BaudBox, QStringLiteral("115200"));
    EXPECT_NE(SettingsText().find("baud=115200"), std::string::npos);
    Connect();
    EXPECT_EQ(m_line->Baud(), 9600);
}

TEST_F(DialogTest, PulledAdapterIsReportedAndTheDialogRecovers)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    m_line->Pull();
    Press(Ctl::UpLeft);
    ASSERT_FALSE(m_errors.isEmpty());
    EXPECT_FALSE(m_errors.front().isEmpty());
    Release(Ctl::UpLeft);
    EXPECT_TRUE(m_dialog->isVisible());

    // A new adapter, mapped in its place: disconnect and connect work again.
    m_line = NewLine();
    WriteSettings("ytxy=VISCA");
    Click(Ctl::Disconnect);
    EXPECT_EQ(Status(), kDisconnected);
    Connect();
    EXPECT_EQ(Status(), kConnected);
    Click(Ctl::AirConOn);
    EXPECT_EQ(Receive("01 06 00 01 00 02 59 CB"), "01 06 00 01 00 02 59 CB");
}

TEST_F(DialogTest, EnterInTheHexConsoleSendsAndNeverCloses)
{
    WriteSettings("");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    QLineEdit* console = Edit(Ctl::HexText);
    console->setFocus();
    QTest::keyClicks(console, QStringLiteral("88 30 01 FF"));
    EXPECT_FALSE(Enabled(Ctl::HexSend));

    // Not connected: the send button is disabled, and Enter does nothing at all.
    QTest::keyClick(console, Qt::Key_Return);
    EXPECT_TRUE(m_dialog->isVisible());

    Connect();
    console->setFocus();
    QTest::keyClick(console, Qt::Key_Return);
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    QTest::keyClick(console, Qt::Key_Enter);
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_EQ(console->text(), QStringLiteral("88 30 01 FF"));

    // The send button sends the text as it stands, whatever it holds.
    console->setText(QStringLiteral("01 zz 02"));
    Click(Ctl::HexSend);
    EXPECT_EQ(Receive("01"), "01");
}

// Enter in a text field is never the exit button's; Escape and the exit button close the dialog.
TEST_F(DialogTest, EnterInATextFieldNeverClosesTheDialog)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    for (const int id : {Ctl::PresetNumber, Ctl::Status}) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::to_string(id) + (key == Qt::Key_Return ? " Return" : " Enter"));
            QLineEdit* field = Edit(id);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("3"));
            QTest::keyClick(field, key);
            EXPECT_TRUE(m_dialog->isVisible());
            EXPECT_EQ(m_dialog->result(), 0);
        }
    }
    // The preset number typed stays, and its buttons send it.
    EXPECT_EQ(m_line->TakeAll(), "");
    EXPECT_EQ(Edit(Ctl::PresetNumber)->text(), QStringLiteral("3"));
    Click(Ctl::PresetCall);
    EXPECT_EQ(Receive("81 01 04 3F 02 03 FF"), "81 01 04 3F 02 03 FF");

    QTest::keyClick(Edit(Ctl::PresetNumber), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);

    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), 20000));
    Click(Ctl::Exit);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

// A pad or lens button pressed with the mouse keeps the focus; Enter then closes nothing (only
// the exit button itself takes Enter as its press).
TEST_F(DialogTest, EnterAfterAPadOrLensButtonNeverClosesTheDialog)
{
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());
    for (const int id : {Ctl::Left, Ctl::ZoomPlus, Ctl::AutoFocus}) {
        Click(id);
        m_line->TakeAll();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::to_string(id) + (key == Qt::Key_Return ? " Return" : " Enter"));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_dialog.get(), key);
            EXPECT_TRUE(m_dialog->isVisible());
            EXPECT_EQ(m_dialog->result(), 0);
        }
    }
    Control(Ctl::Exit)->setFocus();
    QTest::keyClick(Control(Ctl::Exit), Qt::Key_Return);
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
}

TEST_F(DialogTest, AboutBoxFromTheBackgroundMenu)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog());

    QString menuText, caption, labels;
    QStringList menuTexts;
    bool hasIcon = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (menu->actions().isEmpty())
                return;
            for (QAction* action : menu->actions())
                menuTexts << action->text();
            menuText = menu->actions().back()->text();
            menu->setActiveAction(menu->actions().back());
            // From a timer of its own: the About box runs its loop inside this key press,
            // and this watcher has to see it.
            QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != m_dialog.get()) {
            caption = modal->windowTitle();
            QDir().mkpath(QStringLiteral(BRENLO_SCREENSHOT_DIR));
            modal->grab().save(QStringLiteral(BRENLO_SCREENSHOT_DIR "/about.png"));
            for (QLabel* label : modal->findChildren<QLabel*>()) {
                labels += label->text() + '|';
                hasIcon = hasIcon || !label->pixmap().isNull();
            }
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("确定"))
                    QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    watcher.start();
    QTimer::singleShot(30000, &watcher, [] {  // never hang on a box that does not close
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });

    // A right click on the background, left of the connection group.
    const QPoint background(2, 2);
    ASSERT_EQ(m_dialog->childAt(background), nullptr);
    QContextMenuEvent event(QContextMenuEvent::Mouse, background, m_dialog->mapToGlobal(background));
    QApplication::sendEvent(m_dialog.get(), &event);
    watcher.stop();

    // The line log's entry, then the About entry last.
    EXPECT_EQ(menuTexts, (QStringList{QStringLiteral("线路记录(&L)...\tCtrl+L"), QStringLiteral("关于 Brenlo(&A)...")}));
    EXPECT_EQ(menuText, QStringLiteral("关于 Brenlo(&A)..."));
    EXPECT_EQ(caption, QStringLiteral("关于 Brenlo"));
    EXPECT_TRUE(labels.contains(QStringLiteral("Brenlo 1.0 版"))) << labels.toStdString();
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(DialogTest, ChineseCaptionsHaveAFontAndScreenshotsOfEachPhase)
{
    // Without a font for simplified Chinese every caption would show as boxes.
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    const QString family = QFontInfo(m_dialog->font()).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
        << family.toStdString();

    const QString folder = QStringLiteral(BRENLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const auto save = [&](const char* name) {
        EXPECT_TRUE(m_dialog->grab().save(folder + '/' + name + ".png")) << name;
    };
    save("start");
    m_dialog.reset();

    ASSERT_TRUE(WriteText("system.ini", "[ports]\nCOM3=" + MissingDevice() + "\n"));
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Connect();
    save("failed_connect");
    m_dialog.reset();

    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Connect();
    save("infrared_mode");
    CameraMode();
    save("camera_mode");
}

// The baud, port and protocol boxes change only when the operator picks an entry from the
// list. Typed text, whatever it reads, and a turn of the wheel over a box without the focus
// save, switch and send nothing.

#include "dialog_fixture.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const QString kConnected = QStringLiteral("连接成功！");

TEST_F(DialogTest, WheelOverABoxWithoutFocusChangesNothing)
{
    WriteSettings("ytxy=VISCA\nportcom=COM3\nbaud=9600");
    const std::string before = SettingsText();
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    for (int id : {Ctl::BaudBox, Ctl::PortBox, Ctl::ProtocolBox}) {
        SCOPED_TRACE("control " + std::to_string(id));
        Control(Ctl::Exit)->setFocus();
        const int index = Combo(id)->currentIndex();
        for (int notches : {1, -1, 3}) {
            Wheel(id, notches);
            EXPECT_EQ(Combo(id)->currentIndex(), index);
        }
        EXPECT_EQ(QApplication::focusWidget(), Control(Ctl::Exit)) << "the wheel took the focus";
        EXPECT_EQ(SettingsText(), before);
    }
    EXPECT_EQ(m_line->TakeAll(), "");

    // Still VISCA on COM3.
    Click(Ctl::Disconnect);
    Connect();
    EXPECT_EQ(Status(), kConnected);
    CameraMode();
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
}

TEST_F(DialogTest, WheelOverTheFocusedBoxPicksTheNeighbouringEntry)
{
    // COM3 maps to the line; COM2, one entry up, as well, so that the pick can be opened.
    QFile file(QStringLiteral("system.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(("[videoparam]\nytxy=PELCO-D\nportcom=COM3\nbaud=9600\n[ports]\nCOM2=" + m_line->SlavePath()
                + "\nCOM3=" + m_line->SlavePath() + "\n").c_str());
    file.close();
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    // The baud box is usable while no line is open.
    Combo(Ctl::BaudBox)->setFocus();
    Wheel(Ctl::BaudBox, -1);
    EXPECT_EQ(Combo(Ctl::BaudBox)->currentText(), QStringLiteral("4800"));
    EXPECT_NE(SettingsText().find("baud=4800"), std::string::npos) << SettingsText();
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    // A notch away from the operator moves up the list, one towards the operator down.
    const struct {
        int id;
        int notches;
        const char* picked;
        const char* saved;
    } cases[] = {
        {Ctl::PortBox, -1, "COM2", "portcom=COM2"},
        {Ctl::ProtocolBox, 1, "PELCO-P", "ytxy=PELCO-P"},
        {Ctl::ProtocolBox, 1, "VISCA", "ytxy=VISCA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        Combo(c.id)->setFocus();
        Wheel(c.id, c.notches);
        EXPECT_EQ(Combo(c.id)->currentText().toStdString(), c.picked);
        EXPECT_NE(SettingsText().find(c.saved), std::string::npos) << SettingsText();
    }
    // The protocol switched: VISCA sends the camera address.
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
}

// Typing an entry's exact name, part of one, a wrongly cased one or something else, then
// leaving the box or pressing Enter on it, writes nothing and sends nothing; the box shows its
// entry again.
TEST_F(DialogTest, TypedTextIsNoPickWhenTheFocusLeavesOrOnEnter)
{
    WriteSettings("ytxy=PELCO-P\nportcom=COM3\nbaud=9600");
    const std::string before = SettingsText();
    ASSERT_NO_FATAL_FAILURE(StartDialog());

    const struct {
        int id;
        const char* typed;
        const char* shown;  // the selected entry
    } cases[] = {
        // The baud box first, before the connect: it is not usable while connected.
        {Ctl::BaudBox, "2400", "9600"},
        {Ctl::BaudBox, "11", "9600"},
        {Ctl::BaudBox, "fast", "9600"},
        {Ctl::ProtocolBox, "VISCA", "PELCO-P"},  // a pick would send 88 30 01 FF
        {Ctl::ProtocolBox, "PELCO-D", "PELCO-P"},
        {Ctl::ProtocolBox, "VIS", "PELCO-P"},
        {Ctl::ProtocolBox, "p", "PELCO-P"},
        {Ctl::ProtocolBox, "pelco-d", "PELCO-P"},
        {Ctl::ProtocolBox, "pelco-p", "PELCO-P"},  // the selected entry but for its case
        {Ctl::ProtocolBox, "", "PELCO-P"},
        {Ctl::PortBox, "COM7", "COM3"},
        {Ctl::PortBox, "COM1", "COM3"},
        {Ctl::PortBox, "com1", "COM3"},
        {Ctl::PortBox, "com3", "COM3"},
        {Ctl::PortBox, "COM", "COM3"},
        {Ctl::PortBox, "CO", "COM3"},
    };
    for (const auto& c : cases) {
        if (c.id != Ctl::BaudBox && !Enabled(Ctl::Disconnect)) {
            ASSERT_NO_FATAL_FAILURE(StartCameraMode());
        }
        for (const Qt::Key end : {Qt::Key_Tab, Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.typed) + (end == Qt::Key_Tab ? ", focus leaves" : ", Enter"));
            QComboBox* box = Combo(c.id);
            box->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            EXPECT_EQ(box->lineEdit()->text(), QString::fromLatin1(c.typed));
            QTest::keyClick(box, end);
            EXPECT_EQ(box->lineEdit()->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(box->itemText(box->currentIndex()), QString::fromLatin1(c.shown));
            EXPECT_EQ(SettingsText(), before);
            EXPECT_EQ(m_line->TakeAll(), "");
            // Enter on a box is not the exit button's.
            EXPECT_TRUE(m_dialog->isVisible());
        }
    }

    // Still PELCO-P, and still COM3 at the next connect.
    Press(Ctl::Up);
    EXPECT_EQ(Receive("A0 01 00 08 00 30 AF 39"), "A0 01 00 08 00 30 AF 39");
    Release(Ctl::Up);
    m_line->TakeAll();
    Click(Ctl::Disconnect);
    Connect();
    EXPECT_EQ(Status(), kConnected);
}

// A box without a stored entry stays without one, whatever is typed into it.
TEST_F(DialogTest, TypedEntryNameInABoxWithoutSelectionPicksNothing)
{
    WriteSettings("portcom=com5");
    const std::string before = SettingsText();
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_EQ(Combo(Ctl::PortBox)->currentIndex(), -1);

    QComboBox* box = Combo(Ctl::PortBox);
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("COM5"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->lineEdit()->text(), QString());
    EXPECT_EQ(SettingsText(), before);
}

TEST_F(DialogTest, APickFromTheListWithTheMouseSavesAndSwitches)
{
    WriteSettings("ytxy=PELCO-P\nportcom=COM3\nbaud=9600");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(PickWithMouse(Ctl::BaudBox, QStringLiteral("2400")));
    EXPECT_NE(SettingsText().find("baud=2400"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    ASSERT_NO_FATAL_FAILURE(PickWithMouse(Ctl::ProtocolBox, QStringLiteral("VISCA")));
    EXPECT_EQ(Receive("88 30 01 FF"), "88 30 01 FF");
    EXPECT_NE(SettingsText().find("ytxy=VISCA"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(PickWithMouse(Ctl::PortBox, QStringLiteral("COM12")));
    EXPECT_NE(SettingsText().find("portcom=COM12"), std::string::npos);

    Press(Ctl::UpLeft);
    EXPECT_EQ(Receive("81 01 06 01 18 17 01 01 FF"), "81 01 06 01 18 17 01 01 FF");
    Release(Ctl::UpLeft);
    m_line->TakeAll();
}

}  // namespace

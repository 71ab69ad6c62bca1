// CxShadeButton behaviour on real widgets: attach flags, press/release reporting, hover,
// check state, radio groups, tips, fonts and icon placement.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "button_test_app.h"
#include "xShadeButton.h"

using namespace btn;

namespace {

using Events = std::vector<std::string>;

// Mouse input goes through the window, as the platform delivers it: focus on click,
// the grab during a press, enter and leave, double-click detection.
class ButtonWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    }

    // Buttons go side by side from (10, 10); the bottom right of the window is free.
    CxShadeButton* AddButton(int id, quint32 style = BS_PUSHBUTTON, QSize size = {39, 37})
    {
        auto* b = new CxShadeButton(&window);
        b->setGeometry(QRect(QPoint(m_nextX, 10), size));
        m_nextX += size.width() + 10;
        b->OnAttach(id, style);
        b->SetPressReleaseTable(Table(b));
        QObject::connect(b, &QAbstractButton::clicked, [this, id] { Log("click " + std::to_string(id)); });
        b->show();
        return b;
    }

    // Rows in the pad's order; a press notes whether the button already showed pushed.
    PressReleaseTable Table(CxShadeButton* b)
    {
        PressReleaseTable table;
        for (int id : {1000, 1015, 1017, 1001, 1023, 1024}) {
            table.push_back({id,
                             [this, id, b] { Log("press " + std::to_string(id) + (b->isDown() ? " down" : "")); },
                             [this, id] { Log("release " + std::to_string(id)); }});
        }
        return table;
    }

    void Log(const std::string& s) { log.push_back(s); }

    // Window coordinates of a point of the button.
    QPoint At(const CxShadeButton* b, QPoint p = {10, 10}) const { return b->mapTo(&window, p); }
    QWindow* Win() { return window.windowHandle(); }
    void Press(QPoint windowPos) { QTest::mousePress(Win(), Qt::LeftButton, {}, windowPos); }
    void Release(QPoint windowPos) { QTest::mouseRelease(Win(), Qt::LeftButton, {}, windowPos); }
    void Click(QPoint windowPos) { QTest::mouseClick(Win(), Qt::LeftButton, {}, windowPos); }
    void Move(QPoint windowPos) { QTest::mouseMove(Win(), windowPos); }

    const QPoint kAway{380, 180};  // on no button

    QApplication& app = TestApplication();  // before any widget
    QWidget window;
    Events log;

private:
    int m_nextX = 10;
};

// ---- taking over a template button ---------------------------------------------------

struct AttachCase {
    const char* name;
    quint32 style;
    int kind;
    bool pushLike;
    int frame;
    bool flat;
    quint32 textFormat;
};

class AttachTest : public ButtonWindow, public ::testing::WithParamInterface<AttachCase> {};

TEST_P(AttachTest, DerivesFlagsFromTheStyle)
{
    const AttachCase& c = GetParam();
    CxShadeButton* b = AddButton(1000, c.style);
    EXPECT_EQ(b->Kind(), c.kind);
    EXPECT_EQ(b->IsPushLike(), c.pushLike);
    EXPECT_EQ(b->Frame(), c.frame);
    EXPECT_EQ(b->IsFlatLook(), c.flat);
    EXPECT_EQ(b->TextFormat(), c.textFormat);
    EXPECT_EQ(b->WindowStyle(), c.style | 0x0Bu);  // owner-drawn ORed in, nothing removed
    EXPECT_EQ(b->ControlId(), 1000);
}

// 0x25 = centred | vcentre | single line; 0x24 left, 0x26 right.
INSTANTIATE_TEST_SUITE_P(Styles, AttachTest, ::testing::Values(
    AttachCase{"PushButton", 0x0, 0, true, 1, false, 0x25},
    AttachCase{"DefaultPushButton", 0x1, 0, true, 1, false, 0x25},
    AttachCase{"PlainCheckBoxIsPush", 0x2, 0, true, 1, false, 0x25},
    AttachCase{"AutoCheckBox", 0x3, 2, false, 0, false, 0x25},
    AttachCase{"PushLikeAutoCheckBox", 0x1003, 2, true, 1, false, 0x25},
    AttachCase{"PlainRadioIsPush", 0x4, 0, true, 1, false, 0x25},
    AttachCase{"GroupBoxPassesCheckBoxTest", 0x7, 2, false, 0, false, 0x25},
    AttachCase{"AutoRadio", 0x9, 4, false, 0, false, 0x25},
    AttachCase{"OwnerDrawPassesCheckBoxTest", 0xB, 2, false, 0, false, 0x25},
    AttachCase{"FlatPush", 0x8000, 0, true, 1, true, 0x25},
    AttachCase{"LeftText", 0x100, 0, true, 1, false, 0x24},
    AttachCase{"RightText", 0x200, 0, true, 1, false, 0x26},
    AttachCase{"CentreText", 0x300, 0, true, 1, false, 0x25},
    AttachCase{"GroupBitKept", 0x00020009, 4, false, 0, false, 0x25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonWindow, DefaultPushButtonTemplateBecomesTheDefaultButton)
{
    EXPECT_TRUE(AddButton(1000, BS_DEFPUSHBUTTON)->isDefault());
    EXPECT_FALSE(AddButton(1001, BS_PUSHBUTTON)->isDefault());
}

TEST_F(ButtonWindow, ApplyButtonStyleRederivesWithoutTouchingTextOrWindowStyle)
{
    CxShadeButton* b = AddButton(1000, BS_AUTOCHECKBOX | BS_RIGHT);
    b->SetCheck(1);
    ASSERT_EQ(b->GetCheck(), 1);
    b->ApplyButtonStyle(BS_PUSHBUTTON | BS_FLAT, false);
    EXPECT_EQ(b->Kind(), CxShadeButton::kPush);
    EXPECT_TRUE(b->IsPushLike());
    EXPECT_TRUE(b->IsFlatLook());
    EXPECT_EQ(b->GetCheck(), 0);          // the push branch clears the check state
    EXPECT_EQ(b->Frame(), 0);             // frames once cleared stay off
    EXPECT_EQ(b->TextFormat(), 0x26u);    // still right-aligned
    EXPECT_EQ(b->WindowStyle(), BS_AUTOCHECKBOX | BS_RIGHT | BS_OWNERDRAW);
    b->ApplyButtonStyle(BS_AUTORADIOBUTTON, false);
    EXPECT_EQ(b->Kind(), CxShadeButton::kRadio);
    EXPECT_FALSE(b->IsPushLike());
}

// ---- press and release -------------------------------------------------------------

TEST_F(ButtonWindow, ClickReportsPressAfterPushingThenReleaseThenClick)
{
    CxShadeButton* b = AddButton(1000);
    Click(At(b));
    EXPECT_EQ(log, (Events{"press 1000 down", "release 1000", "click 1000"}));
}

TEST_F(ButtonWindow, ReleaseOutsideReportsOnlyThePress)
{
    CxShadeButton* b = AddButton(1000);
    Press(At(b));
    Move(kAway);
    EXPECT_FALSE(b->isDown());
    Release(kAway);
    EXPECT_EQ(log, (Events{"press 1000 down"}));
}

TEST_F(ButtonWindow, DoubleClickIsASecondPress)
{
    CxShadeButton* b = AddButton(1023);
    QTest::mouseDClick(Win(), Qt::LeftButton, {}, At(b));
    EXPECT_EQ(log, (Events{"press 1023 down", "release 1023", "click 1023",
                           "press 1023 down", "release 1023", "click 1023"}));
}

TEST_F(ButtonWindow, IdOutsideTheTableOrOtherButtonsReportNothing)
{
    CxShadeButton* centre = AddButton(1019);
    Click(At(centre));
    QTest::mouseClick(Win(), Qt::RightButton, {}, AddButton(1000)->mapTo(&window, QPoint(5, 5)));
    EXPECT_EQ(log, (Events{"click 1019"}));
}

TEST_F(ButtonWindow, KeyboardGivesOnlyTheClick)
{
    CxShadeButton* b = AddButton(1000);
    b->setFocus();
    QTest::keyClick(Win(), Qt::Key_Space);
    EXPECT_EQ(log, (Events{"click 1000"}));
}

// After the focus goes elsewhere mid-press the button is no longer pushed, moving back
// in does not push it again and no click follows; the release reports a release only
// when it happens over the button.
TEST_F(ButtonWindow, FocusLossDuringPressEndsThePress)
{
    struct Row { bool releaseOver; Events expected; };
    for (const Row& row : {Row{false, {"press 1000 down"}},
                           Row{true, {"press 1000 down", "release 1000"}}}) {
        log.clear();
        CxShadeButton* b = AddButton(1000);
        CxShadeButton* other = AddButton(1019);
        Press(At(b));
        ASSERT_TRUE(b->hasFocus());
        other->setFocus();
        ASSERT_FALSE(b->hasFocus());
        EXPECT_FALSE(b->isDown());
        Move(At(b, {12, 12}));
        EXPECT_FALSE(b->isDown());
        Release(row.releaseOver ? At(b, {12, 12}) : kAway);
        EXPECT_EQ(log, row.expected);
        delete b;
        delete other;
    }
}

// ---- hover ---------------------------------------------------------------------------

TEST_F(ButtonWindow, HoverIsSetByAMoveAndClearedByPressAndLeave)
{
    CxShadeButton* b = AddButton(1000);
    Move(kAway);  // Qt drops a move to where the pointer already is
    Move(At(b));
    EXPECT_TRUE(b->IsHovering());
    Press(At(b));
    EXPECT_FALSE(b->IsHovering());
    Move(At(b, {11, 11}));  // a move during the press sets it again
    EXPECT_TRUE(b->IsHovering());
    Release(At(b, {11, 11}));
    EXPECT_TRUE(b->IsHovering());
    Move(kAway);
    EXPECT_FALSE(b->IsHovering());
}

// ---- check state ---------------------------------------------------------------------

TEST_F(ButtonWindow, SpaceTogglesACheckBoxChecksARadioAndOnlyClicksAPushButton)
{
    CxShadeButton* box = AddButton(1000, BS_AUTOCHECKBOX);
    box->setFocus();
    QTest::keyClick(Win(), Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 1);
    QTest::keyClick(Win(), Qt::Key_Space);
    EXPECT_EQ(box->GetCheck(), 0);
    Click(At(box));  // a mouse click never checks
    EXPECT_EQ(box->GetCheck(), 0);

    CxShadeButton* radio = AddButton(1001, BS_AUTORADIOBUTTON);
    radio->setFocus();
    QTest::keyClick(Win(), Qt::Key_Space);
    EXPECT_EQ(radio->GetCheck(), 1);
    QTest::keyClick(Win(), Qt::Key_Space);  // a radio button only ever checks itself
    EXPECT_EQ(radio->GetCheck(), 1);

    CxShadeButton* push = AddButton(1019, BS_PUSHBUTTON);
    push->setFocus();
    QTest::keyClick(Win(), Qt::Key_Space);
    EXPECT_EQ(push->GetCheck(), 0);
    push->SetCheck(1);
    EXPECT_EQ(push->GetCheck(), 0);
    EXPECT_EQ(log, (Events{"click 1000", "click 1000", "press 1000 down", "release 1000",
                           "click 1000", "click 1001", "click 1001", "click 1019"}));
}

TEST_F(ButtonWindow, SetCheckTakesAnyNonZeroState)
{
    CxShadeButton* box = AddButton(1000, BS_AUTOCHECKBOX);
    box->SetCheck(5);
    EXPECT_EQ(box->GetCheck(), 1);
    box->SetCheck(0);
    EXPECT_EQ(box->GetCheck(), 0);
}

// Counts the group-uncheck events a widget receives.
class UncheckCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == CxShadeButton::GroupUncheckEvent;
        return false;
    }
};

// a, b, c form one group (a carries the group bit; a plain widget in between is a member
// too), d starts a second group. Checking b tells every other member of its group, and
// a and c clear only when the posted events are handled.
TEST_F(ButtonWindow, CheckingARadioButtonUnchecksTheRestOfItsGroupLater)
{
    CxShadeButton* a = AddButton(1, BS_AUTORADIOBUTTON | WS_GROUP);
    CxShadeButton* b = AddButton(2, BS_AUTORADIOBUTTON);
    auto* plain = new QWidget(&window);
    CxShadeButton* c = AddButton(3, BS_AUTOCHECKBOX);
    CxShadeButton* d = AddButton(4, BS_AUTORADIOBUTTON | WS_GROUP);
    d->SetCheck(1);
    a->SetCheck(1);
    QCoreApplication::sendPostedEvents();
    c->SetCheck(1);  // checked as a check box, then made a radio button: a and c both checked
    c->ApplyButtonStyle(BS_AUTORADIOBUTTON, false);
    ASSERT_EQ(a->GetCheck() + c->GetCheck() + d->GetCheck(), 3);
    UncheckCounter counters[5];
    QWidget* members[5] = {a, b, plain, c, d};
    for (int i = 0; i < 5; ++i)
        members[i]->installEventFilter(&counters[i]);

    b->SetCheck(1);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(a->GetCheck(), 1) << "the uncheck is posted, not sent";
    EXPECT_EQ(c->GetCheck(), 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(c->GetCheck(), 0);
    EXPECT_EQ(d->GetCheck(), 1) << "another group is not touched";
    int received[5];
    for (int i = 0; i < 5; ++i)
        received[i] = counters[i].count;
    EXPECT_THAT(received, ::testing::ElementsAre(1, 0, 1, 1, 0));
}

// ---- tips ----------------------------------------------------------------------------

TEST_F(ButtonWindow, TipShowsTheDownTextWhileChecked)
{
    CxShadeButton* box = AddButton(1000, BS_AUTOCHECKBOX);
    box->SetCheck(1);
    EXPECT_TRUE(box->toolTip().isEmpty()) << "no tip before SetTipTexts";
    box->SetTipTexts(QStringLiteral("up"), QStringLiteral("down"));
    EXPECT_EQ(box->toolTip(), QStringLiteral("down"));
    box->SetCheck(0);
    EXPECT_EQ(box->toolTip(), QStringLiteral("up"));
    box->SetTipTexts(QStringLiteral("only up"), QString());
    box->SetCheck(1);
    EXPECT_EQ(box->toolTip(), QStringLiteral("only up"));

    CxShadeButton* r1 = AddButton(1, BS_AUTORADIOBUTTON | WS_GROUP);
    CxShadeButton* r2 = AddButton(2, BS_AUTORADIOBUTTON);
    r1->SetTipTexts(QStringLiteral("r up"), QStringLiteral("r down"));
    r1->SetCheck(1);
    EXPECT_EQ(r1->toolTip(), QStringLiteral("r down"));
    r2->SetCheck(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(r1->toolTip(), QStringLiteral("r up"));
}

// The tip window of a long text is at most 300 pixels wide plus its label margins.
TEST_F(ButtonWindow, LongTipWrapsAt300Pixels)
{
    CxShadeButton* b = AddButton(1000);
    const QString text = QStringLiteral("pan the camera head to the left ").repeated(8);
    b->SetTipTexts(text, {});
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(b, &help);
    const QWidget* tip = nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel"))
            tip = w;
    ASSERT_NE(tip, nullptr);
    EXPECT_LE(tip->width(), 310);
    EXPECT_GE(tip->width(), 280);
    EXPECT_GE(tip->height(), 3 * tip->fontMetrics().height()) << "the text wraps";
    QToolTip::hideText();
}

// ---- fonts and colour ----------------------------------------------------------------

TEST_F(ButtonWindow, FontFaceNameIsCutAt31BytesAndShorterNamesLeaveNoTrace)
{
    CxShadeButton* b = AddButton(1000);
    EXPECT_EQ(b->GetFontDescription(), nullptr);
    EXPECT_FALSE(b->ChangeTextFont(static_cast<const LogicalFontDesc*>(nullptr)));
    EXPECT_EQ(b->GetFontDescription(), nullptr);

    LogicalFontDesc start{};
    start.escapement = 900;
    start.charSet = 134;
    start.strikeOut = 1;
    ASSERT_TRUE(b->ChangeTextFont(&start));

    const char* forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    ASSERT_EQ(std::strlen(forty), 40u);
    ASSERT_TRUE(b->ChangeTextFont(forty, -20, 700, true, false));
    const LogicalFontDesc* d = b->GetFontDescription();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::string(d->faceName, 32), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde") + '\0');
    EXPECT_EQ(d->height, -20);
    EXPECT_EQ(d->weight, 700);
    EXPECT_EQ(d->italic, 1);
    EXPECT_EQ(d->underline, 0);
    EXPECT_EQ(d->escapement, 900);  // fields the call does not name keep their values
    EXPECT_EQ(d->charSet, 134);
    EXPECT_EQ(d->strikeOut, 1);

    ASSERT_TRUE(b->ChangeTextFont("Sans5", 12, 400, false, true));
    EXPECT_EQ(std::string(d->faceName, 32), std::string("Sans5") + std::string(27, '\0'));
    EXPECT_EQ(d->underline, 1);
    EXPECT_EQ(b->GetFontDescription(), d);  // the same block, allocated once
}

TEST_F(ButtonWindow, ChangeTextColourReturnsThePreviousColour)
{
    CxShadeButton* b = AddButton(1000);
    EXPECT_EQ(b->ChangeTextColour(Qt::red).rgb(), kText);  // read from the palette at construction
    EXPECT_EQ(b->ChangeTextColour(Qt::blue), QColor(Qt::red));
}

// ---- icons ---------------------------------------------------------------------------

struct IconCase {
    const char* name;
    QSize button;
    int id;
    quint32 align;
    ButtonRect box;
    quint32 iconAlign;
};

class IconPlacementTest : public ButtonWindow, public ::testing::WithParamInterface<IconCase> {};

TEST_P(IconPlacementTest, PlacesTheBoxFromTwiceTheHotSpot)
{
    const IconCase& c = GetParam();
    CxShadeButton* b = AddButton(1019, BS_PUSHBUTTON, c.button);
    b->SetIconPathPrefix(kTestIcons);
    b->LoadIcons(c.id, c.align, 0, 0);
    ASSERT_TRUE(b->IconNormal());
    EXPECT_EQ(b->IconBox(), c.box);
    EXPECT_EQ(b->IconAlign(), c.iconAlign);
}

// Icon 138 is 32 x 32 (hot spot 16, 16), icon 150 is 20 x 16 (hot spot 10, 8); margin 4.
INSTANTIATE_TEST_SUITE_P(Alignments, IconPlacementTest, ::testing::Values(
    IconCase{"CentredInUpperHalf", {39, 37}, 138, 0x300, {3, 0, 35, 32}, 0x300},
    IconCase{"Left", {39, 37}, 138, 0x100, {4, 2, 36, 34}, 0x100},
    IconCase{"Right", {39, 37}, 138, 0x200, {3, 2, 35, 34}, 0x200},
    IconCase{"RightNotClamped", {20, 20}, 138, 0x200, {-16, 0, 16, 32}, 0x200},
    IconCase{"CentredClampedAtZero", {20, 20}, 138, 0x300, {0, 0, 32, 32}, 0x300},
    IconCase{"SmallIconCentred", {60, 40}, 150, 0x300, {20, 4, 40, 20}, 0x300},
    IconCase{"AnyOtherAlignmentCentres", {60, 40}, 150, 0x0, {20, 4, 40, 20}, 0x300},
    IconCase{"OnlyLow16BitsOfTheId", {39, 37}, 0x10000 + 138, 0x300, {3, 0, 35, 32}, 0x300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonWindow, PressedAndHoverIconsDefaultToTheNormalOne)
{
    CxShadeButton* b = AddButton(1019);
    b->SetIconPathPrefix(kTestIcons);
    b->LoadIcons(138, 0x300, 0, 0);
    ASSERT_TRUE(b->IconNormal());
    EXPECT_EQ(b->IconPressed(), b->IconNormal());
    EXPECT_EQ(b->IconHover(), b->IconNormal());

    b->LoadIcons(138, 0x300, 139, 9999);  // 9999 does not exist
    EXPECT_NE(b->IconPressed(), b->IconNormal());
    EXPECT_EQ(b->IconPressed()->pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(b->IconHover(), b->IconNormal());

    std::weak_ptr<const QImage> normal = b->IconNormal(), pressed = b->IconPressed();
    delete b;
    EXPECT_TRUE(normal.expired()) << "the button owns its icons";
    EXPECT_TRUE(pressed.expired());
}

TEST_F(ButtonWindow, SecondLoadReleasesTheEarlierIcons)
{
    CxShadeButton* b = AddButton(1019);
    b->SetIconPathPrefix(kTestIcons);
    b->LoadIcons(138, 0x300, 139, 140);
    std::weak_ptr<const QImage> normal = b->IconNormal(), pressed = b->IconPressed(),
                                hover = b->IconHover();
    b->LoadIcons(150, 0x100, 0, 0);
    EXPECT_TRUE(normal.expired());
    EXPECT_TRUE(pressed.expired());
    EXPECT_TRUE(hover.expired());
    EXPECT_EQ(b->IconNormal()->size(), QSize(20, 16));
}

TEST_F(ButtonWindow, MissingNormalIconLeavesAUsableButtonWithoutIcons)
{
    CxShadeButton* b = AddButton(1000);
    b->SetIconPathPrefix(kTestIcons);
    b->LoadIcons(138, 0x100, 0, 0);
    std::weak_ptr<const QImage> old = b->IconNormal();
    b->LoadIcons(9999, 0x200, 139, 140);
    EXPECT_TRUE(old.expired()) << "the old icons go before the failed load";
    EXPECT_FALSE(b->IconNormal());
    EXPECT_FALSE(b->IconPressed());
    EXPECT_FALSE(b->IconHover());
    EXPECT_EQ(b->IconBox(), (ButtonRect{4, 2, 36, 34}));  // box and alignment as they were
    EXPECT_EQ(b->IconAlign(), 0x100u);
    Click(At(b));
    EXPECT_EQ(log, (Events{"press 1000 down", "release 1000", "click 1000"}));
    EXPECT_FALSE(b->DrawButton(0).isNull());
}

}  // namespace

// Painting of the shaded button, probed at pixels: first RenderShadeButton on paint
// inputs built by hand, then CxShadeButton's DrawButton on real widgets. The palette of
// button_test_app.h gives every colour role its own value; the test icons are solid
// squares (138 blue with a red pixel at (2, 2), 139 green, 140 yellow, 150 magenta 20x16).
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "button_test_app.h"
#include "shade_button_paint.h"
#include "shade_styles.h"
#include "xShadeButton.h"

using namespace btn;

namespace {

constexpr QRgb kBlue = 0xFF0000FF;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kYellow = 0xFFFFFF00;

struct Probe {
    int x, y;
    QRgb colour;
};

// Every probe that fails is listed with its place, so one run shows the whole picture.
::testing::AssertionResult Matches(const QImage& image, const std::vector<Probe>& probes)
{
    std::string failures;
    for (const Probe& p : probes) {
        const QRgb got = image.pixel(p.x, p.y);
        if (got != p.colour)
            failures += " (" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): " +
                        QColor(got).name().toStdString() + " instead of " +
                        QColor(p.colour).name().toStdString() + ";";
    }
    if (failures.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures;
}

// The smallest rectangle holding every pixel of the colour, or a null rectangle.
QRect Extent(const QImage& image, QRgb colour)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                r |= QRect(x, y, 1, 1);
    return r;
}

// ---- the painter on its own -------------------------------------------------

// Colours unlike every role of the application's palette: a pixel of one of these can
// only have come from the paint input.
ButtonColours HandColours()
{
    ButtonColours c;
    c.face = QColor(0x33, 0x66, 0x99);
    c.shadow = QColor(0x22, 0x33, 0x44);
    c.grayText = QColor(0x77, 0x66, 0x55);
    c.highlight = QColor(0xEE, 0xDD, 0xCC);
    c.light3d = QColor(0x55, 0x66, 0x77);
    c.darkShadow = QColor(0x11, 0x22, 0x33);
    return c;
}
constexpr QRgb kHandFace = 0xFF336699;

ButtonIcon SolidIcon(int w, int h, QRgb colour)
{
    auto image = std::make_shared<QImage>(w, h, QImage::Format_ARGB32);
    image->fill(colour);
    return image;
}

QImage SolidPicture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// 60 x 30, margin 4: the text rectangle is (6, 0, 54, 30) less the room the icon takes,
// beside it when aligned left or right, above it when centred (and then the bottom margin
// plus one goes too). Full blocks in a 60-pixel font overflow any rectangle, so the red
// ink shows it. The icon fills the box it is given; the face shows on either side of it.
TEST(Painter, TextRectangleMakesRoomForTheIconByItsAlignment)
{
    struct Row {
        const char* name;
        quint32 align;
        bool icon;
        ButtonRect box;
        QRect ink;
    };
    const Row rows[] = {
        {"left", BS_LEFT, true, {4, 7, 20, 23}, QRect(QPoint(22, 0), QPoint(53, 29))},
        {"right", BS_RIGHT, true, {40, 7, 56, 23}, QRect(QPoint(6, 0), QPoint(37, 29))},
        {"centre", BS_CENTER, true, {22, 0, 38, 16}, QRect(QPoint(6, 16), QPoint(53, 24))},
        {"no icon", BS_LEFT, false, {4, 7, 20, 23}, QRect(QPoint(6, 0), QPoint(53, 29))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShadeButtonPaint in;
        in.width = 60;
        in.height = 30;
        in.colours = HandColours();
        in.text = QString(10, QChar(0x2588));
        in.font = QFont(QStringLiteral("DejaVu Sans"));
        in.font.setPixelSize(60);
        in.font.setStyleStrategy(QFont::NoAntialias);
        in.textColour = QColor(kRed);
        in.textFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        in.iconAlign = row.align;
        in.iconBox = row.box;
        if (row.icon)
            in.iconNormal = in.iconPressed = in.iconHover = SolidIcon(16, 16, kBlue);
        const QImage image = RenderShadeButton(in);
        ASSERT_EQ(image.size(), QSize(60, 30));
        EXPECT_EQ(Extent(image, kRed), row.ink);
        const int y = row.box.bottom - 1;
        if (row.icon)
            EXPECT_TRUE(Matches(image, {
                {row.box.left, y, kBlue}, {row.box.right - 1, y, kBlue},
                {row.box.left - 1, y, kHandFace}, {row.box.right, y, kHandFace}}));
        else
            EXPECT_TRUE(Extent(image, kBlue).isNull());
    }
}

// Which background a 40 x 30 paint shows, by state and by the pictures it carries: an
// absent picture gives the face colour, and a hover picture counts only beside a normal one.
TEST(Painter, BackgroundIsThePictureOfTheStateOrTheFace)
{
    constexpr QRgb kNormal = 0xFF102030, kHover = 0xFF405060, kPressed = 0xFF708090,
                   kDisabled = 0xFFA0B0C0;
    enum : unsigned { N = 1, H = 2, P = 4, D = 8 };
    struct Row {
        const char* name;
        unsigned pictures;
        quint32 state;
        bool hovering, checked;
        QRgb centre;
    };
    const Row rows[] = {
        {"normal", N | H | P | D, 0, false, false, kNormal},
        {"hovering", N | H | P | D, 0, true, false, kHover},
        {"hovering, no hover picture", N, 0, true, false, kNormal},
        {"hovering, hover picture alone", H, 0, true, false, kHandFace},
        {"no pictures", 0, 0, false, false, kHandFace},
        {"pressed", N | H | P | D, ODS_SELECTED, true, false, kPressed},
        {"checked", N | H | P | D, 0, false, true, kPressed},
        {"pressed, no pressed picture", N | H, ODS_SELECTED, false, false, kHandFace},
        {"disabled", N | H | P | D, ODS_DISABLED | ODS_SELECTED, true, true, kDisabled},
        {"disabled, no disabled picture", N | H | P, ODS_DISABLED, false, false, kHandFace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShadeButtonPaint in;
        in.width = 40;
        in.height = 30;
        in.colours = HandColours();
        in.itemState = row.state;
        in.hovering = row.hovering;
        in.checked = row.checked;
        if (row.pictures & N)
            in.pictures.normal = SolidPicture(40, 30, kNormal);
        if (row.pictures & H)
            in.pictures.hover = SolidPicture(40, 30, kHover);
        if (row.pictures & P)
            in.pictures.pressed = SolidPicture(40, 30, kPressed);
        if (row.pictures & D)
            in.pictures.disabled = SolidPicture(40, 30, kDisabled);
        const QImage image = RenderShadeButton(in);
        ASSERT_EQ(image.size(), QSize(40, 30));
        EXPECT_TRUE(Matches(image, {{20, 15, row.centre}, {3, 3, row.centre}, {36, 26, row.centre}}));
    }
}

TEST(Painter, NoSizeGivesANullImage)
{
    for (const QSize size : {QSize(0, 30), QSize(40, 0), QSize(-1, -1)}) {
        ShadeButtonPaint in;
        in.width = size.width();
        in.height = size.height();
        EXPECT_TRUE(RenderShadeButton(in).isNull()) << size.width() << " x " << size.height();
    }
}

// ---- the widget -------------------------------------------------------------

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));
    }

    CxShadeButton* MakeButton(QSize size, quint32 style = BS_PUSHBUTTON, const QString& text = {})
    {
        auto* b = new CxShadeButton(&window);
        b->setGeometry(QRect(QPoint(10, 10), size));
        b->setText(text);
        b->OnAttach(1000, style);
        b->SetIconPathPrefix(kTestIcons);
        b->show();
        return b;
    }

    // Qt drops a move to where the pointer already is, so come from elsewhere.
    void Hover(CxShadeButton* b)
    {
        QTest::mouseMove(window.windowHandle(), QPoint(290, 190));
        QTest::mouseMove(window.windowHandle(), b->mapTo(&window, QPoint(3, 3)));
        ASSERT_TRUE(b->IsHovering());
    }

    QApplication& app = TestApplication();
    QWidget window;
};

// The main dialog's buttons: 39 x 37, centred 32 x 32 icon at (3, 0)-(35, 32), no text,
// no images. The raised edge: outer line face (top, left) and dark shadow (bottom, right),
// inner line highlight and shadow; the bottom and right lines own the corners.
TEST_F(PaintTest, IconButtonNormalIsFaceIconAndRaisedEdgeAndHoverOrFocusChangeNothing)
{
    CxShadeButton* b = MakeButton({39, 37});
    b->LoadIcons(138, 0x300, 0, 0);
    const QImage normal = b->DrawButton(0);
    ASSERT_EQ(normal.size(), QSize(39, 37));
    EXPECT_TRUE(Matches(normal, {
        {0, 0, kFace}, {1, 1, kHighlight}, {1, 35, kShadow}, {37, 35, kShadow},
        {38, 36, kDarkShadow}, {38, 0, kDarkShadow}, {0, 36, kDarkShadow},
        {2, 20, kFace}, {3, 20, kBlue}, {34, 20, kBlue}, {35, 20, kFace},
        {20, 31, kBlue}, {20, 32, kFace}, {5, 2, kRed}}));

    EXPECT_EQ(b->DrawButton(ODS_FOCUS), normal) << "no focus mark without focus images";
    Hover(b);
    EXPECT_EQ(b->DrawButton(0), normal) << "hover changes nothing without images";
    // paintEvent shows exactly this picture.
    EXPECT_EQ(b->grab().toImage().convertToFormat(QImage::Format_RGB32), b->DrawButton(b->ItemState()));
}

// Pressed by a real press: the icon one pixel right and down, sunken edge (outer shadow
// and highlight, inner dark shadow and face).
TEST_F(PaintTest, IconButtonPressedMovesTheIconAndSinksTheEdge)
{
    CxShadeButton* b = MakeButton({39, 37});
    b->LoadIcons(138, 0x300, 0, 0);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, b->mapTo(&window, QPoint(20, 20)));
    ASSERT_TRUE(b->ItemState() & ODS_SELECTED);
    EXPECT_TRUE(Matches(b->DrawButton(b->ItemState()), {
        {0, 0, kShadow}, {38, 0, kHighlight}, {38, 36, kHighlight}, {0, 36, kHighlight},
        {1, 1, kDarkShadow}, {37, 35, kFace},
        {3, 20, kFace}, {4, 20, kBlue}, {35, 20, kBlue}, {36, 20, kFace},
        {20, 32, kBlue}, {20, 33, kFace}, {6, 3, kRed}}));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, b->mapTo(&window, QPoint(20, 20)));
}

// Disabled: the icon embossed at its normal place (shadow in place, highlight one pixel
// right and down showing along its right and bottom), raised edge.
TEST_F(PaintTest, IconButtonDisabledEmbossesTheIconInsideARaisedEdge)
{
    CxShadeButton* b = MakeButton({39, 37});
    b->LoadIcons(138, 0x300, 0, 0);
    b->setEnabled(false);
    ASSERT_TRUE(b->ItemState() & ODS_DISABLED);
    EXPECT_TRUE(Matches(b->DrawButton(b->ItemState()), {
        {1, 1, kHighlight}, {38, 36, kDarkShadow}, {37, 35, kShadow},
        {2, 20, kFace}, {3, 20, kShadow}, {20, 20, kShadow}, {5, 2, kShadow},
        {34, 20, kShadow}, {35, 20, kHighlight}, {20, 31, kShadow}, {20, 32, kHighlight},
        {35, 32, kHighlight}, {3, 32, kFace}}));
}

TEST_F(PaintTest, EachStateDrawsItsOwnIcon)
{
    CxShadeButton* b = MakeButton({39, 37});
    b->LoadIcons(138, 0x300, 139, 140);
    EXPECT_EQ(b->DrawButton(0).pixel(20, 20), kBlue);
    EXPECT_EQ(b->DrawButton(ODS_SELECTED).pixel(20, 20), kGreen);
    EXPECT_EQ(b->DrawButton(ODS_DISABLED).pixel(20, 20), kShadow);
    Hover(b);
    EXPECT_EQ(b->DrawButton(0).pixel(20, 20), kYellow);
    EXPECT_EQ(b->DrawButton(ODS_SELECTED).pixel(20, 20), kGreen) << "pressed wins over hover";
}

// A flat button: no frame until hovered (default or not), then one-pixel rectangles.
TEST_F(PaintTest, FlatButtonShowsAThinFrameOnlyWhenHoveredOrPressed)
{
    struct Row {
        const char* name;
        quint32 state;
        bool hover;
        QRgb topLeft, bottomRight, topRight, inner;
    };
    const Row rows[] = {
        {"normal", 0, false, kFace, kFace, kFace, kFace},
        {"default", ODS_DEFAULT, false, kFace, kFace, kFace, kFace},
        {"disabled", ODS_DISABLED, true, kFace, kFace, kFace, kFace},
        {"hovered", 0, true, kHighlight, kShadow, kShadow, kFace},
        {"pressed", ODS_SELECTED, false, kShadow, kHighlight, kHighlight, kFace},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CxShadeButton* b = MakeButton({40, 30}, BS_FLAT);
        if (row.hover)
            Hover(b);
        EXPECT_TRUE(Matches(b->DrawButton(row.state), {
            {0, 0, row.topLeft}, {39, 29, row.bottomRight}, {39, 0, row.topRight},
            {1, 1, row.inner}, {38, 28, row.inner}}));
        delete b;
    }
}

// The default button with the focus, 40 x 30, margin 4, on a shaded background of one
// colour (noise style without grain: every pixel is ramp entry 128 or 129, both the face
// colour). Sunken edge on (0, 0, 40, 30), raised edge on (1, 1, 39, 29); the focus lines
// start at (6, 5), (6, 25), (5, 6) and (35, 6). The horizontal line alternates shadow
// (entry 0) and highlight (entry 255) from its left end; the vertical one counts from its
// bottom row, so its top pixel (row 21 of 22) is highlight.
TEST_F(PaintTest, DefaultButtonWithFocusHasDoubleEdgeAndFocusLines)
{
    CxShadeButton* b = MakeButton({40, 30});
    b->BuildShadeImages(SHADE_NOISE, 0, 0, 0, Qt::black);
    b->setDefault(true);
    b->setFocus();
    ASSERT_EQ(b->ItemState(), ODS_DEFAULT | ODS_FOCUS);
    EXPECT_TRUE(Matches(b->DrawButton(b->ItemState()), {
        {0, 0, kShadow}, {39, 29, kHighlight}, {39, 0, kHighlight},
        {1, 1, kFace}, {38, 28, kDarkShadow}, {38, 1, kDarkShadow},
        {2, 2, kHighlight}, {37, 27, kShadow},
        {5, 5, kFace}, {6, 5, kShadow}, {7, 5, kHighlight}, {36, 5, kShadow},
        {6, 25, kShadow}, {7, 25, kHighlight},
        {5, 6, kHighlight}, {5, 7, kShadow}, {5, 27, kShadow},
        {35, 6, kHighlight}, {35, 7, kShadow}, {6, 6, kFace}, {20, 15, kFace}}));
}

// 60 x 40 with the 20 x 16 icon centred: its box ends at y = 20, so the text rectangle
// is (6, 20, 54, 35); pressed and push-like it moves to (7, 21, 55, 36). A row of full
// blocks in a 40-pixel font overflows it on every side, so the ink shows the clip.
TEST_F(PaintTest, TextGoesIntoTheRectangleUnderTheIcon)
{
    CxShadeButton* b = MakeButton({60, 40}, BS_PUSHBUTTON, QString(10, QChar(0x2588)));
    b->LoadIcons(150, 0x300, 0, 0);
    ASSERT_EQ(b->IconBox(), (ButtonRect{20, 4, 40, 20}));
    LogicalFontDesc font{};
    font.height = -40;
    font.quality = 3;  // no antialiasing: ink is exactly the text colour
    std::strcpy(font.faceName, "DejaVu Sans");
    ASSERT_TRUE(b->ChangeTextFont(&font));
    b->ChangeTextColour(QColor(kRed));
    EXPECT_EQ(Extent(b->DrawButton(0), kRed), QRect(QPoint(6, 20), QPoint(53, 34)));
    EXPECT_EQ(Extent(b->DrawButton(ODS_SELECTED), kRed), QRect(QPoint(7, 21), QPoint(54, 35)));
}

// Disabled text is drawn twice: highlight in the text rectangle, then grey one pixel up
// and left over it, so the highlight shows along the right and bottom.
TEST_F(PaintTest, DisabledTextIsEmbossed)
{
    CxShadeButton* b = MakeButton({60, 30}, BS_PUSHBUTTON, QString(QChar(0x2588)));
    LogicalFontDesc font{};
    font.height = -14;
    font.quality = 3;
    std::strcpy(font.faceName, "DejaVu Sans");
    ASSERT_TRUE(b->ChangeTextFont(&font));
    const QImage image = b->DrawButton(ODS_DISABLED);
    const QImage inside = image.copy(2, 2, 56, 26);  // within the edge
    const QRect grey = Extent(inside, kGrayText);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(Extent(inside, kHighlight), grey.translated(1, 1));
    EXPECT_TRUE(Extent(inside, kText).isNull()) << "no text in the enabled colour";
}

// A checked check box: the pressed image at (0, 0) and no frame without the push-like
// style; one pixel right and down, inside a sunken edge, with it. The icon (20 x 16, box
// (10, 0)-(30, 16)) moves only when push-like. A horizontal gradient gives every column
// its own colour, so each pixel tells which image column it came from.
TEST_F(PaintTest, CheckedCheckBoxPlacesImageAndIconByItsFrameSetting)
{
    constexpr QRgb kMagenta = 0xFFFF00FF;
    struct Row { const char* name; quint32 style; int shift; int firstX, lastX; };
    const Row rows[] = {
        {"frameless", BS_AUTOCHECKBOX, 0, 0, 39},
        {"push-like", BS_AUTOCHECKBOX | BS_PUSHLIKE, 1, 2, 37},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CxShadeButton* b = MakeButton({40, 30}, row.style);
        b->LoadIcons(150, 0x300, 0, 0);
        ASSERT_EQ(b->IconBox(), (ButtonRect{10, 0, 30, 16}));
        b->BuildShadeImages(SHADE_HGRADIENT, 0, 50, 0, Qt::black);
        b->SetCheck(1);
        const QImage image = b->DrawButton(0);
        const CDibImage& pressed = b->Shades().pressed;
        for (int x = row.firstX; x <= row.lastX; ++x)
            ASSERT_EQ(image.pixel(x, 24), 0xFF000000u | pressed.GetPixelColor(x - row.shift, 24 - row.shift))
                << "column " << x;
        const QPoint first = QPoint(10 + row.shift, 5);  // rows 0 and 1 may be edge
        const QPoint last = QPoint(29, 15) + QPoint(row.shift, row.shift);
        EXPECT_EQ(image.pixel(first), kMagenta);
        EXPECT_NE(image.pixel(first - QPoint(1, 0)), kMagenta);
        EXPECT_EQ(image.pixel(last), kMagenta);
        EXPECT_NE(image.pixel(last + QPoint(0, 1)), kMagenta);
        EXPECT_EQ(image.pixel(0, 0) == kShadow, row.shift == 1) << "a sunken edge only when push-like";
        delete b;
    }
}

// Shaded with the noise style, no grain, the background 50 % toward red: ramp entry 128
// of face C0C0C0 and highlight FFFFFF is C0C0C0, tinted (223, 96, 96); the hover and
// pressed palettes move that 50 % toward the highlight: (239, 175, 175). Disabled keeps
// the normal palette. The edges are drawn over it as usual.
TEST_F(PaintTest, ShadedButtonPaintsItsBackgroundAndHoverImages)
{
    constexpr QRgb kTinted = 0xFFDF6060;
    constexpr QRgb kLit = 0xFFEFAFAF;
    CxShadeButton* b = MakeButton({40, 30});
    b->BuildShadeImages(SHADE_NOISE, 0, 50, 50, QColor(255, 0, 0));
    EXPECT_TRUE(Matches(b->DrawButton(0), {{20, 15, kTinted}, {2, 2, kTinted}, {1, 1, kHighlight}}));
    EXPECT_TRUE(Matches(b->DrawButton(ODS_DISABLED), {{20, 15, kTinted}, {1, 1, kHighlight}}));
    EXPECT_TRUE(Matches(b->DrawButton(ODS_SELECTED), {{20, 15, kLit}, {0, 0, kShadow}}));
    Hover(b);
    EXPECT_TRUE(Matches(b->DrawButton(0), {{20, 15, kLit}, {1, 1, kHighlight}}));
}

}  // namespace

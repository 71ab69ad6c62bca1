// The painter of the shaded push button: a plain function from everything one paint
// depends on to the finished picture. It holds no widget and reads no widget state, so
// CxShadeButton::paintEvent and a test hand it the same kind of input.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QString>

#include <memory>
#include <optional>

// The bits a paint input carries, as the dialog templates and the drawing code use them.
// The values are those of the template format and must not change. The button types and
// the other style bits of a template button are in xShadeButton.h.
namespace btn {
// Icon alignment: the alignment bits of a template button's style.
inline constexpr quint32 BS_LEFT = 0x100;
inline constexpr quint32 BS_RIGHT = 0x200;
inline constexpr quint32 BS_CENTER = 0x300;

// Text layout flags of ShadeButtonPaint::textFormat.
inline constexpr quint32 DT_LEFT = 0x0;
inline constexpr quint32 DT_CENTER = 0x1;
inline constexpr quint32 DT_RIGHT = 0x2;
inline constexpr quint32 DT_VCENTER = 0x4;
inline constexpr quint32 DT_BOTTOM = 0x8;
inline constexpr quint32 DT_SINGLELINE = 0x20;
inline constexpr quint32 DT_NOPREFIX = 0x800;

// Item state bits of ShadeButtonPaint::itemState.
inline constexpr quint32 ODS_SELECTED = 0x1;   // shown pushed
inline constexpr quint32 ODS_DISABLED = 0x4;
inline constexpr quint32 ODS_FOCUS = 0x10;
inline constexpr quint32 ODS_DEFAULT = 0x20;
}  // namespace btn

// A rectangle as left, top, right, bottom; right and bottom are exclusive.
struct ButtonRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    void Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void Inflate(int d) { left -= d; top -= d; right += d; bottom += d; }
    friend bool operator==(const ButtonRect&, const ButtonRect&) = default;
};

// An icon of the button. The pressed and hover icons may share the normal one's image;
// a shared image is released once, when its last holder lets go.
using ButtonIcon = std::shared_ptr<const QImage>;

// The system colours one paint uses, taken from a palette at every paint.
struct ButtonColours {
    QColor face;        // button face
    QColor shadow;      // button shadow: inner bottom-right of a raised edge
    QColor grayText;    // disabled text
    QColor highlight;   // button highlight: inner top-left of a raised edge
    QColor light3d;     // outer top-left of a raised edge
    QColor darkShadow;  // outer bottom-right of a raised edge
    static ButtonColours FromPalette(const QPalette& palette);
};

// The shade images as a paint draws them, converted once when they are built rather than
// at every paint. An absent one is skipped or replaced by the face colour; a present one
// without pixels draws nothing.
struct ShadePictures {
    std::optional<QImage> normal, pressed, disabled, hover, focusH, focusV;
};

// Everything one paint of a button depends on, gathered by CxShadeButton::PaintInput.
struct ShadeButtonPaint {
    int width = 0;
    int height = 0;
    quint32 itemState = 0;  // btn::ODS_ bits
    QString text;
    QFont font;
    ButtonColours colours;
    QColor textColour;
    bool checked = false;
    bool pushLike = true;
    bool hovering = false;
    bool flatLook = false;
    int frame = 1;
    int margin = 4;
    ButtonIcon iconNormal, iconPressed, iconHover;
    ButtonRect iconBox;
    quint32 iconAlign = btn::BS_CENTER;
    quint32 textFormat = btn::DT_CENTER;
    ShadePictures pictures;  // background and focus-line images
};

// Paints one button completely into a new image of its size (Format_RGB32); a null
// image for a width or height below 1.
QImage RenderShadeButton(const ShadeButtonPaint& paint);

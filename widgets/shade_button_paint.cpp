// The painter of the shaded push button: the whole picture of one state, composed in one
// image. Order in the pressed and normal states: background, icon, frame, focus lines, text.
#include "shade_button_paint.h"

#include <QPainter>

using namespace btn;

ButtonColours ButtonColours::FromPalette(const QPalette& palette)
{
    ButtonColours c;
    c.face = palette.color(QPalette::Active, QPalette::Button);
    c.shadow = palette.color(QPalette::Active, QPalette::Dark);
    c.grayText = palette.color(QPalette::Disabled, QPalette::ButtonText);
    c.highlight = palette.color(QPalette::Active, QPalette::Light);
    // The classic scheme's light 3-D colour is the face colour itself, so the outer
    // top-left line of a raised edge melts into the face and the white inner line shows.
    c.light3d = c.face;
    c.darkShadow = palette.color(QPalette::Active, QPalette::Shadow);
    return c;
}

namespace {

QRect ToQRect(const ButtonRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// One-pixel 3-D rectangle. The bottom and right lines run the full length, so the
// top-right and bottom-left corner pixels take the bottom-right colour.
void Draw3dRect(QPainter& p, const ButtonRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    const int w = r.Width();
    const int h = r.Height();
    if (w <= 0 || h <= 0)
        return;
    p.fillRect(r.left, r.top, w - 1, 1, topLeft);
    p.fillRect(r.left, r.top, 1, h - 1, topLeft);
    p.fillRect(r.right - 1, r.top, 1, h, bottomRight);
    p.fillRect(r.left, r.bottom - 1, w, 1, bottomRight);
}

// Two-line 3-D edge around all four sides of r.
void DrawRaisedEdge(QPainter& p, ButtonRect r, const ButtonColours& c)
{
    Draw3dRect(p, r, c.light3d, c.darkShadow);
    r.Inflate(-1);
    Draw3dRect(p, r, c.highlight, c.shadow);
}

void DrawSunkenEdge(QPainter& p, ButtonRect r, const ButtonColours& c)
{
    Draw3dRect(p, r, c.shadow, c.highlight);
    r.Inflate(-1);
    Draw3dRect(p, r, c.darkShadow, c.light3d);
}

// 1:1 with its top-left corner at (x, y); an absent or empty image draws nothing.
void DrawImage(QPainter& p, const std::optional<QImage>& image, int x, int y)
{
    if (image && !image->isNull())
        p.drawImage(QPoint(x, y), *image);
}

void DrawIcon(QPainter& p, const ButtonIcon& icon, const ButtonRect& box)
{
    p.drawImage(ToQRect(box), *icon);
}

// The disabled style embosses the icon's shape: every opaque pixel that is not white
// becomes a highlight pixel one step right and down, then a shadow pixel in place.
void DrawIconDisabled(QPainter& p, const ButtonIcon& icon, const ButtonRect& box,
                      const ButtonColours& c)
{
    const QImage& src = *icon;
    QImage shape(src.size(), QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = in[x];
            const bool opaque = qAlpha(px) >= 128;
            const bool white = qRed(px) >= 0xF0 && qGreen(px) >= 0xF0 && qBlue(px) >= 0xF0;
            out[x] = (opaque && !white) ? 0xFF000000u : 0u;
        }
    }
    auto tinted = [&shape](const QColor& colour) {
        QImage img = shape;
        QPainter t(&img);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(img.rect(), colour);
        return img;
    };
    ButtonRect moved = box;
    moved.Offset(1, 1);
    p.drawImage(ToQRect(moved), tinted(c.highlight));
    p.drawImage(ToQRect(box), tinted(c.shadow));
}

int QtTextFlags(quint32 format)
{
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    // Vertical placement needs a single line; other text starts at the top.
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
    }
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    return flags;
}

void DrawText(QPainter& p, const QString& text, const ButtonRect& r, quint32 format,
              const QColor& colour)
{
    if (text.isEmpty() || r.Width() <= 0 || r.Height() <= 0)
        return;
    p.setPen(colour);
    p.drawText(ToQRect(r), QtTextFlags(format), text);
}

void PaintDisabled(QPainter& p, const ShadeButtonPaint& s, ButtonRect r, ButtonRect t)
{
    if (s.pictures.disabled)
        DrawImage(p, s.pictures.disabled, 0, 0);
    else
        p.fillRect(ToQRect(r), s.colours.face);
    if (s.iconNormal)
        DrawIconDisabled(p, s.iconNormal, s.iconBox, s.colours);
    if (s.frame == 1 && !s.flatLook)
        DrawRaisedEdge(p, r, s.colours);
    // Embossed: highlight in place, grey one pixel up and left over it.
    DrawText(p, s.text, t, s.textFormat, s.colours.highlight);
    t.Offset(-1, -1);
    DrawText(p, s.text, t, s.textFormat, s.colours.grayText);
}

void PaintFocusAndText(QPainter& p, const ShadeButtonPaint& s, ButtonRect r, const ButtonRect& t)
{
    if ((s.itemState & ODS_FOCUS) && s.margin > 0) {
        r.Inflate(-s.margin);
        // The bottom and right lines lie on the r.bottom row and the r.right column.
        DrawImage(p, s.pictures.focusH, r.left + 1, r.top);
        DrawImage(p, s.pictures.focusH, r.left + 1, r.bottom);
        DrawImage(p, s.pictures.focusV, r.left, r.top + 1);
        DrawImage(p, s.pictures.focusV, r.right, r.top + 1);
    }
    DrawText(p, s.text, t, s.textFormat, s.textColour);
}

void PaintPressed(QPainter& p, const ShadeButtonPaint& s, ButtonRect r, ButtonRect t)
{
    // With frames on, the background sits one pixel right and down, like the icon.
    if (s.pictures.pressed)
        DrawImage(p, s.pictures.pressed, s.frame, s.frame);
    else
        p.fillRect(ToQRect(r), s.colours.face);
    if (s.iconPressed) {
        ButtonRect box = s.iconBox;
        if (s.pushLike)
            box.Offset(1, 1);
        DrawIcon(p, s.iconPressed, box);
    }
    if (s.pushLike)
        t.Offset(1, 1);
    if (s.frame == 1) {
        if (s.flatLook)
            Draw3dRect(p, r, s.colours.shadow, s.colours.highlight);
        else
            DrawSunkenEdge(p, r, s.colours);
    }
    PaintFocusAndText(p, s, r, t);
}

void PaintNormal(QPainter& p, const ShadeButtonPaint& s, ButtonRect r, const ButtonRect& t)
{
    // A hover image is used only together with a normal one.
    if (s.pictures.normal) {
        if (s.hovering && s.pictures.hover)
            DrawImage(p, s.pictures.hover, 0, 0);
        else
            DrawImage(p, s.pictures.normal, 0, 0);
    } else {
        p.fillRect(ToQRect(r), s.colours.face);
    }
    if (s.iconHover && s.hovering)
        DrawIcon(p, s.iconHover, s.iconBox);
    else if (s.iconNormal)
        DrawIcon(p, s.iconNormal, s.iconBox);
    // A flat button shows no frame until the pointer is over it, default or not.
    if (s.frame == 1 && (s.hovering || !s.flatLook)) {
        if (s.itemState & ODS_DEFAULT) {
            DrawSunkenEdge(p, r, s.colours);
            r.Inflate(-1);
            DrawRaisedEdge(p, r, s.colours);
        } else if (s.flatLook) {
            Draw3dRect(p, r, s.colours.highlight, s.colours.shadow);
        } else {
            DrawRaisedEdge(p, r, s.colours);
        }
    }
    PaintFocusAndText(p, s, r, t);
}

}  // namespace

QImage RenderShadeButton(const ShadeButtonPaint& s)
{
    if (s.width <= 0 || s.height <= 0)
        return {};
    QImage image(s.width, s.height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const ButtonRect r{0, 0, s.width, s.height};
    ButtonRect t{r.left + s.margin + 2, r.top, r.right - s.margin - 2, r.bottom};
    if (s.iconNormal) {
        if (s.iconAlign == BS_LEFT) {
            t.left += s.iconBox.Width();
        } else if (s.iconAlign == BS_RIGHT) {
            t.right -= s.iconBox.Width();
        } else if (s.iconAlign == BS_CENTER) {
            // The text goes under the icon.
            t.top += s.iconBox.bottom;
            t.bottom -= s.margin + 1;
        }
    }
    QPainter p(&image);
    p.setFont(s.font);
    if (s.itemState & ODS_DISABLED)
        PaintDisabled(p, s, r, t);
    else if ((s.itemState & ODS_SELECTED) || s.checked)
        PaintPressed(p, s, r, t);
    else
        PaintNormal(p, s, r, t);
    return image;
}

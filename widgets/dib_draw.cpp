#include "dib_draw.h"

#include <QPainter>

#include <cstring>

QImage DibToQImage(const CDibImage& image)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (!image.IsValid() || width == 0 || height == 0)
        return {};

    const std::uint8_t* bits = image.GetBits();
    const std::uint32_t stride = image.GetRowStride();
    // The block holds the bottom row first; a QImage the top row first.
    auto blockRow = [&](int y) { return bits + std::size_t(height - 1 - y) * stride; };

    if (image.GetNumColors() == 0) {
        QImage out(width, height, QImage::Format_RGB888);
        if (out.isNull())
            return {};
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* src = blockRow(y);
            std::uint8_t* dst = out.scanLine(y);
            for (int x = 0; x < width; ++x, src += 3, dst += 3) {
                dst[0] = src[2];  // stored blue, green, red
                dst[1] = src[1];
                dst[2] = src[0];
            }
        }
        return out;
    }

    QImage out(width, height, QImage::Format_Indexed8);
    if (out.isNull())
        return {};
    QList<QRgb> colours(image.GetNumColors());
    for (int i = 0; i < colours.size(); ++i) {
        const DibQuad q = image.GetPaletteEntryQuad(std::uint8_t(i));
        colours[i] = qRgb(QuadRed(q), QuadGreen(q), QuadBlue(q));
    }
    out.setColorTable(colours);
    const int bitCount = image.GetBitCount();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = blockRow(y);
        std::uint8_t* dst = out.scanLine(y);
        if (bitCount == 8) {
            std::memcpy(dst, src, std::size_t(width));
        } else if (bitCount == 4) {
            for (int x = 0; x < width; ++x)
                dst[x] = (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        } else {
            for (int x = 0; x < width; ++x)
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    return out;
}

QImage DibToRgb32(const CDibImage& image)
{
    // QPainter draws an 8-bit paletted image about three times slower than Qt converts
    // it to RGB32 and draws that.
    const QImage picture = DibToQImage(image);
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_RGB32);
}

bool CDibImage::Draw(QPainter* painter, int x, int y) const
{
    if (!IsValid() || !painter || !painter->isActive())
        return false;
    const QImage picture = DibToRgb32(*this);
    if (!picture.isNull())
        painter->drawImage(QPoint(x, y), picture);
    return true;
}

bool CDibImage::DrawStretched(QPainter* painter, int x, int y, int width, int height) const
{
    if (!IsValid() || !painter || !painter->isActive())
        return false;
    const QImage picture = DibToRgb32(*this);
    if (!picture.isNull() && width != 0 && height != 0) {
        // Colour-on-colour stretching: whole pixels are repeated or dropped, never blended.
        const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawImage(QRect(x, y, width, height), picture);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }
    return true;
}

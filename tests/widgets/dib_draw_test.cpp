// Draw and DrawStretched onto a QImage through QPainter: the picture must arrive the
// right way up, with its palette colours, and scaled without blending.
#include "dib_draw.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kBackground = 0xFF000000;

QImage Canvas(int w, int h)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(kBackground);
    return canvas;
}

// A 3 x 2 picture with a different colour in every pixel: top row red, green, blue;
// bottom row white, grey, yellow.
const QRgb kPicture[2][3] = {
    {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)},
    {qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(255, 255, 0)},
};

void Fill(CDibImage& image)
{
    const bool paletted = image.GetNumColors() != 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb c = kPicture[y][x];
            if (paletted) {
                const auto index = std::uint8_t(3 * y + x);
                image.SetPaletteEntry(index, qRed(c), qGreen(c), qBlue(c));
                image.SetPixelIndex(x, y, index);
            } else {
                image.SetPixelColor(x, y, DibRgb(qRed(c), qGreen(c), qBlue(c)));
            }
        }
}

TEST(DibDraw, PictureArrivesUprightWithItsColours)
{
    for (int bits : {4, 8, 24}) {
        SCOPED_TRACE(bits);
        CDibImage image;
        ASSERT_NE(image.Create(3, 2, std::uint16_t(bits)), nullptr);
        Fill(image);
        QImage canvas = Canvas(6, 4);
        {
            QPainter painter(&canvas);
            ASSERT_TRUE(image.Draw(&painter, 2, 1));
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                const QRgb want = inside ? kPicture[y - 1][x - 2] : kBackground;
                EXPECT_EQ(canvas.pixel(x, y), want | 0xFF000000) << x << "," << y;
            }
        // DibToQImage gives the same upright picture.
        const QImage native = DibToQImage(image);
        ASSERT_EQ(native.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(native.pixel(x, y), kPicture[y][x]) << x << "," << y;
    }
}

TEST(DibDraw, MonochromeUsesItsTwoEntries)
{
    CDibImage image;
    ASSERT_NE(image.Create(9, 1, 1), nullptr);
    image.SetPaletteEntry(0, 0, 0, 255);
    image.SetPaletteEntry(1, 255, 255, 0);
    image.SetPixelIndex(0, 0, 1);
    image.SetPixelIndex(8, 0, 1);
    QImage canvas = Canvas(9, 1);
    {
        QPainter painter(&canvas);
        ASSERT_TRUE(image.Draw(painter, 0, 0));
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 0));
    EXPECT_EQ(canvas.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(7, 0), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(8, 0), qRgb(255, 255, 0));
}

TEST(DibDraw, StretchingRepeatsWholePixels)
{
    CDibImage image;
    ASSERT_NE(image.Create(3, 2, 8), nullptr);
    Fill(image);
    QImage canvas = Canvas(6, 4);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        ASSERT_TRUE(image.DrawStretched(&painter, 0, 0, 6, 4));
        EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform)) << "hint restored";
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(canvas.pixel(x, y), kPicture[y / 2][x / 2]) << x << "," << y;
}

TEST(DibDraw, RefusesWithoutImageOrPainter)
{
    CDibImage image;
    QImage canvas = Canvas(2, 2);
    {
        QPainter painter(&canvas);
        EXPECT_FALSE(image.Draw(&painter, 0, 0));
        EXPECT_FALSE(image.DrawStretched(&painter, 0, 0, 2, 2));
    }
    ASSERT_NE(image.Create(2, 2, 8), nullptr);
    EXPECT_FALSE(image.Draw(nullptr, 0, 0));
    EXPECT_FALSE(image.DrawStretched(nullptr, 0, 0, 2, 2));
    QPainter inactive;
    EXPECT_FALSE(image.Draw(&inactive, 0, 0));

    CDibImage empty;
    ASSERT_NE(empty.Create(0, 0, 8), nullptr);
    QPainter painter(&canvas);
    EXPECT_TRUE(empty.Draw(&painter, 0, 0)) << "a valid image without pixels draws nothing";
}

}  // namespace

// What SaveBmp writes, read back by an independent reader: Qt's QImage. Files are real files
// in a temporary folder.
#include "dib_image.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t U32At(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

class DibSaveBmp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Existing(const char* name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir m_dir;
};

// The test's own colour pattern for pixel (x, y) of a 7 x 3 picture.
QRgb Expected24(int x, int y) { return qRgb(30 * x, 80 * y, 200 - 10 * x); }
int PatternIndex(int x, int y, int colours) { return (x + 2 * y) % colours; }
QRgb PaletteColour(int i) { return qRgb(15 * i, 255 - 15 * i, 3 * i); }

TEST_F(DibSaveBmp, QImageReadsBackEveryDepth)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        CDibImage image;
        ASSERT_NE(image.Create(7, 3, std::uint16_t(bits)), nullptr);  // odd width: padded rows
        const int colours = image.GetNumColors();
        for (int i = 0; i < colours; ++i) {
            const QRgb c = PaletteColour(i % 16);
            image.SetPaletteEntry(std::uint8_t(i), qRed(c), qGreen(c), qBlue(c));
        }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                if (colours)
                    image.SetPixelIndex(x, y, std::uint8_t(PatternIndex(x, y, colours)));
                else
                    image.SetPixelColor(x, y, DibRgb(qRed(Expected24(x, y)), qGreen(Expected24(x, y)),
                                                     qBlue(Expected24(x, y))));
            }

        // An older, longer file: it must be cut to the new content.
        const QString path = Existing("picture.bmp", QByteArray(5000, 'x'));
        ASSERT_TRUE(image.SaveBmp(path.toLocal8Bit().constData()));

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), qsizetype(14 + image.GetSize()));
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(U32At(b + 2), 14 + image.GetSize());
        EXPECT_EQ(U32At(b + 6), 0u);
        EXPECT_EQ(U32At(b + 10), 14u + 40u + 4u * colours);
        EXPECT_EQ(0, std::memcmp(b + 14, image.GetBlock(), image.GetSize()));

        const QImage read(path, "BMP");
        ASSERT_FALSE(read.isNull());
        ASSERT_EQ(read.size(), QSize(7, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const QRgb want = colours ? PaletteColour(PatternIndex(x, y, colours) % 16)
                                          : Expected24(x, y);
                EXPECT_EQ(read.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            }
    }
}

}  // namespace

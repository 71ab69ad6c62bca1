// SaveBmp: the file it writes, byte for byte against the BMP layout typed out here, and the
// files it refuses. Real files in a scratch folder; standard library only, so this runs on every
// platform, through the Windows file calls there.
#include "bmp_file.h"
#include "dib_image.h"
#include "files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::string& path)
{
    const std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

struct BmpCase {
    const char* name;
    void (*draw)(CDibImage&);
    Bytes file;
};

// 3 x 2 at 24 bits: rows of 9 bytes padded to 12, the bottom row first, each pixel blue, green, red.
void Draw24(CDibImage& image)
{
    ASSERT_NE(image.Create(3, 2, 24), nullptr);
    image.SetPixelColor(0, 0, DibRgb(0x11, 0x22, 0x33));
    image.SetPixelColor(1, 0, DibRgb(0x44, 0x55, 0x66));
    image.SetPixelColor(2, 0, DibRgb(0x77, 0x88, 0x99));
    image.SetPixelColor(0, 1, DibRgb(0xAA, 0xBB, 0xCC));
    image.SetPixelColor(1, 1, DibRgb(0xDD, 0xEE, 0xFF));
    image.SetPixelColor(2, 1, DibRgb(0x01, 0x02, 0x03));
}

// 5 x 1 at 1 bit: two palette entries, the leftmost pixel in the high bit, the row padded to 4 bytes.
void Draw1(CDibImage& image)
{
    ASSERT_NE(image.Create(5, 1, 1), nullptr);
    image.SetPaletteEntry(0, 0x10, 0x20, 0x30);
    image.SetPaletteEntry(1, 0xF0, 0xE0, 0xD0);
    const std::uint8_t indices[] = {1, 0, 1, 1, 0};
    for (int x = 0; x < 5; ++x)
        image.SetPixelIndex(x, 0, indices[x]);
}

const BmpCase kCases[] = {
    {"24 bits", Draw24, {
        'B', 'M', 0x4E, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,  // 78 bytes; rows at 54
        0x28, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // 40, width, height, planes, bits
        0, 0, 0, 0, 24, 0, 0, 0,                             // uncompressed, 24 bytes of rows
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xCC, 0xBB, 0xAA, 0xFF, 0xEE, 0xDD, 0x03, 0x02, 0x01, 0, 0, 0,  // bottom row
        0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0, 0, 0,  // top row
    }},
    {"1 bit", Draw1, {
        'B', 'M', 0x42, 0, 0, 0, 0, 0, 0, 0, 0x3E, 0, 0, 0,  // 66 bytes; rows at 62
        0x28, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0,
        0, 0, 0, 0, 4, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x30, 0x20, 0x10, 0, 0xD0, 0xE0, 0xF0, 0,            // palette: blue, green, red, 0
        0xB0, 0, 0, 0,                                       // 1 0 1 1 0
    }},
};

TEST(BmpFile, WritesFileHeaderInfoHeaderPaletteAndRowsByteForByte)
{
    for (const BmpCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CDibImage image;
        c.draw(image);
        ScratchDir dir;
        // An older, longer file: it must be cut to the new content.
        const std::string path = dir.file("picture.bmp");
        WriteText(path, std::string(5000, 'x'));
        ASSERT_TRUE(image.SaveBmp(path.c_str()));
        EXPECT_EQ(FileBytes(path), c.file);
    }
}

TEST(BmpFile, RefusesMissingFilesEmptyNamesAndInvalidImages)
{
    CDibImage image;
    ASSERT_NE(image.Create(2, 2, 8), nullptr);
    ScratchDir dir;

    const std::string missing = dir.file("missing.bmp");
    EXPECT_FALSE(image.SaveBmp(missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing file is not created";

    EXPECT_FALSE(image.SaveBmp(""));
    EXPECT_FALSE(image.SaveBmp(nullptr));
    EXPECT_FALSE(image.SaveBmp(dir.path().string().c_str())) << "a folder";

    const std::string kept = dir.file("kept.bmp");
    WriteText(kept, "old content");
    EXPECT_FALSE(CDibImage{}.SaveBmp(kept.c_str()));
    EXPECT_EQ(ReadText(kept), "old content") << "an invalid image leaves the file alone";
}

}  // namespace

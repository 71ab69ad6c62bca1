// CDibImage: block layout, pixel addressing, refusals, palette operations, colour
// conversions and Copy. Standard library only; SaveBmp is tested in bmp_file_test.cpp and
// bmp_file_qimage_test.cpp.
#include "dib_image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

std::uint32_t U32At(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16At(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

std::vector<std::uint8_t> BlockBytes(const CDibImage& image)
{
    return {image.GetBlock(), image.GetBlock() + image.GetSize()};
}

// ---- Create: bit-count rounding, stride, palette and block size ----

struct LayoutCase {
    const char* name;
    int width, height, bitsAsked;
    int bits, colours;
    std::uint32_t stride, blockSize;
};

const LayoutCase kLayouts[] = {
    // 40-byte header + 4 bytes per palette entry + stride x height.
    {"8bit_5x3", 5, 3, 8, 8, 256, 8, 40 + 1024 + 24},
    {"8bit_4x1_from_5", 4, 1, 5, 8, 256, 4, 40 + 1024 + 4},
    {"24bit_3x2", 3, 2, 24, 24, 0, 12, 40 + 24},
    {"24bit_4x1_from_9", 4, 1, 9, 24, 0, 12, 40 + 12},
    {"24bit_1x1_from_32", 1, 1, 32, 24, 0, 4, 40 + 4},
    {"1bit_5x1", 5, 1, 1, 1, 2, 4, 40 + 8 + 4},
    {"1bit_33x2_from_0", 33, 2, 0, 1, 2, 8, 40 + 8 + 16},
    {"4bit_9x2_from_2", 9, 2, 2, 4, 16, 8, 40 + 64 + 16},
    {"4bit_9x2_from_3", 9, 2, 3, 4, 16, 8, 40 + 64 + 16},
    {"8bit_0x0", 0, 0, 8, 8, 256, 0, 40 + 1024},
};

TEST(DibCreate, LayoutPerBitCount)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        CDibImage image;
        const std::uint8_t* block = image.Create(c.width, c.height, std::uint16_t(c.bitsAsked));
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(image.IsValid());
        EXPECT_TRUE(image.HasInfoHeader());
        EXPECT_EQ(image.GetBitCount(), c.bits);
        EXPECT_EQ(image.GetNumColors(), c.colours);
        EXPECT_EQ(image.GetPaletteSize(), 4 * c.colours);
        EXPECT_EQ(image.GetRowStride(), c.stride);
        EXPECT_EQ(image.GetSize(), c.blockSize);
        EXPECT_EQ(image.GetBits(), block + 40 + 4 * c.colours);

        // The header stored at the start of the block, byte for byte.
        EXPECT_EQ(U32At(block + 0), 40u);
        EXPECT_EQ(U32At(block + 4), std::uint32_t(c.width));
        EXPECT_EQ(U32At(block + 8), std::uint32_t(c.height));
        EXPECT_EQ(U16At(block + 12), 1);
        EXPECT_EQ(U16At(block + 14), c.bits);
        EXPECT_EQ(U32At(block + 16), 0u);
        EXPECT_EQ(U32At(block + 20), c.stride * std::uint32_t(c.height));
        for (int offset = 24; offset < 40; offset += 4)
            EXPECT_EQ(U32At(block + offset), 0u) << "offset " << offset;
    }
}

TEST(DibCreate, RefusedSizesLeaveTheImageInvalid)
{
    struct Case {
        const char* name;
        int width, height, bits;
    };
    const Case cases[] = {
        {"negative_width", -1, 5, 8},
        {"negative_height", 5, -1, 8},
        {"stride_beyond_32_bits", INT_MAX, 1, 24},
        {"block_beyond_32_bits", 65536, 65536, 8},  // 4 GiB of rows plus header and palette
        {"both_huge", INT_MAX, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDibImage image;
        ASSERT_NE(image.Create(4, 4, 8), nullptr);
        EXPECT_EQ(image.Create(c.width, c.height, std::uint16_t(c.bits)), nullptr);
        EXPECT_FALSE(image.IsValid());
        EXPECT_FALSE(image.HasInfoHeader());
        EXPECT_EQ(image.GetBits(), nullptr);
        EXPECT_EQ(image.GetSize(), 0u);
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
    }
}

// ---- pixel addressing: (0, 0) is the top-left pixel, stored in the block's last row ----

TEST(DibPixels, TopLeftIsTheFirstByteOfTheLastStoredRow)
{
    CDibImage image;
    ASSERT_NE(image.Create(3, 2, 8), nullptr);  // stride 4
    std::uint8_t* bits = image.GetBits();
    struct Case {
        int x, y;
        std::size_t offset;
    };
    const Case cases[] = {{0, 0, 4}, {2, 0, 6}, {0, 1, 0}, {2, 1, 2}};
    std::uint8_t value = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " y " << c.y);
        image.SetPixelIndex(c.x, c.y, value);
        EXPECT_EQ(bits[c.offset], value);
        bits[c.offset] = std::uint8_t(value + 100);
        EXPECT_EQ(image.GetPixelIndex(c.x, c.y), value + 100);
        ++value;
    }
    EXPECT_EQ(bits[3], 0) << "padding untouched";
    EXPECT_EQ(bits[7], 0) << "padding untouched";
}

TEST(DibPixels, TwentyFourBitPixelsAreBlueGreenRed)
{
    CDibImage image;
    ASSERT_NE(image.Create(3, 2, 24), nullptr);  // stride 12
    image.SetPixelColor(1, 0, DibRgb(0x11, 0x22, 0x33));
    const std::uint8_t* top = image.GetBits() + 12;
    EXPECT_EQ(top[3], 0x33);
    EXPECT_EQ(top[4], 0x22);
    EXPECT_EQ(top[5], 0x11);
    EXPECT_EQ(image.GetPixelColor(1, 0), 0x112233u);
    image.SetPixelQuad(2, 1, 0x00A0B0C0);
    const std::uint8_t* bottom = image.GetBits();
    EXPECT_EQ(bottom[6], 0xC0);
    EXPECT_EQ(bottom[7], 0xB0);
    EXPECT_EQ(bottom[8], 0xA0);
}

TEST(DibPixels, PackedDepthsPutTheLeftPixelInTheHighBits)
{
    CDibImage mono;
    ASSERT_NE(mono.Create(10, 1, 1), nullptr);
    mono.SetPixelIndex(0, 0, 1);
    mono.SetPixelIndex(7, 0, 1);
    mono.SetPixelIndex(9, 0, 3);  // only the low bit is kept
    EXPECT_EQ(mono.GetBits()[0], 0x81);
    EXPECT_EQ(mono.GetBits()[1], 0x40);
    EXPECT_EQ(mono.GetPixelIndex(9, 0), 1);
    EXPECT_EQ(mono.GetPixelIndex(8, 0), 0);

    CDibImage nibbles;
    ASSERT_NE(nibbles.Create(3, 1, 4), nullptr);
    nibbles.SetPixelIndex(0, 0, 0xA);
    nibbles.SetPixelIndex(1, 0, 0x5);
    nibbles.SetPixelIndex(2, 0, 0xF3);  // low nibble kept
    EXPECT_EQ(nibbles.GetBits()[0], 0xA5);
    EXPECT_EQ(nibbles.GetBits()[1], 0x30);
    EXPECT_EQ(nibbles.GetPixelIndex(1, 0), 0x5);
}

TEST(DibPixels, PaletteLookupsAndNearestEntry)
{
    CDibImage image;
    ASSERT_NE(image.Create(2, 2, 1), nullptr);
    image.SetPaletteEntry(0, 10, 20, 30);
    image.SetPaletteEntry(1, 200, 210, 220);
    image.SetPixelColor(1, 1, DibRgb(190, 200, 230));  // nearer to entry 1
    EXPECT_EQ(image.GetPixelIndex(1, 1), 1);
    EXPECT_EQ(image.GetPixelColor(1, 1), DibQuadOf(200, 210, 220));
    EXPECT_EQ(image.GetPixelColor(0, 1), DibQuadOf(10, 20, 30));
}

// ---- refusals: nothing changes, 0 comes back ----

TEST(DibRefusals, OutOfRangeAndMissingPaletteChangeNothing)
{
    CDibImage indexed;
    ASSERT_NE(indexed.Create(3, 2, 4), nullptr);
    indexed.FillGrayPalette();
    indexed.SetPixelIndex(1, 1, 7);
    CDibImage rgb;
    ASSERT_NE(rgb.Create(3, 2, 24), nullptr);
    rgb.SetPixelColor(0, 0, DibRgb(1, 2, 3));

    for (CDibImage* image : {&indexed, &rgb}) {
        SCOPED_TRACE(image->GetBitCount());
        const auto before = BlockBytes(*image);
        const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT_MIN, INT_MAX}};
        for (auto [x, y] : outside) {
            image->SetPixelIndex(x, y, 9);
            image->SetPixelColor(x, y, DibRgb(9, 9, 9));
            image->SetPixelQuad(x, y, 0x00090909);
            EXPECT_EQ(image->GetPixelIndex(x, y), 0);
            EXPECT_EQ(image->GetPixelColor(x, y), 0u);
        }
        image->SetPaletteEntry(16, 1, 2, 3);  // index equal to the 16 entries
        image->SetPaletteEntryQuad(200, 0x00010203);
        image->SetPaletteEntryColor(255, 0x00010203);
        EXPECT_EQ(image->GetPaletteEntryQuad(16), 0u);
        EXPECT_EQ(BlockBytes(*image), before);
    }

    // A 24-bit image has no palette: index and palette operations do nothing.
    const auto before = BlockBytes(rgb);
    rgb.SetPixelIndex(1, 1, 5);
    rgb.SetPaletteEntry(0, 1, 2, 3);
    rgb.FillGrayPalette();
    rgb.MixPalette(DibRgb(9, 9, 9), 50);
    EXPECT_EQ(BlockBytes(rgb), before);
    EXPECT_EQ(rgb.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(rgb.GetPaletteEntryQuad(0), 0u);
    EXPECT_EQ(rgb.FindClosestIndex(0x00010203), 0);
}

TEST(DibRefusals, InvalidImageDoesNothing)
{
    CDibImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_FALSE(image.HasInfoHeader());
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetSize(), 0u);
    image.SetPixelIndex(0, 0, 1);
    image.SetPaletteEntry(0, 1, 2, 3);
    image.FillGrayPalette();
    image.MixPalette(0, 50);
    image.Clear(7);
    EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
    EXPECT_EQ(image.GetPixelColor(0, 0), 0u);
    EXPECT_EQ(image.GetPaletteEntryQuad(0), 0u);
    EXPECT_EQ(image.FindClosestIndex(0x00FFFFFF), 0);
    EXPECT_FALSE(image.IsValid());
}

// ---- palette operations ----

TEST(DibPalette, FindClosestIndexTiesExactMatchesAndMisses)
{
    CDibImage image;
    ASSERT_NE(image.Create(1, 1, 8), nullptr);
    image.FillGrayPalette();
    image.SetPaletteEntry(3, 10, 20, 30);
    image.SetPaletteEntry(7, 10, 20, 30);
    image.SetPaletteEntry(5, 1, 2, 3);
    image.SetPaletteEntry(9, 1, 2, 3);

    // (red, green, blue) of the value; palette-order packing puts blue low.
    EXPECT_EQ(image.FindClosestIndex(DibQuadOf(11, 20, 30)), 3) << "tie at distance 1: lower index";
    EXPECT_EQ(image.FindClosestIndex(DibQuadOf(1, 2, 3)), 5) << "two exact matches: the first";
    EXPECT_EQ(image.FindClosestIndex(DibQuadOf(200, 100, 0)), 100) << "nearest grey of a colour";
    EXPECT_EQ(image.FindClosestIndex(DibQuadOf(255, 255, 255)), 255) << "the last entry is visited";

    CDibImage mono;
    ASSERT_NE(mono.Create(1, 1, 1), nullptr);
    mono.FillGrayPalette();
    EXPECT_EQ(mono.FindClosestIndex(DibQuadOf(127, 127, 127)), 0);  // 3 x 127^2 vs 3 x 128^2
    EXPECT_EQ(mono.FindClosestIndex(DibQuadOf(128, 128, 128)), 1);
}

TEST(DibPalette, FillGrayPalettePerDepth)
{
    struct Entry {
        int index;
        int level;
    };
    struct Case {
        int bits;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {8, {{0, 0}, {1, 1}, {128, 128}, {254, 254}, {255, 255}}},
        {4, {{0, 0}, {1, 1}, {14, 14}, {15, 255}}},
        {1, {{0, 0}, {1, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CDibImage image;
        ASSERT_NE(image.Create(2, 2, std::uint16_t(c.bits)), nullptr);
        image.FillGrayPalette();
        for (const Entry& e : c.entries)
            EXPECT_EQ(image.GetPaletteEntryQuad(std::uint8_t(e.index)),
                      DibQuadOf(std::uint8_t(e.level), std::uint8_t(e.level), std::uint8_t(e.level)))
                << "entry " << e.index;
    }
}

TEST(DibPalette, MixPaletteBlendsTowardTheColour)
{
    struct Case {
        int percent;
        int red, green, blue;  // entry 0 after the blend
    };
    // Entry 0 = (10, 20, 30) moved toward red 200, green 100, blue 0.
    const Case cases[] = {
        {0, 10, 20, 30},
        {33, 72, 46, 20},   // (10 x 67 + 200 x 33) / 100 = 72.7 -> 72, ...
        {50, 105, 60, 15},
        {100, 200, 100, 0},
        {150, 200, 100, 0},  // above 100 counts as 100
        {-20, 10, 20, 30},   // below 0 counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        CDibImage image;
        ASSERT_NE(image.Create(1, 1, 1), nullptr);
        image.SetPaletteEntry(0, 10, 20, 30);
        image.SetPaletteEntry(1, 255, 255, 255);
        std::uint8_t* reserved = const_cast<std::uint8_t*>(image.GetBlock()) + 40 + 3;
        *reserved = 0x55;
        image.MixPalette(DibRgb(200, 100, 0), c.percent);
        EXPECT_EQ(image.GetPaletteEntryQuad(0),
                  DibQuadOf(std::uint8_t(c.red), std::uint8_t(c.green), std::uint8_t(c.blue)));
        EXPECT_EQ(*reserved, 0x55) << "reserved byte untouched";
        if (c.percent >= 100) {
            EXPECT_EQ(image.GetPaletteEntryQuad(1), DibQuadOf(200, 100, 0));
        }
    }
}

// ---- colour conversions ----

TEST(DibColour, QuadAndColourSwapRedAndBlue)
{
    EXPECT_EQ(CDibImage::ColorToQuad(0x00112233), 0x00332211u);
    EXPECT_EQ(CDibImage::ColorToQuad(0xFF112233), 0x00332211u);
    EXPECT_EQ(CDibImage::QuadToColor(0xEE332211), 0x00112233u);
}

TEST(DibColour, RgbToHsl)
{
    struct Case {
        const char* name;
        DibQuad rgb;
        int hue, saturation, lightness;
    };
    const Case cases[] = {
        {"red", DibQuadOf(255, 0, 0), 0, 240, 120},
        {"green", DibQuadOf(0, 255, 0), 80, 240, 120},
        {"blue", DibQuadOf(0, 0, 255), 160, 240, 120},
        {"grey", DibQuadOf(128, 128, 128), 160, 0, 120},  // (256 x 240 + 255) / 510 = 120.97
        {"black", DibQuadOf(0, 0, 0), 160, 0, 0},
        {"light_red", DibQuadOf(255, 128, 128), 0, 240, 180},  // lightness above 120
        {"magenta_side", DibQuadOf(255, 0, 64), 230, 240, 120},  // hue below 0 wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t hsl = CDibImage::RgbToHsl(c.rgb);
        EXPECT_EQ(hsl & 0xFF, std::uint32_t(c.lightness));
        EXPECT_EQ((hsl >> 8) & 0xFF, std::uint32_t(c.saturation));
        EXPECT_EQ((hsl >> 16) & 0xFF, std::uint32_t(c.hue));
        EXPECT_EQ(hsl >> 24, 0u);
    }
}

TEST(DibColour, HslToRgbAndHueToChannel)
{
    // Lightness low, saturation byte 1, hue byte 2.
    EXPECT_EQ(CDibImage::HslToRgb(0x0000F078), DibQuadOf(255, 0, 0));
    EXPECT_EQ(CDibImage::HslToRgb(0x0050F078), DibQuadOf(0, 255, 0));
    EXPECT_EQ(CDibImage::HslToRgb(0x00A00078), DibQuadOf(127, 127, 127));  // 120 x 255 / 240
    // Opposite packing: hue low, lightness byte 2.
    EXPECT_EQ(CDibImage::HslColorToRgb(0x0078F000), DibQuadOf(255, 0, 0));
    EXPECT_EQ(CDibImage::HslColorToRgb(0x007800A0), DibQuadOf(127, 127, 127));

    struct Case {
        int hue, channel;
    };
    // m1 = 0, m2 = 240.
    const Case cases[] = {{-10, 0}, {20, 120}, {100, 240}, {140, 120}, {160, 0}, {250, 60}};
    for (const Case& c : cases)
        EXPECT_EQ(CDibImage::HueToChannel(0, 240, c.hue), c.channel) << "hue " << c.hue;
}

// ---- whole image ----

TEST(DibWhole, ClearFillsRowsAndPaddingOnly)
{
    CDibImage image;
    ASSERT_NE(image.Create(3, 2, 8), nullptr);
    image.SetPaletteEntry(0, 1, 2, 3);
    image.Clear(0xAB);
    for (std::uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(image.GetBits()[i], 0xAB) << i;
    EXPECT_EQ(image.GetPaletteEntryQuad(0), DibQuadOf(1, 2, 3));
}

TEST(DibWhole, CopyDuplicatesHeaderPaletteAndPixels)
{
    CDibImage source;
    ASSERT_NE(source.Create(5, 3, 8), nullptr);
    source.FillGrayPalette();
    source.SetPaletteEntry(17, 9, 8, 7);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.SetPixelIndex(x, y, std::uint8_t(10 * y + x));

    CDibImage copy;
    ASSERT_NE(copy.Create(1, 1, 24), nullptr);
    copy.Copy(source);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_NE(copy.GetBlock(), source.GetBlock());
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(copy.GetHeight(), 3);
    EXPECT_EQ(copy.GetBitCount(), 8);
    EXPECT_EQ(copy.GetRowStride(), 8u);
    EXPECT_EQ(BlockBytes(copy), BlockBytes(source));

    copy.SetPixelIndex(4, 2, 99);
    EXPECT_EQ(source.GetPixelIndex(4, 2), 24) << "the copy owns its own block";

    copy.Copy(copy);
    EXPECT_EQ(copy.GetPixelIndex(4, 2), 99) << "copying onto itself keeps the image";

    copy.Copy(CDibImage{});
    EXPECT_FALSE(copy.IsValid()) << "an invalid source leaves the target invalid";
}

TEST(DibWhole, MovingHandsTheBlockOver)
{
    CDibImage source;
    const std::uint8_t* block = source.Create(3, 2, 8);
    ASSERT_NE(block, nullptr);
    source.SetPixelIndex(2, 1, 42);

    CDibImage target(std::move(source));
    EXPECT_FALSE(source.IsValid());
    EXPECT_EQ(source.GetSize(), 0u);
    EXPECT_EQ(target.GetBlock(), block);
    EXPECT_EQ(target.GetPixelIndex(2, 1), 42);

    CDibImage other;
    ASSERT_NE(other.Create(1, 1, 24), nullptr);
    other = std::move(target);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(other.GetBlock(), block);
    EXPECT_EQ(other.GetBitCount(), 8);
}

}  // namespace

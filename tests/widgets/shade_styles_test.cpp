// The shade generator: palettes, focus patterns, every style's base values worked out by
// hand, grain bands, clamping, round-bump caps, visiting orders, and the sizes at which
// a style would divide by zero.
#include "shade_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace {

// Colours chosen so that every channel of every ramp entry is distinguishable.
constexpr DibColor kHighlight = DibRgb(255, 255, 255);
constexpr DibColor kFace = DibRgb(100, 50, 0);
constexpr DibColor kShadow = DibRgb(20, 40, 60);

ShadeParams Params(int width, int height, std::uint32_t style, int grain = 0)
{
    ShadeParams p;
    p.width = width;
    p.height = height;
    p.margin = 4;
    p.highlight = kHighlight;
    p.face = kFace;
    p.shadow = kShadow;
    p.style = style;
    p.grain = std::uint8_t(grain);
    return p;
}

ShadeRandom Constant(int value)
{
    return [value] { return value; };
}

// Plays the given values, then zeros.
ShadeRandom Script(std::vector<int> values)
{
    return [values = std::deque<int>(values.begin(), values.end())]() mutable {
        if (values.empty())
            return 0;
        const int v = values.front();
        values.pop_front();
        return v;
    };
}

// Stored row r (0 = bottom row of the picture), column c.
int Stored(const CDibImage& image, int r, int c)
{
    return image.GetBits()[std::size_t(r) * image.GetRowStride() + std::size_t(c)];
}

std::vector<std::uint8_t> Palette(const CDibImage& image)
{
    const std::uint8_t* p = image.GetBlock() + 40;
    return {p, p + image.GetPaletteSize()};
}

// ---- palettes ----

TEST(ShadePalettes, RampTintAndHighlightAtEntries0_128_255)
{
    ShadeParams p = Params(20, 10, SHADE_NOISE);
    p.tintColor = DibRgb(200, 0, 100);
    p.tintPercent = 50;
    p.highlightPercent = 20;
    ShadeRandom random = Constant(0);
    const ShadeImages s = MakeShadeImages(p, random);

    struct Case {
        const char* image;
        const CDibImage* img;
        int entry;
        int red, green, blue;
    };
    // Ramp: entry 0 = shadow, entry 128 = (127 x face + highlight) / 128 (second formula),
    // entry 255 = highlight. Tint: (old x 50 + tint x 50) / 100. Hover: (old x 80 + 255 x 20) / 100.
    const Case cases[] = {
        {"focusH", &s.focusH, 0, 20, 40, 60},
        {"focusH", &s.focusH, 64, 60, 45, 30},
        {"focusH", &s.focusH, 127, 99, 49, 0},
        {"focusH", &s.focusH, 128, 101, 51, 1},
        {"focusH", &s.focusH, 255, 255, 255, 255},
        {"focusV", &s.focusV, 128, 101, 51, 1},
        {"normal", &s.normal, 0, 110, 20, 80},
        {"normal", &s.normal, 128, 150, 25, 50},
        {"normal", &s.normal, 255, 227, 127, 177},
        {"disabled", &s.disabled, 0, 110, 20, 80},
        {"disabled", &s.disabled, 255, 227, 127, 177},
        {"hover", &s.hover, 0, 139, 67, 115},
        {"hover", &s.hover, 128, 171, 71, 91},
        {"hover", &s.hover, 255, 232, 152, 192},
        {"pressed", &s.pressed, 0, 139, 67, 115},
        {"pressed", &s.pressed, 255, 232, 152, 192},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.img->GetPaletteEntryQuad(std::uint8_t(c.entry)),
                  DibQuadOf(std::uint8_t(c.red), std::uint8_t(c.green), std::uint8_t(c.blue)))
            << c.image << " entry " << c.entry;

    EXPECT_EQ(Palette(s.disabled), Palette(s.normal));
    EXPECT_EQ(Palette(s.pressed), Palette(s.hover));
    EXPECT_EQ(Palette(s.focusV), Palette(s.focusH));
}

TEST(ShadePalettes, PercentLimits)
{
    ShadeParams p = Params(20, 10, SHADE_DIAGONAL, 4);
    p.tintColor = DibRgb(10, 200, 30);
    p.tintPercent = 150;     // counts as 100
    p.highlightPercent = 0;  // hover and pressed stay equal to normal
    ShadeRandom random = DefaultShadeRandom(7);
    const ShadeImages s = MakeShadeImages(p, random);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(s.normal.GetPaletteEntryQuad(std::uint8_t(i)), DibQuadOf(10, 200, 30)) << i;
    for (const CDibImage* img : {&s.disabled, &s.hover, &s.pressed}) {
        EXPECT_EQ(Palette(*img), Palette(s.normal));
        EXPECT_EQ(0, std::memcmp(img->GetBits(), s.normal.GetBits(), s.normal.GetHeader().imageSize));
    }
    EXPECT_EQ(s.focusH.GetPaletteEntryQuad(0), DibQuadOf(20, 40, 60)) << "focus lines untinted";
}

// ---- focus lines ----

TEST(ShadeFocus, SizesAndPatterns)
{
    struct Case {
        int width, height, margin;
        int focusWidth, focusHeight;
    };
    const Case cases[] = {
        {75, 23, 4, 66, 15},  // 75 - 8 - 1, 23 - 8
        {75, 23, 40, 1, 1},   // below 1 becomes 1
        {0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " inset " << c.margin);
        ShadeParams p = Params(c.width, c.height, SHADE_NOISE);
        p.margin = c.margin;
        ShadeRandom random = Constant(0);
        const ShadeImages s = MakeShadeImages(p, random);
        ASSERT_EQ(s.focusH.GetWidth(), c.focusWidth);
        ASSERT_EQ(s.focusH.GetHeight(), 1);
        ASSERT_EQ(s.focusV.GetWidth(), 1);
        ASSERT_EQ(s.focusV.GetHeight(), c.focusHeight);
        for (int col = 0; col < c.focusWidth; ++col)
            EXPECT_EQ(Stored(s.focusH, 0, col), col % 2 ? 255 : 0) << "column " << col;
        for (int row = 0; row < c.focusHeight; ++row)
            EXPECT_EQ(Stored(s.focusV, row, 0), row % 2 ? 255 : 0) << "stored row " << row;
    }
}

// ---- every style at grain 0, with a source that gives no noise ----

struct PixelCase {
    const char* name;
    std::uint32_t style;
    int r, c;  // stored row (0 = bottom), column
    int value;
};

// 120 x 40 button, grain 0: lo = 0, hi = 255, cube(t) = ((t^3) / 128) / 128.
//   VBUMP/ROUNDBUMP rows: r 0 -> t -127 -> cube -125 -> 3; r 10 -> t -64 -> -16 -> 112;
//     r 20 -> t 0 -> 128; r 30 -> t 64 -> 144; r 39 -> t 121 -> cube 108 -> 236.
//   HBUMP columns: c 0 -> t 128 -> cube 128 -> 256 (wraps to 0); c 1 -> t 125 -> 119 -> 247;
//     c 60 -> 128; c 119 -> t -125 -> -119 -> 9.
const PixelCase kGrainZero[] = {
    {"noise_0", SHADE_NOISE, 17, 33, 128},
    {"noise_9", 9, 0, 0, 128},
    {"noise_max", 0xFFFFFFFF, 39, 119, 128},
    // lo + (127 r) / 40 + (127 (120 - c)) / 120
    {"diagonal_bottom_left", SHADE_DIAGONAL, 0, 0, 127},
    {"diagonal_top_left", SHADE_DIAGONAL, 39, 0, 250},
    {"diagonal_bottom_right", SHADE_DIAGONAL, 0, 119, 1},
    {"diagonal_middle", SHADE_DIAGONAL, 20, 60, 126},
    // (255 r) / 40
    {"vgradient_bottom", SHADE_VGRADIENT, 0, 50, 0},
    {"vgradient_middle", SHADE_VGRADIENT, 20, 3, 127},
    {"vgradient_top", SHADE_VGRADIENT, 39, 119, 248},
    // ((120 - c) 255) / 120
    {"hgradient_left", SHADE_HGRADIENT, 5, 0, 255},
    {"hgradient_middle", SHADE_HGRADIENT, 0, 60, 127},
    {"hgradient_right", SHADE_HGRADIENT, 39, 119, 2},
    {"vbump_bottom", SHADE_VBUMP, 0, 7, 3},
    {"vbump_low", SHADE_VBUMP, 10, 7, 112},
    {"vbump_middle", SHADE_VBUMP, 20, 7, 128},
    {"vbump_top", SHADE_VBUMP, 39, 7, 236},
    {"hbump_left_wraps", SHADE_HBUMP, 3, 0, 0},
    {"hbump_second", SHADE_HBUMP, 3, 1, 247},
    {"hbump_middle", SHADE_HBUMP, 3, 60, 128},
    {"hbump_right", SHADE_HBUMP, 3, 119, 9},
    // cube(a) + cube(b) + 128, held in 0..255
    {"crossbump_top_left", SHADE_CROSSBUMP, 39, 0, 255},  // 108 + 128 + 128 = 364
    {"crossbump_bottom_right", SHADE_CROSSBUMP, 0, 119, 0},  // -125 - 119 + 128
    {"crossbump_middle", SHADE_CROSSBUMP, 20, 60, 128},
    {"crossbump_inside", SHADE_CROSSBUMP, 10, 1, 231},  // -16 + 119 + 128
    // cap 16, q 400, edge = 44 + (dy^2 x 16) / 400; right cap lo + (120 - c) x 8,
    // left cap hi - c x 8.
    {"roundbump_mid_left_edge", SHADE_ROUNDBUMP, 20, 0, 255},
    {"roundbump_mid_left_cap_end", SHADE_ROUNDBUMP, 20, 15, 135},
    {"roundbump_mid_body", SHADE_ROUNDBUMP, 20, 16, 128},
    {"roundbump_mid_right_cap", SHADE_ROUNDBUMP, 20, 105, 120},
    {"roundbump_mid_right_edge", SHADE_ROUNDBUMP, 20, 119, 8},
    {"roundbump_bottom_no_cap", SHADE_ROUNDBUMP, 0, 0, 3},  // edge 60
    {"roundbump_top_left_cap", SHADE_ROUNDBUMP, 39, 1, 247},  // edge 58: c < 2
    {"roundbump_top_body", SHADE_ROUNDBUMP, 39, 2, 236},
    {"roundbump_upper_cap", SHADE_ROUNDBUMP, 30, 109, 88},  // edge 48: c > 108
    {"roundbump_upper_left_cap", SHADE_ROUNDBUMP, 30, 11, 167},
    {"roundbump_upper_body", SHADE_ROUNDBUMP, 30, 12, 144},
    // No strokes (len 0); k = (255 - 40) / 2 = 107: (107 r) / 40 + (107 (120 - c)) / 120.
    {"streaks_bottom_left", SHADE_STREAKS, 0, 0, 107},
    {"streaks_top_right", SHADE_STREAKS, 39, 119, 104},
};

TEST(ShadeStyles, GrainZeroBaseValues)
{
    for (const PixelCase& c : kGrainZero) {
        SCOPED_TRACE(c.name);
        ShadeRandom random = Constant(0);
        const ShadeImages s = MakeShadeImages(Params(120, 40, c.style), random);
        ASSERT_TRUE(s.normal.IsValid());
        EXPECT_EQ(Stored(s.normal, c.r, c.c), c.value);
        EXPECT_EQ(Stored(s.hover, c.r, c.c), c.value) << "the copies share the pixels";
    }
}

TEST(ShadeStyles, GrainZeroNoiseIsOneOnlyForTheTopRandomValue)
{
    ShadeRandom random = Constant(32767);
    const ShadeImages s = MakeShadeImages(Params(120, 40, SHADE_VGRADIENT), random);
    EXPECT_EQ(Stored(s.normal, 0, 0), 1);
    EXPECT_EQ(Stored(s.normal, 39, 0), 249);
}

TEST(ShadeStyles, NoiseStyleSpansTheGrain)
{
    struct Case {
        std::uint32_t style;
        int random, value;
    };
    // grain 10: n = 32767 / 20 = 1638; 32767 / 1638 = 20; value = draw / n + 128 - 10.
    const Case cases[] = {{SHADE_NOISE, 0, 118}, {SHADE_NOISE, 32767, 138}, {9, 0, 118},
                          {9, 32767, 138},       {SHADE_NOISE, 16380, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "style " << c.style << " random " << c.random);
        ShadeRandom random = Constant(c.random);
        const ShadeImages s = MakeShadeImages(Params(7, 5, c.style, 10), random);
        for (int r = 0; r < 5; ++r)
            for (int col = 0; col < 7; ++col)
                ASSERT_EQ(Stored(s.normal, r, col), c.value) << r << "," << col;
    }
}

TEST(ShadeStyles, DiagonalGrainEightStaysInsideTheByte)
{
    // grain 8: lo 8, hi 247, k = 119; n = 32767 / 16 = 2047, so the noise is -8 for a
    // draw of 0 and +8 for 32767. Top-left base 8 + (119 x 39) / 40 + 119 = 243;
    // bottom-right base 8 + 0 + 119 / 120 = 8.
    struct Case {
        int random, topLeft, bottomRight, low, high;
    };
    const Case cases[] = {{0, 235, 0, 0, 239}, {32767, 251, 16, 16, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.random);
        ShadeRandom random = Constant(c.random);
        const ShadeImages s = MakeShadeImages(Params(120, 40, SHADE_DIAGONAL, 8), random);
        EXPECT_EQ(Stored(s.normal, 39, 0), c.topLeft);
        EXPECT_EQ(Stored(s.normal, 0, 119), c.bottomRight);
        // A wrapped pixel would land far outside the shifted band.
        for (int r = 0; r < 40; ++r)
            for (int col = 0; col < 120; ++col) {
                const int v = Stored(s.normal, r, col);
                ASSERT_TRUE(v >= c.low && v <= c.high) << r << "," << col << " = " << v;
            }
    }
}

TEST(ShadeStyles, CrossBumpIsHeldInsideTheGrainBand)
{
    struct Case {
        const char* name;
        int grain, random;  // random chosen so that draw / n = grain: no noise
        int r, c, value;
    };
    // grain 40: lo 40, hi 215, amplitude 88, n = 409.
    // grain 200: lo 200 above hi 55: lo first, then hi, so every pixel ends at 55.
    const Case cases[] = {
        {"top_left_to_hi", 40, 16360, 39, 0, 215},      // (88 x 236) / 128 + 128 = 290
        {"bottom_right_to_lo", 40, 16360, 0, 119, 40},  // (88 x -244) / 128 + 128 = -39
        {"inside_unchanged", 40, 16360, 10, 1, 198},    // (88 x 103) / 128 + 128
        {"middle", 40, 16360, 20, 60, 128},
        {"crossed_band_a", 200, 16200, 20, 60, 55},
        {"crossed_band_b", 200, 16200, 0, 0, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadeRandom random = Constant(c.random);
        const ShadeImages s = MakeShadeImages(Params(120, 40, SHADE_CROSSBUMP, c.grain), random);
        EXPECT_EQ(Stored(s.normal, c.r, c.c), c.value);
        const int lo = c.grain, hi = 255 - c.grain;
        for (int r = 0; r < 40; ++r)
            for (int col = 0; col < 120; ++col) {
                const int v = Stored(s.normal, r, col);
                ASSERT_TRUE(lo <= hi ? (v >= lo && v <= hi) : v == hi) << r << "," << col;
            }
    }
}

TEST(ShadeStyles, RoundBumpCapWidths)
{
    struct Case {
        int width;
        int cap;        // left cap columns 0 .. cap - 1 at mid-height
        int rightFrom;  // right cap from here to width - 1
        int leftEnd, rightStart;  // cap values at the inner ends
    };
    // 40 high, mid row 20, edge = W / 2 - cap. Left cap value 255 - (c x 128) / cap,
    // right cap ((W - c) x 128) / cap.
    const Case cases[] = {
        {60, 10, 51, 140, 115},   // 60 / 6 = 10
        {120, 16, 105, 135, 120}, // 120 / 6 = 20, at most 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ShadeRandom random = Constant(0);
        const ShadeImages s = MakeShadeImages(Params(c.width, 40, SHADE_ROUNDBUMP), random);
        EXPECT_EQ(Stored(s.normal, 20, 0), 255);
        EXPECT_EQ(Stored(s.normal, 20, c.cap - 1), c.leftEnd);
        EXPECT_EQ(Stored(s.normal, 20, c.cap), 128);
        EXPECT_EQ(Stored(s.normal, 20, c.rightFrom - 1), 128);
        EXPECT_EQ(Stored(s.normal, 20, c.rightFrom), c.rightStart);
        EXPECT_EQ(Stored(s.normal, 20, c.width - 1), 128 / c.cap);
    }
}

TEST(ShadeStyles, StreaksDrawStrokesUnderTheRamp)
{
    // 120 x 40, one stroke from four scripted draws; the other 199 strokes and all noise
    // draw 0 (length 0). x0 = draw / 273, y0 = draw / 819, len = (draw / 819) / 2,
    // val = draw / 819. Strokes (x0 - i, y0 + i) while x0 - i > 0 and y0 + i < 40, and
    // (120 - x0 + i, y0 - i) while x0 + i < 120 and y0 - i > 0; points outside dropped.
    // Ramp k = 107: pixel += (107 r) / 40 + (107 (120 - c)) / 120 with r = 39 - y.
    struct Point {
        int x, y, value;
    };
    struct Case {
        const char* name;
        std::vector<int> draws;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"inside", {2730, 4095, 4914, 16380},  // x0 10, y0 5, len 3, val 20
         {{10, 5, 208},    // 20 + 90 + 98
          {9, 6, 206},     // 20 + 88 + 98
          {8, 7, 204},     // 20 + 85 + 99
          {11, 5, 187},    // no stroke: 90 + 97
          {110, 5, 118},   // 20 + 90 + 8
          {111, 4, 121},   // 20 + 93 + 8
          {112, 3, 123},   // 20 + 96 + 7
          {113, 2, 104}}}, // past the stroke: 98 + 6
        {"right_edge", {32760, 4095, 4914, 16380},  // x0 120: (120, 5) is outside
         // (117, 8) would be i = 3, past len: 82 + 2
         {{119, 6, 108}, {118, 7, 106}, {119, 5, 90}, {117, 8, 84}}},
        {"top_left", {546, 819, 6552, 32760},  // x0 2, y0 1, len 4, val 40
         {{2, 1, 246}, {1, 2, 244}, {0, 3, 203}, {118, 1, 142}, {119, 0, 104}}},
        {"bottom_edge", {2730, 32760, 4914, 16380},  // y0 40: (110, 40) is outside
         {{111, 39, 28}, {112, 38, 29}, {110, 39, 8}, {9, 39, 98}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadeRandom random = Script(c.draws);
        const ShadeImages s = MakeShadeImages(Params(120, 40, SHADE_STREAKS), random);
        for (const Point& p : c.points)
            EXPECT_EQ(s.normal.GetPixelIndex(p.x, p.y), p.value) << p.x << "," << p.y;
    }
}

TEST(ShadeStyles, VisitingOrder)
{
    // Draw i returns 170 i, so with grain 96 (n = 32767 / 192 = 170) the i-th pixel gets
    // noise i - 96. 4 x 3 button: lo 96, hi 159, k = 63.
    struct Case {
        const char* name;
        std::uint32_t style;
        int r, c, value;
    };
    const Case cases[] = {
        // row-major, base (63 r) / 3 + 96 = 96, 117, 138; draw r x 4 + c
        {"vgradient_0_1", SHADE_VGRADIENT, 0, 1, 1},
        {"vgradient_1_0", SHADE_VGRADIENT, 1, 0, 25},
        {"vgradient_2_3", SHADE_VGRADIENT, 2, 3, 53},
        // column-major, base ((4 - c) 63) / 4 + 96 = 159, 143, 127, 111; draw c x 3 + r
        {"hgradient_0_0", SHADE_HGRADIENT, 0, 0, 63},
        {"hgradient_2_0", SHADE_HGRADIENT, 2, 0, 65},
        {"hgradient_0_1", SHADE_HGRADIENT, 0, 1, 50},
        {"hgradient_2_3", SHADE_HGRADIENT, 2, 3, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int draw = 0;
        ShadeRandom random = [&draw] { return 170 * draw++; };
        const ShadeImages s = MakeShadeImages(Params(4, 3, c.style, 96), random);
        EXPECT_EQ(Stored(s.normal, c.r, c.c), c.value);
    }
}

TEST(ShadeStyles, RoundBumpDrawsTwoPassesRowMajor)
{
    // 12 x 4, grain 96, draw i gives noise i - 96 as above. Pass 1 (draws 0..47):
    // amplitude 128 - 192 = -64, rows r 0..3 -> t -127, -64, 0, 64 -> base 190, 136, 128, 120.
    // Pass 2 (draws 48..95): cap 2, q 4, edge 6 in row 0 and 4 in rows 1..3, so columns
    // 0, 1 take hi - c x 64 (159, 95) and column 11 takes lo + 64 (160) in rows 1..3.
    struct Case {
        int r, c, value;
    };
    const Case cases[] = {
        {1, 0, 123},   // cap 159 + (60 - 96)
        {1, 11, 135},  // cap 160 + (71 - 96)
        {3, 11, 159},  // cap 160 + (95 - 96)
        {1, 5, 26},    // 136 + (17 - 96) + (65 - 96)
        {0, 0, 46},    // row 0 has no caps: 190 - 96 - 48
        {3, 2, 52},    // 120 + (38 - 96) + (86 - 96)
    };
    int draw = 0;
    ShadeRandom random = [&draw] { return 170 * draw++; };
    const ShadeImages s = MakeShadeImages(Params(12, 4, SHADE_ROUNDBUMP, 96), random);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.c);
        EXPECT_EQ(Stored(s.normal, c.r, c.c), c.value);
    }
}

TEST(ShadeStyles, DrawsPerStyle)
{
    for (std::uint32_t style = 0; style <= 9; ++style) {
        SCOPED_TRACE(style);
        int draws = 0;
        ShadeRandom random = [&draws] { return draws++ % 32768; };
        MakeShadeImages(Params(75, 23, style, 8), random);
        const int pixels = 75 * 23;
        const int want = style == SHADE_ROUNDBUMP ? 2 * pixels
                         : style == SHADE_STREAKS ? 800 + pixels
                                                  : pixels;
        EXPECT_EQ(draws, want);
    }
}

TEST(ShadeStyles, TwoCallsDifferInGrainButNotInPalettes)
{
    ShadeParams p = Params(75, 23, SHADE_DIAGONAL, 20);
    p.tintColor = DibRgb(0, 0, 255);
    p.tintPercent = 30;
    p.highlightPercent = 40;
    ShadeRandom random = DefaultShadeRandom();
    const ShadeImages first = MakeShadeImages(p, random);
    const ShadeImages second = MakeShadeImages(p, random);
    for (auto member : {&ShadeImages::normal, &ShadeImages::hover, &ShadeImages::pressed,
                        &ShadeImages::disabled, &ShadeImages::focusH, &ShadeImages::focusV})
        EXPECT_EQ(Palette(first.*member), Palette(second.*member));
    EXPECT_NE(0, std::memcmp(first.normal.GetBits(), second.normal.GetBits(),
                             first.normal.GetHeader().imageSize));
}

// ---- sizes a style cannot divide by, and images that cannot be made ----

TEST(ShadeStyles, DegenerateSizesDoNotCrash)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{0, 0}, {0, 23}, {75, 0}, {75, 1}, {1, 1}, {5, 2}, {40000, 1}, {1, 40000}};
    for (const Size& size : sizes)
        for (std::uint32_t style = 0; style <= 8; ++style) {
            SCOPED_TRACE(::testing::Message()
                         << size.width << "x" << size.height << " style " << style);
            ShadeRandom random = DefaultShadeRandom();
            const ShadeImages s = MakeShadeImages(Params(size.width, size.height, style, 8), random);
            ASSERT_TRUE(s.normal.IsValid());
            EXPECT_EQ(s.normal.GetWidth(), size.width);
            EXPECT_EQ(s.normal.GetHeight(), size.height);
            EXPECT_TRUE(s.pressed.IsValid());
            EXPECT_TRUE(s.focusH.IsValid());
            EXPECT_TRUE(s.focusV.IsValid());
        }

    // The styles that would divide by zero leave their pixels at index 0.
    struct Skipped {
        std::uint32_t style;
        int width, height;
    };
    for (const Skipped& c : {Skipped{SHADE_ROUNDBUMP, 75, 1}, Skipped{SHADE_STREAKS, 40000, 1},
                             Skipped{SHADE_STREAKS, 1, 40000}}) {
        ShadeRandom random = Constant(16000);
        const ShadeImages s = MakeShadeImages(Params(c.width, c.height, c.style, 8), random);
        const std::uint8_t* bits = s.normal.GetBits();
        EXPECT_TRUE(std::all_of(bits, bits + s.normal.GetHeader().imageSize,
                                [](std::uint8_t b) { return b == 0; }))
            << "style " << c.style;
    }
}

TEST(ShadeStyles, ImageThatCannotBeMadeIsSkipped)
{
    ShadeRandom random = DefaultShadeRandom();
    const ShadeImages s = MakeShadeImages(Params(-5, 10, SHADE_DIAGONAL), random);
    EXPECT_FALSE(s.normal.IsValid());
    EXPECT_FALSE(s.disabled.IsValid());
    EXPECT_FALSE(s.hover.IsValid());
    EXPECT_FALSE(s.pressed.IsValid());
    EXPECT_EQ(s.focusH.GetWidth(), 1);
    EXPECT_EQ(s.focusV.GetHeight(), 2);
}

}  // namespace

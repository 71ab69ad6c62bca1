#include "shade_styles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Pixel arithmetic is done in plain ints and stored as its low 8 bits: values outside
// 0..255 wrap, they are never clamped. Terms that can grow with the image size (a side
// times 255, dy squared times the cap) are worked out in 64 bits first.
//
// Each style first writes its base values and then adds one noise value per pixel in its
// visiting order. Because bytes wrap, "base, then + noise" stored as bytes is the same as
// "base + noise" stored at once; the split keeps the draws in a tight loop of their own.
using i64 = std::int64_t;

std::uint8_t Low8(i64 v) { return std::uint8_t(v); }

int Cube(int t) { return ((t * t * t) / 128) / 128; }

// Truncated division of a draw by a fixed divisor. For draws 0..32767 a multiply by the
// rounded-up reciprocal gives exactly the quotient (the rounding error times the draw
// stays below 2^32), without a division per draw.
struct Divider {
    explicit Divider(int divisor)
        : divisor(divisor),
          reciprocal(((std::uint64_t(1) << 32) + std::uint32_t(divisor) - 1) / std::uint32_t(divisor))
    {
    }
    int operator()(int draw) const
    {
        if (std::uint32_t(draw) > 32767u)
            return draw / divisor;
        return int((std::uint64_t(std::uint32_t(draw)) * reciprocal) >> 32);
    }
    int divisor;
    std::uint64_t reciprocal;
};

struct Surface {
    std::uint8_t* bits;
    std::size_t stride;
    int width;
    int height;
    std::uint8_t* Row(int r) const { return bits + std::size_t(r) * stride; }  // r = 0: bottom
};

enum class Order { RowMajor, ColumnMajor };

// Adds random() / n - offset to every pixel, one draw per pixel in the given order;
// n = 32767 / (2 x grain), 2 x grain taken as 1 for grain 0. The offset is the grain for
// every style but SHADE_STREAKS, whose noise is not centred. extra(r, c) is added with
// the noise (SHADE_STREAKS lays its ramp over the strokes this way).
template <typename Extra>
void AddNoise(const Surface& s, ShadeRandom& random, int grain, int offset, Order order, Extra extra)
{
    const Divider divide(32767 / (grain ? 2 * grain : 1));
    if (order == Order::RowMajor) {
        for (int r = 0; r < s.height; ++r) {
            std::uint8_t* row = s.Row(r);
            for (int c = 0; c < s.width; ++c)
                row[c] = Low8(row[c] + extra(r, c) + divide(random()) - offset);
        }
    } else {
        for (int c = 0; c < s.width; ++c) {
            std::uint8_t* p = s.bits + c;
            for (int r = 0; r < s.height; ++r, p += s.stride)
                *p = Low8(*p + extra(r, c) + divide(random()) - offset);
        }
    }
}

void AddNoise(const Surface& s, ShadeRandom& random, int grain, Order order)
{
    AddNoise(s, random, grain, grain, order, [](int, int) { return 0; });
}

// (k x v) / d, truncated toward zero.
int Ramp(int k, i64 v, i64 d) { return int((k * v) / d); }

// The cubic profile: t runs -127 .. 128 over the side; flat around t = 0.
int BumpT(i64 v, i64 side) { return int((v * 255) / side) - 127; }
int Bump(int amplitude, int t) { return (amplitude * Cube(t)) / 128 + 128; }

// Terms that depend on one coordinate only (a column or a row), worked out once per call.
template <typename Term>
std::vector<int> Terms(int count, Term term)
{
    std::vector<int> out(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = term(i);
    return out;
}

// Every row the same: base(c).
void FillColumns(const Surface& s, const std::vector<int>& base)
{
    if (s.height <= 0)
        return;
    for (int c = 0; c < s.width; ++c)
        s.bits[c] = Low8(base[std::size_t(c)]);
    for (int r = 1; r < s.height; ++r)
        std::memcpy(s.Row(r), s.bits, std::size_t(s.width));
}

// Every pixel of row r the same: base(r).
template <typename Term>
void FillRows(const Surface& s, Term base)
{
    for (int r = 0; r < s.height; ++r)
        std::memset(s.Row(r), Low8(base(r)), std::size_t(s.width));
}

// Base value row term(r) + column term(c).
void FillSum(const Surface& s, const std::vector<int>& cols, auto rowTerm)
{
    for (int r = 0; r < s.height; ++r) {
        std::uint8_t* row = s.Row(r);
        const int t = rowTerm(r);
        for (int c = 0; c < s.width; ++c)
            row[c] = Low8(t + cols[std::size_t(c)]);
    }
}

void ShadeNoise(const Surface& s, ShadeRandom& random, int grain)
{
    FillRows(s, [](int) { return 128; });
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeDiagonal(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    const int k = (hi - lo) / 2;
    const int W = s.width, H = s.height;
    FillSum(s, Terms(W, [&](int c) { return Ramp(k, W - c, W); }),
            [&](int r) { return lo + Ramp(k, r, H); });
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeVGradient(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    FillRows(s, [&](int r) { return Ramp(hi - lo, r, s.height) + lo; });
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeHGradient(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    const int W = s.width;
    FillColumns(s, Terms(W, [&](int c) { return Ramp(hi - lo, W - c, W) + lo; }));
    AddNoise(s, random, grain, Order::ColumnMajor);
}

void ShadeVBump(const Surface& s, ShadeRandom& random, int grain)
{
    FillRows(s, [&](int r) { return Bump(128 - grain, BumpT(r, s.height)); });
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeHBump(const Surface& s, ShadeRandom& random, int grain)
{
    const int W = s.width;
    FillColumns(s, Terms(W, [&](int c) { return Bump(128 - grain, BumpT(W - c, W)); }));
    AddNoise(s, random, grain, Order::ColumnMajor);
}

void ShadeCrossBump(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    const int W = s.width, H = s.height;
    const int amplitude = 128 - grain;
    if (W <= 0 || H <= 0)
        return;
    // The base depends on cube(a) + cube(b) alone, a sum in -250 .. 256: look it up in a
    // table of the sums that occur instead of working it out per pixel.
    const auto cols = Terms(W, [&](int c) { return Cube(BumpT(W - c, W)); });
    const auto rows = Terms(H, [&](int r) { return Cube(BumpT(r, H)); });
    const auto [colMin, colMax] = std::minmax_element(cols.begin(), cols.end());
    const auto [rowMin, rowMax] = std::minmax_element(rows.begin(), rows.end());
    const int sumMin = *colMin + *rowMin;
    std::vector<std::uint8_t> table(std::size_t(*colMax + *rowMax - sumMin + 1));
    for (std::size_t i = 0; i < table.size(); ++i) {
        int v = (amplitude * (sumMin + int(i))) / 128 + 128;
        // Low bound first, so that a band with lo above hi ends at hi.
        if (v < lo)
            v = lo;
        if (v > hi)
            v = hi;
        table[i] = Low8(v);
    }
    const int* cb = cols.data();
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const std::uint8_t* t = table.data() + (rows[std::size_t(r)] - sumMin);
        for (int c = 0; c < W; ++c)
            row[c] = t[cb[c]];
    }
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeRoundBump(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    const int W = s.width, H = s.height;
    const i64 q = (i64(H) * H) / 4;
    if (q == 0)
        return;  // fewer than two rows: the cap shape divides by q

    // Pass 1: the vertical profile, twice as steep as SHADE_VBUMP's.
    FillRows(s, [&](int r) { return Bump(128 - 2 * grain, BumpT(r, H)); });
    AddNoise(s, random, grain, Order::RowMajor);

    // Pass 2: caps at both ends, widest (cap pixels) at mid-height, then a second grain
    // over every pixel. With W below 6 the cap is 0 and no pixel lies in a cap.
    const int cap = std::min(W / 6, 16);
    if (cap > 0) {
        const auto rightCap = Terms(W, [&](int c) { return lo + Low8((i64(W - c) * 128) / cap); });
        const auto leftCap = Terms(W, [&](int c) { return hi - Low8((i64(c) * 128) / cap); });
        for (int r = 0; r < H; ++r) {
            std::uint8_t* row = s.Row(r);
            const i64 dy = r - H / 2;
            const i64 edge = W / 2 - cap + (dy * dy * cap) / q;
            // With dx = c - W / 2: the right cap holds dx > edge, the left one dx + edge < 0.
            const i64 rightFrom = std::max<i64>(W / 2 + edge + 1, 0);
            const i64 leftTo = std::min<i64>(W / 2 - edge, W);
            for (i64 c = rightFrom; c < W; ++c)
                row[c] = Low8(rightCap[std::size_t(c)]);
            for (i64 c = 0; c < leftTo; ++c)
                row[c] = Low8(leftCap[std::size_t(c)]);
        }
    }
    AddNoise(s, random, grain, Order::RowMajor);
}

void ShadeStreaks(const Surface& s, ShadeRandom& random, int grain, int lo, int hi)
{
    const int W = s.width, H = s.height;
    if (W <= 0 || H <= 0 || W > 32767 || H > 32767)
        return;  // the stroke positions divide by 32767 / W and 32767 / H

    // The strokes go onto index 0: the image is still as Create left it, all zero bytes.
    const Divider byWidth(32767 / W), byHeight(32767 / H), bySide(32767 / std::min(W, H)),
        byValue(32767 / 40);
    const std::ptrdiff_t step = std::ptrdiff_t(s.stride) + 1;
    for (int stroke = 0; stroke < 200; ++stroke) {
        // Four draws per stroke, in this order.
        const int x0 = byWidth(random());
        const int y0 = byHeight(random());
        const int len = bySide(random()) / 2;
        const auto val = std::uint8_t(byValue(random()));
        // Two strokes of len points, y counting from the top row:
        //   (x0 - i, y0 + i) where x0 - i > 0 and y0 + i < H,
        //   (W - x0 + i, y0 - i) where x0 + i < W and y0 - i > 0,
        // and, as SetPixelIndex does, only points inside the image. The conditions are
        // turned into a range of i for each stroke, so the loops carry no tests.
        const int aFrom = std::max(0, x0 - W + 1);
        const int aTo = std::min({len, x0, H - y0});
        if (aFrom < aTo) {
            std::uint8_t* p = s.Row(H - 1 - (y0 + aFrom)) + (x0 - aFrom);
            for (int i = aFrom; i < aTo; ++i, p -= step)
                *p = val;
        }
        const int bFrom = std::max({0, x0 - W, y0 - H + 1});
        const int bTo = std::min({len, W - x0, y0, x0});
        if (bFrom < bTo) {
            std::uint8_t* p = s.Row(H - 1 - (y0 - bFrom)) + (W - x0 + bFrom);
            for (int i = bFrom; i < bTo; ++i, p += step)
                *p = val;
        }
    }

    // A diagonal ramp added over the strokes, and noise that is not centred on zero.
    const int k = (hi - lo - 40) / 2;
    const auto cols = Terms(W, [&](int c) { return Ramp(k, W - c, W); });
    const auto rows = Terms(H, [&](int r) { return Ramp(k, r, H); });
    const int* colTerm = cols.data();
    const int* rowTerm = rows.data();
    AddNoise(s, random, grain, 0, Order::RowMajor,
             [=](int r, int c) { return rowTerm[r] + colTerm[c]; });
}

void FillBackground(CDibImage& image, const ShadeParams& p, ShadeRandom& random)
{
    const Surface s{image.GetBits(), image.GetRowStride(), image.GetWidth(), image.GetHeight()};
    const int grain = p.grain;
    const int lo = grain, hi = 255 - grain;
    switch (p.style) {
    case SHADE_DIAGONAL:
        ShadeDiagonal(s, random, grain, lo, hi);
        break;
    case SHADE_VGRADIENT:
        ShadeVGradient(s, random, grain, lo, hi);
        break;
    case SHADE_HGRADIENT:
        ShadeHGradient(s, random, grain, lo, hi);
        break;
    case SHADE_VBUMP:
        ShadeVBump(s, random, grain);
        break;
    case SHADE_HBUMP:
        ShadeHBump(s, random, grain);
        break;
    case SHADE_CROSSBUMP:
        ShadeCrossBump(s, random, grain, lo, hi);
        break;
    case SHADE_ROUNDBUMP:
        ShadeRoundBump(s, random, grain, lo, hi);
        break;
    case SHADE_STREAKS:
        ShadeStreaks(s, random, grain, lo, hi);
        break;
    default:
        ShadeNoise(s, random, grain);
        break;
    }
}

}  // namespace

ShadeRandom DefaultShadeRandom(std::uint32_t seed)
{
    return [state = seed]() mutable {
        state = state * 1103515245u + 12345u;
        return int((state / 65536u) % 32768u);
    };
}

namespace {

// The 256 palette entries of the shade ramp, blue, green, red, 0 each.
using RampBytes = std::array<std::uint8_t, 1024>;

RampBytes ShadeRamp(DibColor highlight, DibColor face, DibColor shadow)
{
    // Per byte lane of four entries: blue, green, red, reserved (0 in every colour).
    std::uint16_t sv[16], fv[16], hv[16];
    for (int j = 0; j < 16; j += 4) {
        for (int ch = 0; ch < 3; ++ch) {
            // Entry byte ch holds colour-value byte 2 - ch (blue first).
            sv[j + ch] = std::uint16_t((shadow >> (8 * (2 - ch))) & 0xFF);
            fv[j + ch] = std::uint16_t((face >> (8 * (2 - ch))) & 0xFF);
            hv[j + ch] = std::uint16_t((highlight >> (8 * (2 - ch))) & 0xFF);
        }
        sv[j + 3] = fv[j + 3] = hv[j + 3] = 0;
    }
    // Entries 0..128 run from shadow to face, then 128..255 from face to highlight; the
    // second formula overwrites entry 128, so the face colour itself is no entry and the
    // first formula is only needed for 0..127. The sums stay below 2^16 (255 x 128).
    // Blocks of four entries with a fixed trip count, which compilers turn into vector code.
    RampBytes out{};
    for (unsigned e = 0; e < 128; e += 4)
        for (unsigned j = 0; j < 16; ++j) {
            const unsigned i = e + j / 4;
            out[4 * e + j] = std::uint8_t(std::uint16_t(sv[j] * (128 - i) + fv[j] * i) >> 7);
        }
    for (unsigned e = 128; e < 256; e += 4)
        for (unsigned j = 0; j < 16; ++j) {
            const unsigned k = e + j / 4 - 127;  // 1 .. 128
            out[4 * e + j] = std::uint8_t(std::uint16_t(fv[j] * (128 - k) + hv[j] * k) >> 7);
        }
    return out;
}

void PutRamp(CDibImage& image, const RampBytes& ramp)
{
    if (image.GetNumColors() == 256)
        std::memcpy(image.GetPaletteBits(), ramp.data(), ramp.size());
}

}  // namespace

ShadeImages MakeShadeImages(const ShadeParams& p, ShadeRandom& random)
{
    ShadeImages out;
    const int W = p.width, H = p.height;
    out.focusH.Create(std::max(W - 2 * p.margin - 1, 1), 1, 8);
    out.focusV.Create(1, std::max(H - 2 * p.margin, 1), 8);
    out.normal.Create(W, H, 8);

    const RampBytes ramp = ShadeRamp(p.highlight, p.face, p.shadow);
    for (CDibImage* image : {&out.normal, &out.focusH, &out.focusV})
        PutRamp(*image, ramp);
    out.normal.MixPalette(p.tintColor, p.tintPercent);

    if (out.focusH.IsValid()) {
        std::uint8_t* row = out.focusH.GetBits();
        for (int c = 0; c < out.focusH.GetWidth(); ++c)
            row[c] = std::uint8_t(255 * (c % 2));
    }
    if (out.focusV.IsValid()) {
        std::uint8_t* bits = out.focusV.GetBits();
        for (int r = 0; r < out.focusV.GetHeight(); ++r)
            bits[std::size_t(r) * out.focusV.GetRowStride()] = std::uint8_t(255 * (r % 2));
    }

    if (out.normal.IsValid())
        FillBackground(out.normal, p, random);

    out.disabled.Copy(out.normal);
    out.hover.Copy(out.normal);
    out.hover.MixPalette(p.highlight, p.highlightPercent);
    out.pressed.Copy(out.hover);
    return out;
}

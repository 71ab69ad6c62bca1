#include "shade_styles.h"

#include <algorithm>
#include <vector>

namespace {

// Pixel arithmetic is done in plain ints and stored as its low 8 bits: values outside
// 0..255 wrap, they are never clamped. Terms that can grow with the image size (a side
// times 255, dy squared times the cap) are worked out in 64 bits first.
using i64 = std::int64_t;

std::uint8_t Low8(int v) { return std::uint8_t(v); }

int Cube(int t) { return ((t * t * t) / 128) / 128; }

// One pixel's noise: random() / n - grain with n = 32767 / (2 x grain), 2 x grain taken
// as 1 for grain 0.
struct Noise {
    Noise(ShadeRandom& random, int grain)
        : random(random), grain(grain), divisor(32767 / (grain ? 2 * grain : 1))
    {
    }
    int Value() { return Raw() - grain; }  // -grain .. +grain for grains up to 96
    int Raw() { return random() / divisor; }
    ShadeRandom& random;
    int grain;
    int divisor;
};

struct Surface {
    std::uint8_t* bits;
    std::size_t stride;
    int width;
    int height;
    std::uint8_t* Row(int r) const { return bits + std::size_t(r) * stride; }  // r = 0: bottom
};

// The base value of a ramp term: (k x v) / d, truncated toward zero.
int Ramp(int k, i64 v, i64 d) { return int((k * v) / d); }

// Column terms that every row repeats, worked out once per call.
std::vector<int> ColumnTerms(int width, auto term)
{
    std::vector<int> out(std::size_t(std::max(width, 0)));
    for (int c = 0; c < width; ++c)
        out[std::size_t(c)] = term(c);
    return out;
}

void ShadeNoise(const Surface& s, Noise& noise)
{
    for (int r = 0; r < s.height; ++r) {
        std::uint8_t* row = s.Row(r);
        for (int c = 0; c < s.width; ++c)
            row[c] = Low8(128 + noise.Value());
    }
}

void ShadeDiagonal(const Surface& s, Noise& noise, int lo, int hi)
{
    const int k = (hi - lo) / 2;
    const int W = s.width, H = s.height;
    const auto cols = ColumnTerms(W, [&](int c) { return Ramp(k, W - c, W); });
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const int rowBase = lo + Ramp(k, r, H);
        for (int c = 0; c < W; ++c)
            row[c] = Low8(rowBase + cols[std::size_t(c)] + noise.Value());
    }
}

void ShadeVGradient(const Surface& s, Noise& noise, int lo, int hi)
{
    const int k = hi - lo;
    for (int r = 0; r < s.height; ++r) {
        std::uint8_t* row = s.Row(r);
        const int base = Ramp(k, r, s.height) + lo;
        for (int c = 0; c < s.width; ++c)
            row[c] = Low8(base + noise.Value());
    }
}

// Column-major: c outer, r inner.
void ShadeHGradient(const Surface& s, Noise& noise, int lo, int hi)
{
    const int k = hi - lo;
    const int W = s.width;
    for (int c = 0; c < W; ++c) {
        const int base = Ramp(k, W - c, W) + lo;
        std::uint8_t* p = s.bits + c;
        for (int r = 0; r < s.height; ++r, p += s.stride)
            *p = Low8(base + noise.Value());
    }
}

// The cubic profile: t runs -127 .. 128 over the side; flat around t = 0.
int BumpT(i64 v, i64 side) { return int((v * 255) / side) - 127; }
int Bump(int amplitude, int t) { return (amplitude * Cube(t)) / 128 + 128; }

void ShadeVBump(const Surface& s, Noise& noise, int grain)
{
    for (int r = 0; r < s.height; ++r) {
        std::uint8_t* row = s.Row(r);
        const int base = Bump(128 - grain, BumpT(r, s.height));
        for (int c = 0; c < s.width; ++c)
            row[c] = Low8(base + noise.Value());
    }
}

void ShadeHBump(const Surface& s, Noise& noise, int grain)
{
    const int W = s.width;
    for (int c = 0; c < W; ++c) {
        const int base = Bump(128 - grain, BumpT(W - c, W));
        std::uint8_t* p = s.bits + c;
        for (int r = 0; r < s.height; ++r, p += s.stride)
            *p = Low8(base + noise.Value());
    }
}

void ShadeCrossBump(const Surface& s, Noise& noise, int lo, int hi, int grain)
{
    const int W = s.width, H = s.height;
    const int amplitude = 128 - grain;
    const auto cols = ColumnTerms(W, [&](int c) { return Cube(BumpT(W - c, W)); });
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const int a = Cube(BumpT(r, H));
        for (int c = 0; c < W; ++c) {
            int v = (amplitude * (a + cols[std::size_t(c)])) / 128 + 128;
            // Low bound first, so that a band with lo above hi ends at hi.
            if (v < lo)
                v = lo;
            if (v > hi)
                v = hi;
            row[c] = Low8(v + noise.Value());
        }
    }
}

void ShadeRoundBump(const Surface& s, Noise& noise, int lo, int hi, int grain)
{
    const int W = s.width, H = s.height;
    const i64 q = (i64(H) * H) / 4;
    if (q == 0)
        return;  // fewer than two rows: the cap shape divides by q

    // Pass 1: the vertical profile, twice as steep as SHADE_VBUMP's.
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const int base = Bump(128 - 2 * grain, BumpT(r, H));
        for (int c = 0; c < W; ++c)
            row[c] = Low8(base + noise.Value());
    }

    // Pass 2: caps at both ends, widest (cap pixels) at mid-height, then a second grain
    // over every pixel. With W below 6 the cap is 0 and no pixel lies in a cap.
    const int cap = std::min(W / 6, 16);
    std::vector<int> rightCap, leftCap;
    if (cap > 0) {
        rightCap = ColumnTerms(W, [&](int c) { return lo + Low8(int((i64(W - c) * 128) / cap)); });
        leftCap = ColumnTerms(W, [&](int c) { return hi - Low8(int((i64(c) * 128) / cap)); });
    }
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const i64 dy = r - H / 2;
        const i64 edge = W / 2 - cap + (dy * dy * cap) / q;
        // dx = c - W / 2; the right cap holds dx > edge, the left one dx + edge < 0.
        const i64 rightFrom = W / 2 + edge + 1;
        const i64 leftTo = W / 2 - edge;  // exclusive
        for (int c = 0; c < W; ++c) {
            int v = row[c];
            if (cap > 0) {
                if (c >= rightFrom)
                    v = rightCap[std::size_t(c)];
                else if (c < leftTo)
                    v = leftCap[std::size_t(c)];
            }
            row[c] = Low8(v + noise.Value());
        }
    }
}

void ShadeStreaks(CDibImage& image, const Surface& s, Noise& noise, int lo, int hi)
{
    const int W = s.width, H = s.height;
    if (W <= 0 || H <= 0 || W > 32767 || H > 32767)
        return;  // the stroke positions divide by 32767 / W and 32767 / H

    image.Clear(0);
    ShadeRandom& random = noise.random;
    const int m = std::min(W, H);
    for (int stroke = 0; stroke < 200; ++stroke) {
        // Four draws per stroke, in this order.
        const int x0 = random() / (32767 / W);
        const int y0 = random() / (32767 / H);
        const int len = (random() / (32767 / m)) / 2;
        const auto val = std::uint8_t(random() / (32767 / 40));
        // y counts from the top row here; points outside the image are dropped.
        for (int i = 0; i < len; ++i) {
            if (x0 - i > 0 && y0 + i < H)
                image.SetPixelIndex(x0 - i, y0 + i, val);
            if (x0 + i < W && y0 - i > 0)
                image.SetPixelIndex(W - x0 + i, y0 - i, val);
        }
    }

    // A diagonal ramp over the strokes; this style's noise is not centred on zero.
    const int k = (hi - lo - 40) / 2;
    const auto cols = ColumnTerms(W, [&](int c) { return Ramp(k, W - c, W); });
    for (int r = 0; r < H; ++r) {
        std::uint8_t* row = s.Row(r);
        const int rowTerm = Ramp(k, r, H);
        for (int c = 0; c < W; ++c)
            row[c] = Low8(row[c] + rowTerm + cols[std::size_t(c)] + noise.Raw());
    }
}

void FillBackground(CDibImage& image, const ShadeParams& p, ShadeRandom& random)
{
    const Surface s{image.GetBits(), image.GetRowStride(), image.GetWidth(), image.GetHeight()};
    const int grain = p.grain;
    const int lo = grain, hi = 255 - grain;
    Noise noise(random, grain);
    switch (p.style) {
    case SHADE_DIAGONAL:
        ShadeDiagonal(s, noise, lo, hi);
        break;
    case SHADE_VGRADIENT:
        ShadeVGradient(s, noise, lo, hi);
        break;
    case SHADE_HGRADIENT:
        ShadeHGradient(s, noise, lo, hi);
        break;
    case SHADE_VBUMP:
        ShadeVBump(s, noise, grain);
        break;
    case SHADE_HBUMP:
        ShadeHBump(s, noise, grain);
        break;
    case SHADE_CROSSBUMP:
        ShadeCrossBump(s, noise, lo, hi, grain);
        break;
    case SHADE_ROUNDBUMP:
        ShadeRoundBump(s, noise, lo, hi, grain);
        break;
    case SHADE_STREAKS:
        ShadeStreaks(image, s, noise, lo, hi);
        break;
    default:
        ShadeNoise(s, noise);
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

void WriteShadeRamp(CDibImage& image, DibColor highlight, DibColor face, DibColor shadow)
{
    auto channel = [](DibColor c, int shift) { return unsigned((c >> shift) & 0xFF); };
    // Entries 0..128 run from shadow to face, then 128..255 from face to highlight; the
    // second formula overwrites entry 128, so the face colour itself is no entry.
    for (unsigned i = 0; i <= 128; ++i) {
        unsigned rgb[3];
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] = (channel(shadow, 8 * ch) * (128 - i) + channel(face, 8 * ch) * i) / 128;
        image.SetPaletteEntry(std::uint8_t(i), std::uint8_t(rgb[0]), std::uint8_t(rgb[1]),
                              std::uint8_t(rgb[2]));
    }
    for (unsigned j = 1; j <= 128; ++j) {
        unsigned rgb[3];
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] = (channel(face, 8 * ch) * (128 - j) + channel(highlight, 8 * ch) * j) / 128;
        image.SetPaletteEntry(std::uint8_t(j + 127), std::uint8_t(rgb[0]), std::uint8_t(rgb[1]),
                              std::uint8_t(rgb[2]));
    }
}

ShadeImages MakeShadeImages(const ShadeParams& p, ShadeRandom& random)
{
    ShadeImages out;
    const int W = p.width, H = p.height;
    out.focusH.Create(std::max(W - 2 * p.margin - 1, 1), 1, 8);
    out.focusV.Create(1, std::max(H - 2 * p.margin, 1), 8);
    out.normal.Create(W, H, 8);

    for (CDibImage* image : {&out.normal, &out.focusH, &out.focusV})
        WriteShadeRamp(*image, p.highlight, p.face, p.shadow);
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

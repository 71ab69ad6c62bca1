#include "dib_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The header as it is stored in the block and in a file: little-endian, no gaps.
void StoreHeader(std::uint8_t* p, const DibInfoHeader& h)
{
    PutU32(p + 0, h.size);
    PutU32(p + 4, std::uint32_t(h.width));
    PutU32(p + 8, std::uint32_t(h.height));
    PutU16(p + 12, h.planes);
    PutU16(p + 14, h.bitCount);
    PutU32(p + 16, h.compression);
    PutU32(p + 20, h.imageSize);
    PutU32(p + 24, std::uint32_t(h.xPelsPerMeter));
    PutU32(p + 28, std::uint32_t(h.yPelsPerMeter));
    PutU32(p + 32, h.colorsUsed);
    PutU32(p + 36, h.colorsImportant);
}

std::uint16_t RoundBitCount(std::uint16_t bitCount)
{
    if (bitCount <= 1)
        return 1;
    if (bitCount <= 4)
        return 4;
    if (bitCount <= 8)
        return 8;
    return 24;
}

int Square(int v) { return v * v; }

}  // namespace

CDibImage::~CDibImage() { Release(); }

CDibImage::CDibImage(CDibImage&& other) noexcept
    : m_pBlock(other.m_pBlock), m_header(other.m_header), m_rowStride(other.m_rowStride),
      m_numColors(other.m_numColors)
{
    other.m_pBlock = nullptr;
    other.Release();
}

CDibImage& CDibImage::operator=(CDibImage&& other) noexcept
{
    if (this != &other) {
        Release();
        m_pBlock = other.m_pBlock;
        m_header = other.m_header;
        m_rowStride = other.m_rowStride;
        m_numColors = other.m_numColors;
        other.m_pBlock = nullptr;
        other.Release();
    }
    return *this;
}

void CDibImage::Release()
{
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_header = DibInfoHeader{};
    m_rowStride = 0;
    m_numColors = 0;
}

std::uint8_t* CDibImage::Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount)
{
    return Allocate(width, height, bitCount, true);
}

std::uint8_t* CDibImage::Allocate(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                                  bool zeroed)
{
    Release();
    if (width < 0 || height < 0)
        return nullptr;

    const std::uint16_t bits = RoundBitCount(bitCount);
    const std::uint16_t numColors = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // Each row is padded to whole 32-bit words. Sizes are worked out in 64 bits so that a
    // block that would not fit the 32-bit fields of the header is refused, not wrapped.
    const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
    const std::uint64_t imageSize = stride * std::uint64_t(height);
    const std::uint64_t blockSize = kInfoHeaderSize + 4ull * numColors + imageSize;
    if (blockSize > std::numeric_limits<std::uint32_t>::max())
        return nullptr;

    auto* block = zeroed ? new (std::nothrow) std::uint8_t[std::size_t(blockSize)]()
                         : new (std::nothrow) std::uint8_t[std::size_t(blockSize)];
    if (!block)
        return nullptr;

    m_pBlock = block;
    m_rowStride = std::uint32_t(stride);
    m_numColors = numColors;
    m_header.size = kInfoHeaderSize;
    m_header.width = width;
    m_header.height = height;
    m_header.planes = 1;
    m_header.bitCount = bits;
    m_header.compression = 0;
    m_header.imageSize = std::uint32_t(imageSize);
    StoreHeader(m_pBlock, m_header);
    return m_pBlock;
}

bool CDibImage::HasInfoHeader() const
{
    return m_pBlock && GetU32(m_pBlock) == kInfoHeaderSize;
}

std::uint32_t CDibImage::GetSize() const
{
    if (!m_pBlock)
        return 0;
    return m_header.size + m_header.imageSize + GetPaletteSize();
}

std::uint8_t* CDibImage::GetBits()
{
    return m_pBlock ? m_pBlock + GetU32(m_pBlock) + GetPaletteSize() : nullptr;
}

const std::uint8_t* CDibImage::GetBits() const
{
    return m_pBlock ? m_pBlock + GetU32(m_pBlock) + GetPaletteSize() : nullptr;
}

std::uint8_t* CDibImage::GetPaletteBits()
{
    return m_pBlock && m_numColors ? m_pBlock + kInfoHeaderSize : nullptr;
}

const std::uint8_t* CDibImage::GetPaletteBits() const
{
    return m_pBlock && m_numColors ? m_pBlock + kInfoHeaderSize : nullptr;
}

// ---- palette ----

void CDibImage::SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                                std::uint8_t blue)
{
    if (!m_pBlock || index >= m_numColors)
        return;
    std::uint8_t* e = m_pBlock + kInfoHeaderSize + 4u * index;
    e[0] = blue;
    e[1] = green;
    e[2] = red;
    e[3] = 0;
}

void CDibImage::SetPaletteEntryQuad(std::uint8_t index, DibQuad quad)
{
    SetPaletteEntry(index, QuadRed(quad), QuadGreen(quad), QuadBlue(quad));
}

void CDibImage::SetPaletteEntryColor(std::uint8_t index, DibColor color)
{
    SetPaletteEntry(index, DibRed(color), DibGreen(color), DibBlue(color));
}

DibQuad CDibImage::GetPaletteEntryQuad(std::uint8_t index) const
{
    if (!m_pBlock || index >= m_numColors)
        return 0;
    const std::uint8_t* e = m_pBlock + kInfoHeaderSize + 4u * index;
    return DibQuadOf(e[2], e[1], e[0]);
}

std::uint8_t CDibImage::FindClosestIndex(DibQuad quad) const
{
    if (!m_pBlock || m_numColors == 0)
        return 0;
    const int blue = QuadBlue(quad), green = QuadGreen(quad), red = QuadRed(quad);
    const std::uint8_t* e = m_pBlock + kInfoHeaderSize;
    int best = 200000;  // above the largest distance, 3 x 255 x 255
    unsigned bestIndex = 0;
    for (unsigned i = 0; i < m_numColors; ++i, e += 4) {
        const int d = Square(e[0] - blue) + Square(e[1] - green) + Square(e[2] - red);
        if (d == 0)
            return std::uint8_t(i);
        if (d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return std::uint8_t(bestIndex);
}

void CDibImage::FillGrayPalette()
{
    if (!m_pBlock || m_numColors == 0)
        return;
    for (unsigned i = 0; i < m_numColors; ++i) {
        const auto level = std::uint8_t(i);
        SetPaletteEntry(std::uint8_t(i), level, level, level);
    }
    SetPaletteEntry(0, 0, 0, 0);
    SetPaletteEntry(std::uint8_t(m_numColors - 1), 255, 255, 255);
}

void CDibImage::MixPalette(DibColor color, int percent)
{
    if (!m_pBlock || m_numColors == 0)
        return;
    const unsigned p = unsigned(std::clamp(percent, 0, 100));
    if (p == 0)
        return;  // (old x 100) / 100 is old
    // Per byte of an entry (blue, green, red, reserved): new = (old x keep + add) / 100;
    // keep 100 and add 0 leave the reserved byte as it is. n = old x keep + add is at
    // most 255 x 100, and for such n, n / 100 == (n x 41944) >> 22, taken as the high
    // 16 bits of the product shifted by 6: all in 16-bit lanes.
    const auto keep = std::uint16_t(100 - p);
    std::uint16_t keeps[16], adds[16];
    for (int j = 0; j < 16; j += 4) {
        keeps[j] = keeps[j + 1] = keeps[j + 2] = keep;
        keeps[j + 3] = 100;
        adds[j] = std::uint16_t(DibBlue(color) * p);
        adds[j + 1] = std::uint16_t(DibGreen(color) * p);
        adds[j + 2] = std::uint16_t(DibRed(color) * p);
        adds[j + 3] = 0;
    }
    auto blend = [&](std::uint8_t* e, int j) {
        const auto n = std::uint16_t(e[j] * keeps[j] + adds[j]);
        const auto high = std::uint16_t((std::uint32_t(n) * 41944u) >> 16);
        e[j] = std::uint8_t(high >> 6);
    };
    std::uint8_t* e = m_pBlock + kInfoHeaderSize;
    const unsigned bytes = 4u * m_numColors;
    unsigned k = 0;
    // Blocks of four entries with a fixed trip count, which compilers turn into vector code.
    for (; k + 16 <= bytes; k += 16)
        for (int j = 0; j < 16; ++j)
            blend(e + k, j);
    for (int j = 0; k + unsigned(j) < bytes; ++j)
        blend(e + k, j);
}

// ---- pixels ----

bool CDibImage::InPicture(std::int32_t x, std::int32_t y) const
{
    return m_pBlock && x >= 0 && y >= 0 && x < m_header.width && y < m_header.height;
}

std::uint8_t* CDibImage::PixelRow(std::int32_t y) const
{
    // The block holds the bottom row first.
    return m_pBlock + kInfoHeaderSize + GetPaletteSize() +
           std::size_t(m_header.height - 1 - y) * m_rowStride;
}

std::uint8_t CDibImage::GetPixelIndex(std::int32_t x, std::int32_t y) const
{
    if (!InPicture(x, y) || m_numColors == 0)
        return 0;
    const std::uint8_t* row = PixelRow(y);
    switch (m_header.bitCount) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
        return row[x];
    }
}

void CDibImage::SetPixelIndex(std::int32_t x, std::int32_t y, std::uint8_t index)
{
    if (!InPicture(x, y) || m_numColors == 0)
        return;
    std::uint8_t* row = PixelRow(y);
    switch (m_header.bitCount) {
    case 1: {
        const auto mask = std::uint8_t(0x80u >> (x & 7));
        row[x >> 3] = std::uint8_t((row[x >> 3] & ~mask) | ((index & 1) ? mask : 0));
        break;
    }
    case 4: {
        const unsigned shift = (x & 1) ? 0 : 4;
        const auto mask = std::uint8_t(0x0Fu << shift);
        row[x >> 1] = std::uint8_t((row[x >> 1] & ~mask) | ((index & 0x0Fu) << shift));
        break;
    }
    default:
        row[x] = index;
    }
}

DibQuad CDibImage::GetPixelColor(std::int32_t x, std::int32_t y) const
{
    if (!InPicture(x, y))
        return 0;
    if (m_numColors != 0)
        return GetPaletteEntryQuad(GetPixelIndex(x, y));
    const std::uint8_t* p = PixelRow(y) + 3 * std::size_t(x);
    return DibQuadOf(p[2], p[1], p[0]);
}

void CDibImage::SetPixelQuad(std::int32_t x, std::int32_t y, DibQuad quad)
{
    if (!InPicture(x, y))
        return;
    if (m_numColors != 0) {
        SetPixelIndex(x, y, FindClosestIndex(quad));
        return;
    }
    std::uint8_t* p = PixelRow(y) + 3 * std::size_t(x);
    p[0] = QuadBlue(quad);
    p[1] = QuadGreen(quad);
    p[2] = QuadRed(quad);
}

void CDibImage::SetPixelColor(std::int32_t x, std::int32_t y, DibColor color)
{
    SetPixelQuad(x, y, ColorToQuad(color));
}

// ---- whole image ----

void CDibImage::Clear(std::uint8_t value)
{
    if (m_pBlock)
        std::memset(GetBits(), value, m_header.imageSize);
}

void CDibImage::Copy(const CDibImage& source)
{
    if (&source == this)
        return;
    if (!source.IsValid()) {
        Release();
        return;
    }
    // Every byte is copied over, so the new block need not be zeroed first.
    if (Allocate(source.GetWidth(), source.GetHeight(), source.GetBitCount(), false))
        std::memcpy(m_pBlock, source.m_pBlock, GetSize());
}

// ---- colour conversions ----

DibQuad CDibImage::ColorToQuad(DibColor color)
{
    return DibQuadOf(DibRed(color), DibGreen(color), DibBlue(color));
}

DibColor CDibImage::QuadToColor(DibQuad quad)
{
    return DibRgb(QuadRed(quad), QuadGreen(quad), QuadBlue(quad));
}

std::uint32_t CDibImage::RgbToHsl(DibQuad quad)
{
    const int red = QuadRed(quad), green = QuadGreen(quad), blue = QuadBlue(quad);
    const int max = std::max({red, green, blue});
    const int min = std::min({red, green, blue});
    const int sum = max + min;
    const int lightness = (sum * 240 + 255) / 510;
    int saturation = 0;
    int hue = 160;  // undefined hue of a grey
    if (max != min) {
        const int diff = max - min;
        if (lightness <= 120)
            saturation = (diff * 240 + sum / 2) / sum;
        else
            saturation = (diff * 240 + (510 - sum) / 2) / (510 - sum);
        const int dRed = ((max - red) * 40 + diff / 2) / diff;
        const int dGreen = ((max - green) * 40 + diff / 2) / diff;
        const int dBlue = ((max - blue) * 40 + diff / 2) / diff;
        if (red == max)
            hue = dBlue - dGreen;
        else if (green == max)
            hue = 80 + dRed - dBlue;
        else
            hue = 160 + dGreen - dRed;
        if (hue < 0)
            hue += 240;
        if (hue > 240)
            hue -= 240;
    }
    return std::uint32_t(lightness) | (std::uint32_t(saturation) << 8) |
           (std::uint32_t(hue) << 16);
}

int CDibImage::HueToChannel(int m1, int m2, int hue)
{
    if (hue < 0)
        hue += 240;
    if (hue > 240)
        hue -= 240;
    if (hue < 40)
        return m1 + ((m2 - m1) * hue + 20) / 40;
    if (hue < 120)
        return m2;
    if (hue < 160)
        return m1 + ((m2 - m1) * (160 - hue) + 20) / 40;
    return m1;
}

DibQuad CDibImage::HslToRgb(std::uint32_t hsl)
{
    const int lightness = int(hsl & 0xFF);
    const int saturation = int((hsl >> 8) & 0xFF);
    const int hue = int((hsl >> 16) & 0xFF);
    // Inputs beyond the 0..240 scale would give channels above 255; they are held at 255.
    auto channel = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    if (saturation == 0) {
        const auto grey = channel(lightness * 255 / 240);
        return DibQuadOf(grey, grey, grey);
    }
    const int m2 = lightness <= 120 ? (lightness * (240 + saturation) + 120) / 240
                                    : lightness + saturation - (lightness * saturation + 120) / 240;
    const int m1 = 2 * lightness - m2;
    const int red = (HueToChannel(m1, m2, hue + 80) * 255 + 120) / 240;
    const int green = (HueToChannel(m1, m2, hue) * 255 + 120) / 240;
    const int blue = (HueToChannel(m1, m2, hue - 80) * 255 + 120) / 240;
    return DibQuadOf(channel(red), channel(green), channel(blue));
}

DibQuad CDibImage::HslColorToRgb(std::uint32_t hslColor)
{
    const std::uint32_t swapped =
        ((hslColor & 0xFF) << 16) | (hslColor & 0xFF00) | ((hslColor >> 16) & 0xFF);
    return HslToRgb(swapped);
}

// CDibImage: a small in-memory device-independent bitmap. One contiguous block holds
// the 40-byte info header, the palette and the pixel rows, laid out exactly as a BMP
// file stores them after its 14-byte file header:
//
//   [info header, 40 bytes][palette: numColors x (blue, green, red, 0)][rows, bottom row first]
//
// Rows are padded to a multiple of 4 bytes. 1, 4 and 8 bits per pixel are palette
// indices (1 and 4 bits packed, leftmost pixel in the high bits); 24 bits per pixel is
// blue, green, red. All multi-byte fields are little-endian.
//
// This file and dib_image.cpp use the standard library only. Draw and DrawStretched are
// the one link to a paint target; they live in dib_draw.cpp. SaveBmp, the one link to files,
// lives in bmp_file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

class QPainter;

// A colour value: red in the low byte, then green, then blue; high byte 0.
using DibColor = std::uint32_t;
// A palette-order value: blue in the low byte, then green, then red; high byte 0.
using DibQuad = std::uint32_t;

constexpr DibColor DibRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return DibColor(red) | (DibColor(green) << 8) | (DibColor(blue) << 16);
}
constexpr std::uint8_t DibRed(DibColor c) { return std::uint8_t(c); }
constexpr std::uint8_t DibGreen(DibColor c) { return std::uint8_t(c >> 8); }
constexpr std::uint8_t DibBlue(DibColor c) { return std::uint8_t(c >> 16); }

constexpr DibQuad DibQuadOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return DibQuad(blue) | (DibQuad(green) << 8) | (DibQuad(red) << 16);
}
constexpr std::uint8_t QuadBlue(DibQuad q) { return std::uint8_t(q); }
constexpr std::uint8_t QuadGreen(DibQuad q) { return std::uint8_t(q >> 8); }
constexpr std::uint8_t QuadRed(DibQuad q) { return std::uint8_t(q >> 16); }

// The BMP info header, field for field as the format defines it (40 bytes, no gaps).
struct DibInfoHeader {
    std::uint32_t size;           // 40
    std::int32_t width;           // pixels
    std::int32_t height;          // pixels; positive: rows stored bottom-up
    std::uint16_t planes;         // 1
    std::uint16_t bitCount;       // 1, 4, 8 or 24
    std::uint32_t compression;    // 0: uncompressed
    std::uint32_t imageSize;      // row stride x height, bytes
    std::int32_t xPelsPerMeter;   // 0
    std::int32_t yPelsPerMeter;   // 0
    std::uint32_t colorsUsed;     // 0: as many as the bit count allows
    std::uint32_t colorsImportant;  // 0
};
static_assert(sizeof(DibInfoHeader) == 40, "the info header is a 40-byte record");

class CDibImage {
public:
    static constexpr std::uint32_t kInfoHeaderSize = 40;
    static constexpr std::uint32_t kFileHeaderSize = 14;

    CDibImage() = default;
    ~CDibImage();
    CDibImage(const CDibImage&) = delete;
    CDibImage& operator=(const CDibImage&) = delete;
    // Moving hands the block over; the moved-from image is invalid.
    CDibImage(CDibImage&& other) noexcept;
    CDibImage& operator=(CDibImage&& other) noexcept;

    // Releases the current block, then makes a new one of width x height pixels. The bit
    // count is rounded up to 1, 4, 8 or 24 (0 counts as 1, above 8 as 24). Palette and
    // pixels start as zero bytes. Returns the block, or null (image left invalid) for a
    // negative size, a block larger than 32-bit sizes allow, or no memory.
    std::uint8_t* Create(std::int32_t width, std::int32_t height, std::uint16_t bitCount);
    // Releases the block; the image is invalid afterwards.
    void Release();

    bool IsValid() const { return m_pBlock != nullptr; }
    // True when the block's first 32-bit field is 40; false without a block.
    bool HasInfoHeader() const;
    std::int32_t GetWidth() const { return m_header.width; }
    std::int32_t GetHeight() const { return m_header.height; }
    std::uint16_t GetBitCount() const { return m_header.bitCount; }
    std::uint32_t GetRowStride() const { return m_rowStride; }
    std::uint16_t GetNumColors() const { return m_numColors; }
    // Bytes of the palette: 4 per entry.
    std::uint16_t GetPaletteSize() const { return std::uint16_t(m_numColors * 4u); }
    // Bytes of the whole block: header, palette and rows; 0 without a block.
    std::uint32_t GetSize() const;
    const DibInfoHeader& GetHeader() const { return m_header; }
    // The block itself (header first), or null.
    const std::uint8_t* GetBlock() const { return m_pBlock; }
    // Start of the pixel rows (the bottom row of the picture), or null without a block.
    std::uint8_t* GetBits();
    const std::uint8_t* GetBits() const;
    // Start of the palette (GetPaletteSize() bytes, blue, green, red, 0 per entry), or
    // null without a block or without a palette.
    std::uint8_t* GetPaletteBits();
    const std::uint8_t* GetPaletteBits() const;

    // Palette. Each does nothing (or returns 0) without a block, without a palette, or
    // for an index not below GetNumColors().
    void SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void SetPaletteEntryQuad(std::uint8_t index, DibQuad quad);
    void SetPaletteEntryColor(std::uint8_t index, DibColor color);
    DibQuad GetPaletteEntryQuad(std::uint8_t index) const;
    // The entry nearest to the value by squared distance; an exact match returns at
    // once, ties go to the lower index. 0 without a block or palette.
    std::uint8_t FindClosestIndex(DibQuad quad) const;
    // Entry i becomes grey level i mod 256; entry 0 black, the last entry white.
    void FillGrayPalette();
    // Moves every entry toward the colour: new = (old x (100 - p) + colour x p) / 100 per
    // channel, p clamped to 0..100. The reserved bytes are left as they are.
    void MixPalette(DibColor color, int percent);

    // Pixels; x, y count from the top-left corner of the picture. Each does nothing (or
    // returns 0) without a block or outside 0 <= x < width, 0 <= y < height.
    // The index operations work on paletted images only (0 / nothing for 24 bits); an
    // index is stored in as many low bits as the pixel has.
    std::uint8_t GetPixelIndex(std::int32_t x, std::int32_t y) const;
    void SetPixelIndex(std::int32_t x, std::int32_t y, std::uint8_t index);
    // Paletted: the palette entry of the pixel's index. 24 bits: the pixel itself.
    DibQuad GetPixelColor(std::int32_t x, std::int32_t y) const;
    // Paletted: stores FindClosestIndex of the value. 24 bits: stores the value.
    void SetPixelQuad(std::int32_t x, std::int32_t y, DibQuad quad);
    void SetPixelColor(std::int32_t x, std::int32_t y, DibColor color);

    // Sets every byte of the pixel rows, padding included, to the value.
    void Clear(std::uint8_t value);
    // Becomes a copy of the source's header, palette and pixels. An invalid source (or a
    // failed allocation) leaves this image invalid. Copying an image onto itself does nothing.
    void Copy(const CDibImage& source);

    // Paints the picture with its top-left corner at (x, y), 1:1 / scaled to the given
    // size without smoothing. False without a block or without an active painter.
    // Defined in dib_draw.cpp.
    bool Draw(QPainter* painter, int x, int y) const;
    bool DrawStretched(QPainter* painter, int x, int y, int width, int height) const;
    bool Draw(QPainter& painter, int x, int y) const { return Draw(&painter, x, y); }
    bool DrawStretched(QPainter& painter, int x, int y, int width, int height) const
    {
        return DrawStretched(&painter, x, y, width, height);
    }

    // Writes a BMP file (14-byte file header, then the block) over an existing file. A
    // file that does not exist is not created. False for a null or empty name, an
    // invalid image, a file that cannot be opened for writing, or a failed write.
    // Defined in bmp_file.cpp.
    bool SaveBmp(const char* fileName) const;

    // Swap red and blue; the high byte becomes 0.
    static DibQuad ColorToQuad(DibColor color);
    static DibColor QuadToColor(DibQuad quad);
    // Hue, saturation and lightness on a 0..240 scale. Packed as lightness in the low
    // byte, saturation in byte 1, hue in byte 2.
    static std::uint32_t RgbToHsl(DibQuad quad);
    static DibQuad HslToRgb(std::uint32_t hsl);
    // As HslToRgb, for hue in the low byte and lightness in byte 2.
    static DibQuad HslColorToRgb(std::uint32_t hslColor);
    // One channel (0..240 scale) of the HSL-to-RGB conversion.
    static int HueToChannel(int m1, int m2, int hue);

private:
    std::uint8_t* Allocate(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                           bool zeroed);
    std::uint8_t* PixelRow(std::int32_t y) const;  // y from the top; no checks
    bool InPicture(std::int32_t x, std::int32_t y) const;

    std::uint8_t* m_pBlock = nullptr;
    DibInfoHeader m_header{};
    std::uint32_t m_rowStride = 0;
    std::uint16_t m_numColors = 0;
};

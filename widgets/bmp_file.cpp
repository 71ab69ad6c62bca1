#include "bmp_file.h"

#include <algorithm>
#include <array>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// `count` bytes of `value`, low byte first.
void PutLittleEndian(std::uint8_t* p, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

#ifdef _WIN32
int OpenExisting(const char* name)
{
    int fd = -1;
    // No _O_CREAT: a missing file is an error. _SH_DENYRW: nobody else may share it.
    if (_sopen_s(&fd, name, _O_WRONLY | _O_TRUNC | _O_BINARY, _SH_DENYRW, _S_IWRITE) != 0)
        return -1;
    return fd;
}
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const unsigned chunk = unsigned(std::min<std::size_t>(size, 1u << 30));
        const int n = _write(fd, data, chunk);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}
bool CloseFile(int fd) { return _close(fd) == 0; }
#else
int OpenExisting(const char* name)
{
    // No O_CREAT: a missing file is an error.
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}
bool CloseFile(int fd) { return ::close(fd) == 0; }
#endif

// "BM", the file size, two reserved words, the offset of the pixel rows.
std::array<std::uint8_t, CDibImage::kFileHeaderSize> BmpFileHeader(const CDibImage& image)
{
    std::array<std::uint8_t, CDibImage::kFileHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    PutLittleEndian(&header[2], CDibImage::kFileHeaderSize + image.GetSize(), 4);
    PutLittleEndian(&header[6], 0, 2);
    PutLittleEndian(&header[8], 0, 2);
    PutLittleEndian(&header[10],
                    CDibImage::kFileHeaderSize + CDibImage::kInfoHeaderSize + image.GetPaletteSize(), 4);
    return header;
}

}  // namespace

bool WriteBmpFile(const char* fileName, const CDibImage& image)
{
    if (!fileName || !*fileName || !image.IsValid())
        return false;
    const int fd = OpenExisting(fileName);
    if (fd < 0)
        return false;

    const auto fileHeader = BmpFileHeader(image);
    const bool written = WriteAll(fd, fileHeader.data(), fileHeader.size()) &&
                         WriteAll(fd, image.GetBlock(), image.GetSize());
    const bool closed = CloseFile(fd);
    return written && closed;
}

bool CDibImage::SaveBmp(const char* fileName) const
{
    return WriteBmpFile(fileName, *this);
}

// BMP files of a CDibImage, written over an existing file. CDibImage::SaveBmp is defined in
// bmp_file.cpp on top of WriteBmpFile. Standard library and the system's file calls only.
#pragma once

#include "dib_image.h"

// Opens the existing file `fileName` for writing with no sharing, cutting it to nothing, and
// writes the 14-byte file header ("BM", the file size 14 + GetSize(), two reserved zero
// words, the offset of the pixel rows 14 + 40 + palette bytes, all little-endian), then the
// block. A file that does not exist is not created. False for a null or empty name, an
// invalid image, a file that cannot be opened for writing, or a failed write.
bool WriteBmpFile(const char* fileName, const CDibImage& image);

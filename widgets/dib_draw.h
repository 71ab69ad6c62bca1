// The link between CDibImage and Qt's paint targets. CDibImage::Draw and
// CDibImage::DrawStretched are defined in dib_draw.cpp on top of DibToRgb32.
#pragma once

#include "dib_image.h"

#include <QImage>

// The picture of an image the right way up (top row first) with its palette colours:
// Format_Indexed8 for paletted images, Format_RGB888 for 24 bits. A null QImage for an
// invalid image or one with no pixels.
QImage DibToQImage(const CDibImage& image);

// The same picture as Format_RGB32, the format QPainter draws fastest. A null QImage for
// an invalid image or one with no pixels.
QImage DibToRgb32(const CDibImage& image);

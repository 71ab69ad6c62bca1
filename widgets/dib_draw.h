// The link between CDibImage and Qt's paint targets. CDibImage::Draw and
// CDibImage::DrawStretched are defined in dib_draw.cpp on top of DibToQImage.
#pragma once

#include "dib_image.h"

#include <QImage>

// The picture of an image the right way up (top row first) with its palette colours:
// Format_Indexed8 for paletted images, Format_RGB888 for 24 bits. A null QImage for an
// invalid image or one with no pixels.
QImage DibToQImage(const CDibImage& image);

#pragma once
// The program's own PNG images (the icons in the resources) read as PNG: named by format, so
// that Qt neither asks every image plugin whether it reads the file nor loads them (the GIF,
// ICO and JPEG plugins, and libjpeg with them) to find out.

#include <QImage>
#include <QString>

// The image, or a null image when `path` holds no PNG that can be read.
QImage ReadPng(const QString& path);

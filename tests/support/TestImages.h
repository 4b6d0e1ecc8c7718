#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>

// Image files for the tests of the image bounds: real small images, and bombs built by hand.
namespace TestImages {

// A real image file of `size` in `format` ("PNG", "JPG", "BMP"), filled with one colour.
QByteArray image(const char *format, const QSize &size = QSize(4, 3), const QColor &colour = Qt::gray);
inline QByteArray png(const QSize &size = QSize(4, 3), const QColor &colour = Qt::gray)
{
    return image("PNG", size, colour);
}
// A valid PNG header (IHDR, 8-bit RGBA) declaring width x height pixels, followed by a few bytes of
// compressed data and the end chunk: under a hundred bytes that would take width * height * 4 bytes once
// decoded. Only its header may ever be read.
QByteArray hugePng(quint32 width, quint32 height);

} // namespace TestImages

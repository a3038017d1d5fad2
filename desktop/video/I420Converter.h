#pragma once

#include <QImage>

// Full-range (JPEG) YCbCr 4:2:0 to RGBA. One chroma sample serves a 2 x 2
// block: row i, column j read chroma at (i / 2) * (width / 2) + j / 2.
namespace I420Converter {

// Bytes the conversion reads from a frame of this size (Y, U and V planes
// back to back). For odd sizes this is more than the planes' nominal size.
qsizetype bytesRead(int width, int height);

// Converts a frame holding at least bytesRead(width, height) bytes; a null
// image when the picture cannot be allocated.
QImage toRgba(const uchar* frame, int width, int height);

} // namespace I420Converter

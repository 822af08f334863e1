#pragma once
// Lanczos-3 resampling of a whole image to a new size, separable (rows, then columns), the kernel
// widened by the reduction factor when shrinking so that every source pixel counts. Qt's own
// smooth scaling is bilinear, which blurs photos that are reduced a lot. Alpha is dropped: the
// result is opaque (Format_RGB32).

#include <QImage>

namespace graphics {

// src resampled to width x height (both above 0); a null src gives a null image.
QImage ResampleLanczos3(const QImage &src, int width, int height);

}  // namespace graphics

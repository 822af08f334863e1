/*
 * Resizes an image in two one-dimensional passes. Contributions works out, for one axis, which
 * source pixels feed each destination pixel and how strongly; the first pass applies this along
 * the rows into a buffer of doubles, the second down the columns of that buffer. Values are
 * rounded and clamped only at the very end, so the passes do not add rounding errors to each
 * other.
 */
#include "platform/graphics/Lanczos.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace graphics {

namespace {

constexpr double kLobes = 3.0;

double Sinc(double x) {
  // The limit at zero, where the formula would divide zero by zero.
  if (x == 0.0) return 1.0;
  const double px = M_PI * x;
  return std::sin(px) / px;
}

double Lanczos(double x) { return std::abs(x) < kLobes ? Sinc(x) * Sinc(x / kLobes) : 0.0; }

// The source pixels and normalised weights of each destination pixel along one axis.
struct Contribution {
  int first = 0;
  std::vector<double> weights;
};

// Both sizes must be above 0. Reducing 100 pixels to 50 gives widen 2 and support 6; destination
// pixel 25 has its centre at 25.5 / 0.5 - 0.5 = 50.5 and draws on source pixels 45 to 56.
std::vector<Contribution> Contributions(int srcSize, int dstSize) {
  const double scale = double(dstSize) / srcSize;
  const double widen = scale < 1.0 ? 1.0 / scale : 1.0;  // shrinking spreads the kernel
  const double support = kLobes * widen;
  std::vector<Contribution> out(static_cast<size_t>(dstSize));
  for (int i = 0; i < dstSize; ++i) {
    // The halves align pixel centres rather than left edges; without them the picture would shift.
    const double centre = (i + 0.5) / scale - 0.5;
    // Pixels exactly at the support distance are left out, since the kernel is zero there.
    const int first = std::max(0, int(std::floor(centre - support)) + 1);
    const int last = std::min(srcSize - 1, int(std::ceil(centre + support)) - 1);
    Contribution &c = out[size_t(i)];
    c.first = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const double w = Lanczos((s - centre) / widen);
      c.weights.push_back(w);
      sum += w;
    }
    if (c.weights.empty()) {  // a centre beyond the edge: take the nearest pixel
      c.first = std::clamp(int(std::lround(centre)), 0, srcSize - 1);
      c.weights.push_back(1.0);
      sum = 1.0;
    }
    // Scaling the sum to 1 keeps a flat area at its own brightness, also near the borders, where
    // part of the kernel is cut off.
    for (double &w : c.weights) w /= sum;
  }
  return out;
}

// The kernel has negative lobes, so a sharp edge can overshoot the range: 260.3 must become 255,
// not wrap round.
int Channel(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

}  // namespace

QImage ResampleLanczos3(const QImage &src, int width, int height) {
  if (src.isNull() || width <= 0 || height <= 0) return {};
  // Format_RGB32 stores each pixel as one QRgb, which the scan line casts below rely on.
  const QImage in = src.convertToFormat(QImage::Format_RGB32);
  const int sw = in.width(), sh = in.height();

  // Rows first, into a floating buffer of width x source height (three channels).
  const std::vector<Contribution> cx = Contributions(sw, width);
  std::vector<double> rows(size_t(width) * size_t(sh) * 3);
  for (int y = 0; y < sh; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(in.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const Contribution &c = cx[size_t(x)];
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        const QRgb p = line[c.first + int(k)];
        r += qRed(p) * c.weights[k];
        g += qGreen(p) * c.weights[k];
        b += qBlue(p) * c.weights[k];
      }
      double *o = &rows[(size_t(y) * size_t(width) + size_t(x)) * 3];
      o[0] = r, o[1] = g, o[2] = b;
    }
  }

  const std::vector<Contribution> cy = Contributions(sh, height);
  QImage out(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const Contribution &c = cy[size_t(y)];
    QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      double r = 0, g = 0, b = 0;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        // Here the weights run over the rows of the buffer: row c.first + k, column x, three
        // doubles per pixel.
        const double *p = &rows[(size_t(c.first + int(k)) * size_t(width) + size_t(x)) * 3];
        r += p[0] * c.weights[k];
        g += p[1] * c.weights[k];
        b += p[2] * c.weights[k];
      }
      line[x] = qRgb(Channel(r), Channel(g), Channel(b));
    }
  }
  return out;
}

}  // namespace graphics

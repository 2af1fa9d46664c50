#include "platform/ui/ImageEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/ui/GraphicsContext.h"

namespace ui {
namespace {

using Planes = std::array<std::vector<float>, 4>;  // premultiplied a, r, g, b

Planes split(const Bitmap& b) {
  Planes planes;
  for (auto& p : planes) p.resize(b.pixels.size());
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    uint32_t px = b.pixels[i];
    planes[0][i] = static_cast<float>((px >> 24) & 0xFF);
    planes[1][i] = static_cast<float>((px >> 16) & 0xFF);
    planes[2][i] = static_cast<float>((px >> 8) & 0xFF);
    planes[3][i] = static_cast<float>(px & 0xFF);
  }
  return planes;
}

Bitmap join(const Planes& planes, int w, int h) {
  Bitmap b(w, h);
  auto byte = [](float v, float max) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, max))); };
  for (size_t i = 0; i < b.pixels.size(); ++i) {
    uint32_t a = byte(planes[0][i], 255);
    b.pixels[i] = (a << 24) | (byte(planes[1][i], static_cast<float>(a)) << 16) |
                  (byte(planes[2][i], static_cast<float>(a)) << 8) | byte(planes[3][i], static_cast<float>(a));
  }
  return b;
}

// One box pass of half-width `r` along rows (step 1) or columns (step w), edges repeated.
void boxPass(std::vector<float>& plane, int w, int h, int r, bool rows) {
  const int length = rows ? w : h;
  const int lines = rows ? h : w;
  std::vector<float> line(static_cast<size_t>(length));
  std::vector<double> prefix(static_cast<size_t>(length) + 1);
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int k) -> float& {
      return rows ? plane[static_cast<size_t>(l) * w + k] : plane[static_cast<size_t>(k) * w + l];
    };
    prefix[0] = 0;
    for (int k = 0; k < length; ++k) prefix[k + 1] = prefix[k] + at(k);
    for (int k = 0; k < length; ++k) {
      // Samples beyond an edge repeat the edge sample.
      int lo = k - r;
      int hi = k + r;
      double sum = prefix[std::min(hi, length - 1) + 1] - prefix[std::max(lo, 0)];
      if (lo < 0) sum += static_cast<double>(-lo) * at(0);
      if (hi > length - 1) sum += static_cast<double>(hi - (length - 1)) * at(length - 1);
      line[k] = static_cast<float>(sum / (2 * r + 1));
    }
    for (int k = 0; k < length; ++k) at(k) = line[k];
  }
}

}  // namespace

ImagePtr applyBlur(const Image& image, double blurRadius, const Color& tintColor, double saturationDeltaFactor,
                   const ImagePtr& maskImage) {
  const Bitmap& source = image.bitmap();
  if (source.empty()) return nullptr;
  const int w = source.width;
  const int h = source.height;
  Planes planes = split(source);

  const double radius = blurRadius * image.scale();
  const bool hasBlur = radius > std::numeric_limits<float>::epsilon();
  const bool hasSaturation = std::fabs(saturationDeltaFactor - 1) > 1e-6;
  if (hasBlur) {
    // Three box passes of this width approximate a Gaussian of standard deviation `radius`.
    int d = static_cast<int>(std::floor(radius * 3 * std::sqrt(2 * std::numbers::pi) / 4 + 0.5));
    int half = std::max(1, d / 2);
    for (auto& plane : planes) {
      for (int pass = 0; pass < 3; ++pass) {
        boxPass(plane, w, h, half, true);
        boxPass(plane, w, h, half, false);
      }
    }
  }
  if (hasSaturation) {
    const float s = static_cast<float>(saturationDeltaFactor);
    for (size_t i = 0; i < planes[0].size(); ++i) {
      float r = planes[1][i];
      float g = planes[2][i];
      float b = planes[3][i];
      float luma = 0.2126f * r + 0.7152f * g + 0.0722f * b;
      planes[1][i] = luma + s * (r - luma);
      planes[2][i] = luma + s * (g - luma);
      planes[3][i] = luma + s * (b - luma);
    }
  }

  GraphicsContext context(image.size(), Opacity::NotOpaque, image.scale());
  const Rect all(0, 0, image.size().width, image.size().height);
  context.drawImage(image, all);
  if (hasBlur || hasSaturation) {
    Image effect(join(planes, w, h), image.scale());
    if (maskImage) {
      // The effect shows through the mask's alpha only.
      GraphicsContext masked(image.size(), Opacity::NotOpaque, image.scale());
      masked.drawImage(effect, all);
      Bitmap cut = masked.makeImage()->bitmap();
      GraphicsContext maskContext(image.size(), Opacity::NotOpaque, image.scale());
      maskContext.drawImage(*maskImage, all);
      const Bitmap& mask = maskContext.makeImage()->bitmap();
      for (size_t i = 0; i < cut.pixels.size() && i < mask.pixels.size(); ++i) {
        double m = ((mask.pixels[i] >> 24) & 0xFF) / 255.0;
        uint32_t p = cut.pixels[i];
        auto scaled = [&](int shift) { return static_cast<uint32_t>(std::lround(((p >> shift) & 0xFF) * m)) << shift; };
        cut.pixels[i] = scaled(24) | scaled(16) | scaled(8) | scaled(0);
      }
      context.drawImage(Image(std::move(cut), image.scale()), all);
    } else {
      context.drawImage(effect, all);
    }
  }
  if (tintColor.alpha > 0) {
    context.setFillColor(tintColor);
    context.fillRect(all);
  }
  return context.makeImage();
}

}  // namespace ui

#include "platform/ui/ImageEffects.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/ui/GraphicsContext.h"

namespace ui {
namespace {

// The blur works on a copy shrunk by a whole factor, in fixed point (7 bits of fraction) per premultiplied
// channel, and cairo stretches it back with a bilinear filter while it composes the result: a blurred picture
// has no detail that the smaller copy loses, and the work and memory shrink with the square of the factor. The
// header's logo (640 × 430 pixels, radius 5) is blurred at a quarter of its size each way, in two buffers of
// 135 kB.
using Fixed = uint16_t;              // a channel times 128
constexpr uint32_t kOne = 255 << 7;  // a full channel
constexpr int kChannels = 4;         // alpha, red, green, blue
constexpr int kMaxHalf = 4096;       // a wider box would be as flat
constexpr int kMaxFactor = 256;      // a row's sum of a block's pixels still fits a 16-bit lane

// How the blur is made: the factor to shrink by, and the number and half-width of the box passes each way on
// the shrunk copy.
struct Plan {
  int factor = 1;
  int passes = 3;
  int half = 1;
};

// A Gaussian of standard deviation `radius` pixels, approximated: the box passes, the shrinking box and the
// bilinear stretch each spread the picture (their variances add up), and together come within a tenth of the
// radius; two box passes at least, so that the bell has no corners. The largest factor that allows it wins.
Plan planFor(double radius) {
  const double target = radius * radius;
  auto spread = [](double f, int passes, double h) { return f * f * passes * h * (h + 1) / 3 + (f * f - 1) / 4; };
  Plan best;
  double bestError = std::numeric_limits<double>::infinity();
  for (int f = std::min(kMaxFactor, static_cast<int>(radius) + 1); f >= 1; --f) {
    for (int passes = 2; passes <= 3; ++passes) {
      // The half-width whose spread comes nearest, from h(h + 1) ≈ 3 (target − (f² − 1) / 4) / (passes f²).
      const double ff = static_cast<double>(f) * f;
      const double product = std::max(0.0, 3 * (target - (ff - 1) / 4) / (passes * ff));
      const int h = std::clamp(static_cast<int>(std::lround((std::sqrt(1 + 4 * product) - 1) / 2)), 1, kMaxHalf);
      const double error = std::fabs(std::sqrt(spread(f, passes, h) / target) - 1);
      if (error <= 0.1) return {f, passes, h};
      if (error < bestError) {
        bestError = error;
        best = {f, passes, h};
      }
    }
  }
  return best;
}

// A pixel's channels in four 16-bit lanes: blue, red, green, alpha from the low end.
uint64_t lanes(uint32_t px) { return (px & 0x00FF00FFu) | (uint64_t{(px >> 8) & 0x00FF00FFu} << 32); }

void addLanes(uint32_t* sum, uint64_t v) {
  sum[0] += static_cast<uint32_t>(v >> 48);
  sum[1] += static_cast<uint32_t>(v >> 16) & 0xFFFF;
  sum[2] += static_cast<uint32_t>(v >> 32) & 0xFFFF;
  sum[3] += static_cast<uint32_t>(v) & 0xFFFF;
}

// Adds each block of `factor` pixels of a row to its lanes, the last block of the row perhaps short; F is the
// factor when it is known at compile time, so that the common ones unroll.
template <int F>
void addBlocks(const uint32_t* row, int w, int factor, int sw, uint64_t* blocks) {
  const int f = F > 0 ? F : factor;
  const int whole = w / f;
  const uint32_t* px = row;
  for (int sx = 0; sx < whole; ++sx, px += f) {
    uint64_t block = 0;
    for (int j = 0; j < f; ++j) block += lanes(px[j]);
    blocks[sx] += block;
  }
  if (whole < sw) {
    for (int x = whole * f; x < w; ++x) blocks[whole] += lanes(row[x]);
  }
}

// The picture shrunk by `factor`, each pixel the mean of its factor × factor block; the blocks at the right and
// bottom edges may be short, and are the mean of the pixels they have.
std::vector<Fixed> shrink(const Bitmap& source, int factor, int sw, int sh) {
  const int w = source.width;
  const int h = source.height;
  std::vector<Fixed> small(static_cast<size_t>(sw) * sh * kChannels);
  std::vector<uint64_t> blocks(static_cast<size_t>(sw));
  std::vector<uint32_t> sums(static_cast<size_t>(sw) * kChannels);
  // A 16-bit lane holds the sum of 257 bytes.
  const int rowsPerLane = 257 / factor;
  auto add = [&](const uint32_t* row) {
    switch (factor) {
      case 2:
        return addBlocks<2>(row, w, factor, sw, blocks.data());
      case 3:
        return addBlocks<3>(row, w, factor, sw, blocks.data());
      case 4:
        return addBlocks<4>(row, w, factor, sw, blocks.data());
      case 5:
        return addBlocks<5>(row, w, factor, sw, blocks.data());
      case 6:
        return addBlocks<6>(row, w, factor, sw, blocks.data());
      case 8:
        return addBlocks<8>(row, w, factor, sw, blocks.data());
      default:
        return addBlocks<0>(row, w, factor, sw, blocks.data());
    }
  };
  auto flush = [&] {
    for (int sx = 0; sx < sw; ++sx) addLanes(&sums[static_cast<size_t>(sx) * kChannels], blocks[sx]);
    std::fill(blocks.begin(), blocks.end(), 0);
  };
  const int lastWidth = w - (sw - 1) * factor;
  for (int sy = 0; sy < sh; ++sy) {
    std::fill(sums.begin(), sums.end(), 0);
    const int rows = std::min(factor, h - sy * factor);
    for (int k = 0; k < rows; ++k) {
      add(&source.pixels[static_cast<size_t>(sy * factor + k) * w]);
      if ((k + 1) % rowsPerLane == 0) flush();
    }
    flush();
    // sum × scale >> 16 is sum × 128 / (the block's pixels).
    auto scaleFor = [rows](int width) { return (uint64_t{1} << 23) / (static_cast<uint64_t>(width) * rows); };
    const uint64_t scale = scaleFor(factor);
    const uint64_t lastScale = scaleFor(lastWidth);
    Fixed* out = &small[static_cast<size_t>(sy) * sw * kChannels];
    for (size_t i = 0; i < sums.size(); ++i) {
      const uint64_t s = i / kChannels + 1 == static_cast<size_t>(sw) ? lastScale : scale;
      out[i] = static_cast<Fixed>(std::min<uint64_t>((sums[i] * s + (1u << 15)) >> 16, kOne));
    }
  }
  return small;
}

// 2^16 / (2r + 1), rounded.
uint32_t meanScale(int r) { return static_cast<uint32_t>(((1u << 16) + static_cast<uint32_t>(r)) / (2u * r + 1)); }

// sum / (2r + 1) as sum × scale >> 16, rounded, kept within a channel's range: with sum ≤ kOne × (2r + 1) and
// r ≤ kMaxHalf the product stays below 2^32.
Fixed mean(uint32_t sum, uint32_t scale) {
  return static_cast<Fixed>(std::min<uint32_t>((sum * scale + (1u << 15)) >> 16, kOne));
}

// One box pass of half-width `r` along every row, in place, edges repeated: a running sum per channel over a
// copy of the row padded with its edge pixels.
void boxRows(std::vector<Fixed>& data, int sw, int sh, int r, std::vector<uint32_t>& line) {
  const uint32_t scale = meanScale(r);
  const int padded = sw + 2 * r + 1;
  line.resize(static_cast<size_t>(padded) * kChannels);
  for (int y = 0; y < sh; ++y) {
    Fixed* row = &data[static_cast<size_t>(y) * sw * kChannels];
    for (int k = 0; k < padded; ++k) {
      const Fixed* from = row + static_cast<size_t>(std::clamp(k - r, 0, sw - 1)) * kChannels;
      for (int c = 0; c < kChannels; ++c) line[static_cast<size_t>(k) * kChannels + c] = from[c];
    }
    uint32_t sum[kChannels] = {};
    for (int k = 0; k <= 2 * r; ++k) {
      for (int c = 0; c < kChannels; ++c) sum[c] += line[static_cast<size_t>(k) * kChannels + c];
    }
    const uint32_t* enter = &line[static_cast<size_t>(2 * r + 1) * kChannels];
    const uint32_t* leave = line.data();
    for (int x = 0; x < sw; ++x, row += kChannels, enter += kChannels, leave += kChannels) {
      for (int c = 0; c < kChannels; ++c) {
        row[c] = mean(sum[c], scale);
        sum[c] += enter[c] - leave[c];
      }
    }
  }
}

// One box pass of half-width `r` down every column, from `in` to `out`, edges repeated: a running sum per
// channel of every column at once, so that it goes along rows.
void boxColumns(const std::vector<Fixed>& in, std::vector<Fixed>& out, int sw, int sh, int r,
                std::vector<uint32_t>& sums) {
  const uint32_t scale = meanScale(r);
  const size_t width = static_cast<size_t>(sw) * kChannels;
  auto row = [&](int y) { return &in[static_cast<size_t>(std::clamp(y, 0, sh - 1)) * width]; };
  sums.assign(width, 0);
  for (int k = -r; k <= r; ++k) {
    const Fixed* from = row(k);
    for (size_t i = 0; i < width; ++i) sums[i] += from[i];
  }
  for (int y = 0; y < sh; ++y) {
    Fixed* to = &out[static_cast<size_t>(y) * width];
    const Fixed* enter = row(y + r + 1);
    const Fixed* leave = row(y - r);
    for (size_t i = 0; i < width; ++i) {
      to[i] = mean(sums[i], scale);
      sums[i] += static_cast<uint32_t>(enter[i]) - leave[i];
    }
  }
}

// What is done to every pixel of the effect: the saturation matrix of factor s (12-bit fixed point) and, where
// the tint can go onto the effect, the tint over it. On premultiplied bytes, each colour bounded by the alpha.
struct Finish {
  bool saturate = false;
  int32_t s = 4096;
  bool tint = false;
  int32_t tintA = 0, tintR = 0, tintG = 0, tintB = 0;

  uint32_t apply(int32_t a, int32_t r, int32_t g, int32_t b) const {
    if (saturate) {
      const int32_t luma = (r * 871 + g * 2929 + b * 296) >> 12;  // 0.2126, 0.7152, 0.0722
      r = std::clamp(luma + ((s * (r - luma)) >> 12), 0, a);
      g = std::clamp(luma + ((s * (g - luma)) >> 12), 0, a);
      b = std::clamp(luma + ((s * (b - luma)) >> 12), 0, a);
    }
    if (tint) {
      const int32_t rest = 255 - tintA;
      auto over = [rest](int32_t t, int32_t v) {
        int32_t x = v * rest + 128;
        return t + ((x + (x >> 8)) >> 8);
      };
      a = over(tintA, a);
      r = over(tintR, r);
      g = over(tintG, g);
      b = over(tintB, b);
    }
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
  }
};

// The effect, whose pixels stand for blocks of `factor` picture pixels (the last ones reaching past the picture),
// resampled so that its pixels share the picture's size evenly: drawn over that size it then lies where the
// composition below would lay it. Linear between the effect's pixel centres, each way; a way whose blocks fit
// the picture exactly is left as it is.
Bitmap fittedToPicture(const Bitmap& effect, int factor, int w, int h) {
  auto axis = [factor](int from, int to) {
    // For each pixel of the result: the effect's pixel before its centre and the weight (of 256) of the next.
    std::vector<std::pair<int, int>> taps(static_cast<size_t>(from));
    const double pitch = static_cast<double>(to) / from / factor;
    for (int j = 0; j < from; ++j) {
      const double u = std::clamp((j + 0.5) * pitch - 0.5, 0.0, from - 1.0);
      const int before = static_cast<int>(u);
      taps[static_cast<size_t>(j)] = {before, static_cast<int>(std::lround((u - before) * 256))};
    }
    return taps;
  };
  auto mix = [](uint32_t a, uint32_t b, int weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const int ca = static_cast<int>((a >> shift) & 0xFF);
      const int cb = static_cast<int>((b >> shift) & 0xFF);
      out |= static_cast<uint32_t>(ca + (((cb - ca) * weight + 128) >> 8)) << shift;
    }
    return out;
  };
  const int sw = effect.width;
  const int sh = effect.height;
  const bool fitsAcross = sw * factor == w;
  const bool fitsDown = sh * factor == h;
  if (fitsAcross && fitsDown) return effect;
  const auto across = axis(sw, w);
  const auto down = axis(sh, h);
  Bitmap fitted(sw, sh);
  for (int y = 0; y < sh; ++y) {
    const auto [row, rowWeight] = fitsDown ? std::pair{y, 0} : down[static_cast<size_t>(y)];
    const uint32_t* upper = &effect.pixels[static_cast<size_t>(row) * sw];
    const uint32_t* lower = &effect.pixels[static_cast<size_t>(std::min(row + 1, sh - 1)) * sw];
    for (int x = 0; x < sw; ++x) {
      const auto [column, columnWeight] = fitsAcross ? std::pair{x, 0} : across[static_cast<size_t>(x)];
      const int next = std::min(column + 1, sw - 1);
      fitted.pixels[static_cast<size_t>(y) * sw + x] =
          mix(mix(upper[column], upper[next], columnWeight), mix(lower[column], lower[next], columnWeight), rowWeight);
    }
  }
  return fitted;
}

// A surface over a bitmap's own pixels, for cairo to read or draw into in place.
cairo_surface_t* surfaceOver(const Bitmap& bitmap) {
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap.pixels.data())), CAIRO_FORMAT_ARGB32, bitmap.width,
      bitmap.height, bitmap.width * 4);
}

}  // namespace

ImagePtr applyBlur(const Image& image, double blurRadius, const Color& tintColor, double saturationDeltaFactor,
                   const ImagePtr& maskImage, BlurResult form) {
  // The picture is usually seen only through its blur (a frosted header): its pixels are not kept for it.
  const std::shared_ptr<const Bitmap> pixels = image.pixelsForOneUse();
  const Bitmap& source = *pixels;
  if (source.empty()) return nullptr;
  const int w = source.width;
  const int h = source.height;

  // Beyond a few times the picture's size every radius gives the same flat mean.
  const double radius = std::min(blurRadius * image.scale(), 4.0 * std::max(w, h));
  const bool hasBlur = radius > std::numeric_limits<float>::epsilon();
  const bool hasSaturation = std::fabs(saturationDeltaFactor - 1) > 1e-6;
  const bool hasEffect = hasBlur || hasSaturation;
  const bool hasTint = tintColor.alpha > 0;

  Finish finish;
  finish.saturate = hasSaturation;
  finish.s = static_cast<int32_t>(std::lround(std::clamp(saturationDeltaFactor, -1000.0, 1000.0) * 4096));
  // Without a mask the tint lies over the effect where the effect covers the picture and over the picture where
  // it does not; as over is associative, laying it onto the effect first gives the same.
  if (hasEffect && hasTint && !maskImage) {
    const double alpha = std::min(tintColor.alpha, 1.0);
    auto byte = [&](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, 0.0, 1.0) * alpha * 255)); };
    finish.tint = true;
    finish.tintA = static_cast<int32_t>(std::lround(alpha * 255));
    finish.tintR = byte(tintColor.red);
    finish.tintG = byte(tintColor.green);
    finish.tintB = byte(tintColor.blue);
  }

  // The effect: the blurred copy, small, or without a blur the picture itself; finished.
  const Plan plan = hasBlur ? planFor(radius) : Plan{};
  Bitmap effect;
  bool opaque = true;
  if (hasBlur) {
    const int sw = (w + plan.factor - 1) / plan.factor;
    const int sh = (h + plan.factor - 1) / plan.factor;
    std::vector<Fixed> small = shrink(source, plan.factor, sw, sh);
    std::vector<Fixed> other(small.size());
    std::vector<uint32_t> scratch;
    for (int pass = 0; pass < plan.passes; ++pass) boxRows(small, sw, sh, plan.half, scratch);
    for (int pass = 0; pass < plan.passes; ++pass) {
      boxColumns(small, other, sw, sh, plan.half, scratch);
      small.swap(other);
    }
    effect = Bitmap(sw, sh);
    for (size_t i = 0; i < effect.pixels.size(); ++i) {
      const Fixed* v = &small[i * kChannels];
      const int32_t a = (v[0] + 64) >> 7;
      auto colour = [a](Fixed c) { return std::min<int32_t>((c + 64) >> 7, a); };
      effect.pixels[i] = finish.apply(a, colour(v[1]), colour(v[2]), colour(v[3]));
      opaque = opaque && effect.pixels[i] >> 24 == 0xFF;
    }
  } else if (hasEffect) {
    effect = Bitmap(w, h);
    for (size_t i = 0; i < effect.pixels.size(); ++i) {
      const uint32_t px = source.pixels[i];
      effect.pixels[i] = finish.apply(static_cast<int32_t>(px >> 24), static_cast<int32_t>((px >> 16) & 0xFF),
                                      static_cast<int32_t>((px >> 8) & 0xFF), static_cast<int32_t>(px & 0xFF));
      opaque = opaque && effect.pixels[i] >> 24 == 0xFF;
    }
  }

  // The picture, the effect stretched back over it (through the mask's alpha where there is a mask), then the
  // tint if the effect does not carry it; drawn in place into the result's pixels. An opaque effect without a
  // mask hides the picture wholly, so it replaces it.
  const bool replaces = hasEffect && opaque && !maskImage;
  // The effect then carries the tint too; fitted to the picture's size, drawing stretches it as the composition
  // below would.
  if (replaces && form == BlurResult::AsMade && plan.factor > 1) {
    return std::make_shared<Image>(fittedToPicture(effect, plan.factor, w, h), image.scale(), image.size());
  }
  Bitmap result;
  if (replaces) {
    result = Bitmap(w, h);
  } else {
    result.width = w;
    result.height = h;
    result.pixels = source.pixels;
  }
  cairo_surface_t* target = surfaceOver(result);
  cairo_t* cr = cairo_create(target);
  if (hasEffect) {
    cairo_surface_t* effectSurface = surfaceOver(effect);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(effectSurface);
    cairo_matrix_t shrinking;
    cairo_matrix_init_scale(&shrinking, 1.0 / plan.factor, 1.0 / plan.factor);
    cairo_pattern_set_matrix(pattern, &shrinking);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pattern);
    if (maskImage) {
      // The mask as it is drawn over the picture's size.
      const Bitmap* mask = &maskImage->bitmap();
      ImagePtr drawn;
      if (mask->width != w || mask->height != h || maskImage->isResizable()) {
        GraphicsContext context(image.size(), Opacity::NotOpaque, image.scale());
        context.drawImage(*maskImage, Rect(0, 0, image.size().width, image.size().height));
        drawn = context.makeImage();
        mask = &drawn->bitmap();
      }
      cairo_surface_t* maskSurface = surfaceOver(*mask);
      cairo_mask_surface(cr, maskSurface, 0, 0);
      cairo_surface_destroy(maskSurface);
    } else {
      if (replaces) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_paint(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(effectSurface);
  }
  if (hasTint && !finish.tint) {
    cairo_set_source_rgba(cr, tintColor.red, tintColor.green, tintColor.blue, tintColor.alpha);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(target);
  cairo_surface_destroy(target);
  return std::make_shared<Image>(std::move(result), image.scale());
}

}  // namespace ui

// Image effects: the blur that frosted backgrounds use. Any thread.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace ui {

// The image blurred with a Gaussian of `blurRadius` points (approximated by box passes over a shrunk copy, so
// that a large picture costs little time and memory), its colour saturation scaled by `saturationDeltaFactor`
// (1 keeps it, 0 greys it), then `tintColor` laid over it. Where `maskImage` is given, the blurred picture shows
// only through the mask's alpha and the original elsewhere. The result has the image's size and scale; null for
// an empty image. With BlurResult::AsMade a blur that hides the picture wholly (an opaque picture, no mask) is
// handed back at the smaller size it was made at, stretched over the image's size when drawn: what a view that
// only shows it needs, in a fraction of the memory.
enum class BlurResult { FullSize, AsMade };
ImagePtr applyBlur(const Image& image, double blurRadius, const Color& tintColor, double saturationDeltaFactor,
                   const ImagePtr& maskImage = nullptr, BlurResult form = BlurResult::FullSize);

}  // namespace ui

// The one seam through which the toolkit measures text. Layout (label sizes, wrapping, button content) asks
// only this, so geometry computed from text is exact and the same on every machine; drawing uses real glyphs
// and may differ from the model by a little. The default is DefaultTextMetrics; a test may install another.
#pragma once

#include <memory>
#include <string_view>

#include "platform/ui/Font.h"

namespace ui {

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // The horizontal advance of one character, in points.
  virtual double advance(char32_t character, const Font& font) const = 0;
  // The advance of `character` where `next` follows it (0 at the end of the text): a selector after a character
  // can change how it is drawn. The advance alone unless a model says otherwise.
  virtual double advanceFollowedBy(char32_t character, char32_t next, const Font& font) const {
    (void)next;
    return advance(character, font);
  }
  // The advance of one grapheme cluster (a character with the marks, selectors, joiners and modifiers Unicode keeps
  // with it, or a flag's two letters), in points: what layout places and wraps as one. The sum of its characters'
  // advances unless a model says otherwise, as one that knows which clusters are drawn as one picture does.
  virtual double clusterAdvance(std::u32string_view cluster, const Font& font) const {
    double width = 0;
    for (size_t i = 0; i < cluster.size(); ++i) {
      width += advanceFollowedBy(cluster[i], i + 1 < cluster.size() ? cluster[i + 1] : 0, font);
    }
    return width;
  }
  // Height above the baseline (positive) and below it (negative), in points.
  virtual double ascender(const Font& font) const = 0;
  virtual double descender(const Font& font) const = 0;

  // The metrics in force for the current Process (the default model when no Process runs). Main thread.
  static const TextMetrics& current();
  // Installs other metrics for the current Process; null puts the default back. Main thread.
  static void setCurrent(std::shared_ptr<const TextMetrics> metrics);
};

}  // namespace ui

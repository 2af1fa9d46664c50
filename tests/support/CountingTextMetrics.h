// The text model a Process had, counting the characters laid out with it: a test installs it to tell what a
// screenful costs from what a whole text would. Main thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ui/TextMetrics.h"

namespace velmo_test {

class CountingTextMetrics : public ui::TextMetrics {
 public:
  // `base` must outlive this (the default model lives as long as the program).
  explicit CountingTextMetrics(const ui::TextMetrics& base) : base_(base) {}
  double advance(char32_t character, const ui::Font& font) const override {
    ++measured;
    return base_.advance(character, font);
  }
  double advanceFollowedBy(char32_t character, char32_t next, const ui::Font& font) const override {
    ++measured;
    return base_.advanceFollowedBy(character, next, font);
  }
  // Measured as the base measures it (a cluster drawn as one picture is one em there), each character counted.
  double clusterAdvance(std::u32string_view cluster, const ui::Font& font) const override {
    measured += cluster.size();
    return base_.clusterAdvance(cluster, font);
  }
  double ascender(const ui::Font& font) const override { return base_.ascender(font); }
  double descender(const ui::Font& font) const override { return base_.descender(font); }

  mutable size_t measured = 0;

 private:
  const ui::TextMetrics& base_;
};

}  // namespace velmo_test

// The screen as `velmo` saves it (`png`), read back for the tests that look at what is drawn: the pixels of a
// region of the window, counted by what they look like.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/Program.h"
#include "platform/ui/Image.h"

namespace velmo_test {

// The picture `png` writes into `file`, at the screen's scale of 2; null when it could not be saved or read.
inline ui::ImagePtr savedScreen(velmo_app::Program& program, const std::filesystem::path& file) {
  if (program.execute("png " + file.string()) != velmo_app::Outcome::Done) return nullptr;
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ui::Image::withData(bytes, 2);
}

// The pixels of `region` (points, window coordinates) that `looks` takes, one per device pixel.
inline int pixelsIn(const ui::Image& picture, const ui::Rect& region,
                    const std::function<bool(const ui::Color&)>& looks) {
  int count = 0;
  for (double y = region.minY() + 0.25; y < region.maxY(); y += 0.5) {
    for (double x = region.minX() + 0.25; x < region.maxX(); x += 0.5) {
      if (looks(picture.colorAtPoint({x, y}))) ++count;
    }
  }
  return count;
}

inline bool isColour(const ui::Color& c, int red, int green, int blue, int within = 3) {
  return std::abs(c.red255() - red) <= within && std::abs(c.green255() - green) <= within &&
         std::abs(c.blue255() - blue) <= within;
}

// Light marks: what a white stroke leaves, at least half way to white.
inline bool isLight(const ui::Color& c) { return c.red255() > 140 && c.green255() > 140 && c.blue255() > 140; }

// Dark ink: black or grey text on a light ground.
inline bool isDark(const ui::Color& c) { return c.red255() < 120 && c.green255() < 120 && c.blue255() < 120; }

}  // namespace velmo_test

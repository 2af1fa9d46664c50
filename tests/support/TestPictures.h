// Pictures for tests that serve or cache them.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "support/FakeBackend.h"

namespace velmo_test {

// The PNG bytes of a picture of one colour.
std::string solidPng(int width, int height, const ui::Color& color = ui::Color::redColor());
// The PNG bytes of a QR code of `text`, black on white, `side` pixels square, made with the app's own writer.
std::string qrCodePng(const std::string& text, int side = 240);
// The bytes of a 4 x 2 animated GIF with one frame per delay (hundredths of a second); frame i is red, blue,
// green or black by i modulo 4. What this device's camera records as a movie.
std::string gifMovie(const std::vector<int>& delays);
// A real PNG of `width` x `height` transparent pixels in a file of a few dozen kilobytes: 8192 x 4096 makes 128 MB of
// pixels from about 130 KB.
std::string pngBomb(int width, int height);
// A reply that serves `bytes` as a PNG picture.
Reply pngReply(std::string bytes);

}  // namespace velmo_test

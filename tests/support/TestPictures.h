// Pictures for tests that serve or cache them.
#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "support/FakeBackend.h"

namespace velmo_test {

// The PNG bytes of a picture of one colour.
std::string solidPng(int width, int height, const ui::Color& color = ui::Color::redColor());
// The PNG bytes of a QR code of `text`, black on white, `side` pixels square, made with the app's own writer.
std::string qrCodePng(const std::string& text, int side = 240);
// A reply that serves `bytes` as a PNG picture.
Reply pngReply(std::string bytes);

}  // namespace velmo_test

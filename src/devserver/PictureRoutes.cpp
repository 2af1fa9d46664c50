// Pictures for the demo data's addresses (merchant logos, user avatars, and through the chat file routes the
// chat photos), drawn on request so the program shows them instead of placeholders: a tile in a colour taken
// from the picture's name, the same picture for the same name every time.
#include <httplib.h>

#include <cstdint>
#include <string>

#include "devserver/DevServerState.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace devserver {

namespace {

constexpr int kSide = 96;

}  // namespace

std::string drawnPicture(const std::string& name) {
  uint32_t hash = 2166136261u;  // FNV-1a: any stable spread of names over colours will do
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  const int red = 120 + static_cast<int>(hash & 0x7f);
  const int green = 120 + static_cast<int>((hash >> 8) & 0x7f);
  const int blue = 120 + static_cast<int>((hash >> 16) & 0x7f);
  const ui::Color fill = ui::Color::rgb255(red, green, blue);
  const ui::Color mark = ui::Color::rgb255(red * 3 / 5, green * 3 / 5, blue * 3 / 5);
  ui::Bitmap bitmap(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int dx = x - kSide / 2;
      const int dy = y - kSide / 2;
      bitmap.setColorAt(x, y, dx * dx + dy * dy < (kSide / 4) * (kSide / 4) ? mark : fill);
    }
  }
  return ui::pngRepresentation(ui::Image(bitmap, 1)).value_or("");
}

void addPictureRoutes(RouteTable& server) {
  server.Get(R"(/img/([A-Za-z0-9_-]{1,64})\.png)", [](const httplib::Request& request, httplib::Response& response) {
    const std::string picture = drawnPicture(request.matches[1].str());
    if (picture.empty()) {
      response.status = 500;
      return;
    }
    response.set_content(picture, "image/png");
  });
}

}  // namespace devserver

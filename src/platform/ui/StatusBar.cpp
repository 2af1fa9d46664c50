#include "platform/ui/StatusBar.h"

#include <numbers>

#include "platform/device/Device.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/GraphicsContext.h"

namespace ui {
namespace {

constexpr double kStatusEdge = 6;
constexpr double kStatusSignalDot = 5.5;
constexpr double kStatusSignalGap = 1;
constexpr int kStatusSignalDots = 5;
constexpr double kStatusBatteryWidth = 24;
constexpr double kStatusBatteryHeight = 10.5;
// Grounds lighter than this take dark marks, darker than the other light ones: white marks on the composers' bar
// (0.97) or black ones on the app's bar (0.14) could not be read.
constexpr double kLightGround = 0.6;
constexpr double kDarkGround = 0.4;

// Full strength: the device reports no signal of its own, and a phone on the air shows all five.
void drawStatusSignal(GraphicsContext& context, double mid) {
  for (int i = 0; i < kStatusSignalDots; ++i) {
    context.addEllipse({kStatusEdge + i * (kStatusSignalDot + kStatusSignalGap), mid - kStatusSignalDot / 2,
                        kStatusSignalDot, kStatusSignalDot});
  }
  context.fillPath();
}

// The fan of three arcs over a dot, opening upwards.
void drawStatusWifi(GraphicsContext& context, double left, double mid) {
  const Point centre{left + 8, mid + 5};
  const double start = -std::numbers::pi * 3 / 4;
  const double end = -std::numbers::pi / 4;
  context.setLineWidth(1.6);
  for (double radius : {3.5, 6.8, 10.0}) {
    context.addArc(centre, radius, start, end, true);
    context.strokePath();
  }
  context.addEllipse({centre.x - 1.2, centre.y - 1.2, 2.4, 2.4});
  context.fillPath();
}

// A full battery: the outline, its nub and the charge filling it.
void drawStatusBattery(GraphicsContext& context, double right, double mid) {
  const Rect body{right - kStatusBatteryWidth - 2, mid - kStatusBatteryHeight / 2, kStatusBatteryWidth,
                  kStatusBatteryHeight};
  context.setLineWidth(1);
  context.addRoundedRect(body.insetBy(0.5, 0.5), 2.5);
  context.strokePath();
  context.fillRect(body.insetBy(2, 2));
  context.fillRect({body.maxX(), mid - 2, 1.5, 4});
}

}  // namespace

std::string StatusBar::timeText() {
  return platform::intl::DateFormatter::localizedStringFromDate(
      platform::currentWallTime(), platform::intl::DateFormatterStyle::None, platform::intl::DateFormatterStyle::Short);
}

StatusBarStyle StatusBar::styleOver(const Image& drawn, double width) {
  // The ground's lightness, one sample a point, by how much of it is drawn.
  double light = 0;
  double cover = 0;
  for (double y = 0.5; y < kHeight; y += 1) {
    for (double x = 0.5; x < width; x += 1) {
      const Color c = drawn.colorAtPoint({x, y});
      light += c.alpha * (c.red + c.green + c.blue) / 3;
      cover += c.alpha;
    }
  }
  const StatusBarStyle app = Application::shared().statusBarStyle();
  if (cover <= 0) return app;
  const double lightness = light / cover;
  if (lightness >= kLightGround) return StatusBarStyle::Default;
  if (lightness <= kDarkGround) return StatusBarStyle::LightContent;
  return app;
}

void StatusBar::draw(GraphicsContext& context, double width) {
  // Only the strip is looked at: a copy of the whole screen made every picture a quarter slower.
  const ImagePtr ground = context.makeImage({0, 0, width, kHeight});
  const StatusBarStyle style = ground ? styleOver(*ground, width) : Application::shared().statusBarStyle();
  const Color ink = style == StatusBarStyle::LightContent ? Color::whiteColor() : Color::blackColor();
  const double mid = kHeight / 2;
  context.saveState();
  context.setFillColor(ink);
  context.setStrokeColor(ink);
  drawStatusSignal(context, mid);
  if (platform::Device::current().reachability() == platform::NetworkReachability::WiFi) {
    drawStatusWifi(context, kStatusEdge + kStatusSignalDots * (kStatusSignalDot + kStatusSignalGap) + 3, mid);
  }
  drawStatusBattery(context, width - kStatusEdge, mid);

  const Font font = Font::boldSystemFont(12);
  const platform::AttributedString time(timeText());
  const TextLayout layout = layoutText(time, TextStyle{font, 0, 1, LineBreakMode::Clip});
  const double height = layout.size.height;
  context.drawText(time, layout, {0, (kHeight - height) / 2, width, height}, TextAlignment::Center, font, ink);
  context.restoreState();
}

}  // namespace ui

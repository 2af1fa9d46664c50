/*
 * Draws a nearby merchant row: logo, name with up to three promotion icons after it, five stars
 * from the service score, rating text, area and category, and the distance from the location
 * manager's current place. rowOf reuses or makes a cell and fills it only when the row index is
 * within the list. nearbyCellData sets the texts and asks for layout; layoutSubviews then narrows
 * the name to its text and moves the icons to follow it. starImages and distanceText work only
 * from their arguments and return empty results for input they can't read.
 */
#include "merchants/CommendTableViewCell.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/session/BaiduLocationManager.h"
#include "platform/device/DeviceProfile.h"
#include "platform/imaging/WebImage.h"
#include "platform/location/GeoDistance.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"
#include "views/ColorHexRGB.h"

namespace {

// Width used to measure the name; the frame is then capped at kMaxNameWidth, so a longer name is
// cut at layout.
constexpr double kNameMeasureWidth = 320;
constexpr double kPromotionGap = 5;

std::shared_ptr<ui::Label> label(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  view->setBackgroundColor(ui::Color::clearColor());
  return view;
}

// A whole decimal number and nothing else around it.
std::optional<double> number(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  // A copy is made because strtod needs a terminated string, and a string_view need not be one.
  const std::string copy(text);
  char* end = nullptr;
  // Cleared so that an ERANGE left by an earlier call is not read as this call's.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // Rejects text with no digits, trailing text such as "12a", values out of range, and inf or nan.
  if (end == copy.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

CommendTableViewCell::CommendTableViewCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  appIcon_ = std::make_shared<ui::ImageView>(ui::Rect(10, 10, 60, 60));
  appIcon_->setCornerRadius(5);
  appIcon_->setClipsToBounds(true);
  appIcon_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(appIcon_);
  // The name starts kMaxNameWidth wide; layoutSubviews narrows it to the text.
  appName_ = label({80, 10, kMaxNameWidth, 20}, 15, "333333");
  appName_->setAccessibilityIdentifier("merchant.name");
  contentView()->addSubview(appName_);
  // The three promotion icons get only a size here; their x is set on each layout from the name's
  // right edge.
  for (auto* slot : {&promotionImage1_, &promotionImage2_, &promotionImage3_}) {
    *slot = std::make_shared<ui::ImageView>(ui::Rect(0, 12, 16, 16));
    contentView()->addSubview(*slot);
  }
  for (size_t i = 0; i < stars_.size(); ++i) {
    // Stars are 12 wide on a 14-point step from x 80, so the fifth starts at 136.
    stars_[i] = std::make_shared<ui::ImageView>(ui::Rect(80 + 14 * static_cast<double>(i), 36, 12, 12));
    stars_[i]->setImage(ui::Image::named(kEmptyStar));
    contentView()->addSubview(stars_[i]);
  }
  commentLabel_ = label({156, 34, 100, 16}, 12, "fe6600");
  commentLabel_->setAccessibilityIdentifier("merchant.valuation");
  contentView()->addSubview(commentLabel_);
  appDescripion_ = label({80, 54, 170, 16}, 12, "999999");
  appDescripion_->setAccessibilityIdentifier("merchant.description");
  contentView()->addSubview(appDescripion_);
  timeLabel_ = label({250, 10, 60, 16}, 12, "999999");
  timeLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(timeLabel_);
  distanceLabel_ = label({230, 54, 80, 16}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  distanceLabel_->setAccessibilityIdentifier("merchant.distance");
  contentView()->addSubview(distanceLabel_);
}

std::array<std::string, 5> CommendTableViewCell::starImages(const std::optional<std::string>& servicestar) {
  std::array<std::string, 5> stars;
  // Every star starts empty, so a missing or unknown score shows five empty stars.
  stars.fill(kEmptyStar);
  if (!servicestar) return stars;
  // Only the eleven scores of the service count; "4.5" or "045" are not one of them.
  int score = -1;
  for (int step = 0; step <= 50; step += 5) {
    if (*servicestar == std::to_string(step)) score = step;
  }
  if (score < 0) return stars;
  // Each star covers ten points. For "35", stars one to three have 35, 25 and 15 left and are
  // full, the fourth has 5 left and is half, and the fifth has -5 and stays empty.
  for (int i = 0; i < 5; ++i) {
    const int left = score - 10 * i;
    if (left >= 10) {
      stars[static_cast<size_t>(i)] = kFullStar;
    } else if (left == 5) {
      stars[static_cast<size_t>(i)] = kHalfStar;
    }
  }
  return stars;
}

std::string CommendTableViewCell::distanceText(const std::optional<std::string>& geo, std::optional<double> latitude,
                                               std::optional<double> longitude) {
  // Needs the merchant's "longitude,latitude" text and both device coordinates; if any is missing,
  // no text is shown.
  if (!geo || !latitude || !longitude) return {};
  const std::string_view text = *geo;
  const size_t comma = text.find(',');
  // There must be exactly one comma; none or a second one gives no text.
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return {};
  const auto merchantLongitude = number(text.substr(0, comma));
  const auto merchantLatitude = number(text.substr(comma + 1));
  // A merchant coordinate out of range, or a device coordinate that isn't finite, also gives no
  // text.
  if (!merchantLongitude || !merchantLatitude || std::fabs(*merchantLatitude) > 90 ||
      std::fabs(*merchantLongitude) > 180 || !std::isfinite(*latitude) || !std::isfinite(*longitude)) {
    return {};
  }
  const double d =
      platform::location::distanceBetween({*latitude, *longitude}, {*merchantLatitude, *merchantLongitude});
  if (!std::isfinite(d)) return {};
  // Over 10 km shows the fixed text. From 1000 m, kilometres are cut, not rounded: 2999 m shows
  // "2km", and exactly 10000 shows "10km".
  if (d > 10000) return "10km以上";
  if (d >= 1000) return std::to_string(static_cast<int>(d / 1000)) + "km";
  // Below 1000 m, whole metres are cut as well, so 999.9 shows "999m".
  return std::to_string(static_cast<int>(d)) + "m";
}

std::shared_ptr<CommendTableViewCell> CommendTableViewCell::rowOf(ui::TableView& tableView, const char* identifier,
                                                                const std::vector<NearbyMerchantsModel>& merchants,
                                                                const ui::IndexPath& indexPath) {
  // A dequeued cell of another class counts as none, and a new cell is made.
  auto cell = std::dynamic_pointer_cast<CommendTableViewCell>(tableView.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = std::make_shared<CommendTableViewCell>();
  // A row index outside the list returns the cell unfilled, showing whatever a reused cell last
  // held.
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < merchants.size()) {
    cell->nearbyCellData(merchants[static_cast<size_t>(indexPath.row)]);
  }
  return cell;
}

void CommendTableViewCell::nearbyCellData(const NearbyMerchantsModel& merchant) {
  appName_->setText(merchant.sname.value_or(""));
  // An absent logo is passed as an empty address, together with the same placeholder a new cell
  // starts with.
  platform::imaging::setImageWithURL(*appIcon_, merchant.logo.value_or(""), ui::Image::named(kPlaceholderLogo));
  const auto images = starImages(merchant.servicestar);
  for (size_t i = 0; i < stars_.size(); ++i) stars_[i]->setImage(ui::Image::named(images[i]));
  commentLabel_->setText(merchant.valuation.value_or(""));
  const std::string circle = merchant.businessCircle.value_or("");
  const std::string category = merchant.categlory.value_or("");
  // Without one of the two there is nothing to set apart.
  appDescripion_->setText(circle.empty() || category.empty() ? circle + category : circle + "   " + category);
  const auto& place = BaiduLocationManager::instance().locationModel();
  // With no located place, the distance stays empty; distanceText covers a place that lacks either
  // coordinate.
  distanceLabel_->setText(place ? distanceText(merchant.geo, place->latitude, place->longitude) : std::string());
  // Layout is requested because the name's width, and so the icons' positions, depend on the new
  // text.
  setNeedsLayout();
}

void CommendTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The name is measured on one line, up to 320 wide, in the label's own font.
  const ui::TextStyle style{appName_->font(), kNameMeasureWidth, 1, ui::LineBreakMode::WordWrap};
  const double width = ui::layoutText(platform::AttributedString(appName_->text()), style).size.width;
  const ui::Rect name = appName_->frame();
  // Capped at kMaxNameWidth, so a short name pulls the icons left and a long one is cut.
  appName_->setFrame({name.x(), name.y(), std::min(width, kMaxNameWidth), name.height()});
  double x = appName_->frame().maxX();
  // Each icon sits 5 past the one before it, and the first sits 5 past the name. A name ending at
  // x 150 puts the 16-wide icons at 155, 176 and 197.
  for (const auto& image : {promotionImage1_, promotionImage2_, promotionImage3_}) {
    const ui::Rect frame = image->frame();
    image->setFrame({x + kPromotionGap, frame.y(), frame.width(), frame.height()});
    x = image->frame().maxX();
  }
}

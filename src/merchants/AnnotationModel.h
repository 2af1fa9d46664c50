#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/location/MapView.h"
#include "platform/ui/Image.h"

// The pin record of both maps: a shop of the store list or a pushed notice, with the two lines of its
// callout. `tag` is the index of its entry in the list the pins were made from, so a callout leads back to that
// entry whatever order the map asked for the pin views in. Main thread.
class AnnotationModel : public platform::location::Annotation {
 public:
  platform::GeoCoordinate coordinate() const override { return coordinate_; }
  void setCoordinate(platform::GeoCoordinate coordinate) { coordinate_ = coordinate; }
  std::string title() const override { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::string subtitle() const override { return subtitle_; }
  void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
  const ui::ImagePtr& image() const { return image_; }
  void setImage(ui::ImagePtr image) { image_ = std::move(image); }
  const ui::ImagePtr& icon() const { return icon_; }
  void setIcon(ui::ImagePtr icon) { icon_ = std::move(icon); }
  const std::string& detail() const { return detail_; }
  void setDetail(std::string detail) { detail_ = std::move(detail); }
  const ui::ImagePtr& rate() const { return rate_; }
  void setRate(ui::ImagePtr rate) { rate_ = std::move(rate); }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  const std::string& btype() const { return btype_; }
  void setBtype(std::string btype) { btype_ = std::move(btype); }

  // The two numbers of a position text ("22.54,113.95"), each read as a single-precision number as the maps
  // place their pins; none unless the text is exactly two finite decimal numbers joined by a comma, so a
  // damaged text shows no pin rather than one read from parts of it.
  static std::optional<std::pair<float, float>> twoNumbers(const std::string& text);

 private:
  platform::GeoCoordinate coordinate_;
  std::string title_;
  std::string subtitle_;
  ui::ImagePtr image_;
  ui::ImagePtr icon_;
  std::string detail_;
  ui::ImagePtr rate_;
  int64_t tag_ = 0;
  std::string btype_;
};

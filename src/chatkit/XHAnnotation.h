// The pin of the location detail screen: a point with a title and a subtitle, the region it stands for and that
// region's radius. Observers hear of a change of the subtitle whenever the radius is set, before the new
// radius is stored and after, as the callout that shows it expects. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/location/CircularRegion.h"
#include "platform/location/MapView.h"

class XHAnnotation : public platform::location::Annotation {
 public:
  // The key that changed, and whether the call comes before (prior) or after the change.
  using ChangeObserver = std::function<void(XHAnnotation& annotation, std::string_view key, bool prior)>;

  XHAnnotation() = default;
  // The coordinate from the region's centre and the radius from its radius.
  XHAnnotation(platform::location::CircularRegion region, std::string title, std::string subtitle);

  platform::GeoCoordinate coordinate() const override { return coordinate_; }
  void setCoordinate(platform::GeoCoordinate coordinate) { coordinate_ = coordinate; }
  std::string title() const override { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  std::string subtitle() const override { return subtitle_; }
  void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
  const platform::location::CircularRegion& region() const { return region_; }
  void setRegion(platform::location::CircularRegion region) { region_ = std::move(region); }
  double radius() const { return radius_; }
  void setRadius(double radius);

  // Kept until the annotation ends.
  void addObserver(ChangeObserver observer) { observers_.push_back(std::move(observer)); }

 private:
  void notify(std::string_view key, bool prior);

  platform::GeoCoordinate coordinate_;
  std::string title_;
  std::string subtitle_;
  platform::location::CircularRegion region_;
  double radius_ = 0;
  std::vector<ChangeObserver> observers_;
};

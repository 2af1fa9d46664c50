// A location message on a map of its own: each time the screen has appeared it pins the message's place, titled
// "MessageLocation" with the message's address as subtitle, and shows 150 metres around it. A message without a
// place gets no pin. Main thread.
#pragma once

#include <memory>

#include "chatkit/XHMessageModel.h"
#include "platform/location/MapView.h"
#include "platform/ui/ViewController.h"

class XHDisplayLocationViewController : public ui::ViewController, public platform::location::MapViewDelegate {
 public:
  // The pin's region and the span of the map around it, metres.
  static constexpr double kRegionRadius = 10;
  static constexpr double kVisibleMetres = 150;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  const std::shared_ptr<XHMessageModel>& message() const { return message_; }
  void setMessage(std::shared_ptr<XHMessageModel> message) { message_ = std::move(message); }
  // Made on first use, with the frame of the screen's view.
  const std::shared_ptr<platform::location::MapView>& mapView();

  void loadLocations();

 private:
  std::shared_ptr<XHMessageModel> message_;
  std::shared_ptr<platform::location::MapView> mapView_;
};

// The strip a phone's keyboard shows above its keys while a field for a code is being edited and a text message
// has just brought one: "来自“信息”" and the code, which a tap types into the field. It stands in the keyboard's
// window, right above the keys, and rides with them. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class Button;

class KeyboardCodeOffer : public View {
 public:
  static constexpr double kHeight = 36;

  // The strip across a screen of that width; `use` runs with the code when it is tapped.
  KeyboardCodeOffer(double screenWidth, std::function<void(const std::string& code)> use);

  void offer(const std::string& code);
  const std::string& code() const { return code_; }
  const std::shared_ptr<Button>& button() const { return button_; }

 private:
  std::string code_;
  std::function<void(const std::string&)> use_;
  std::shared_ptr<Button> button_;
};

}  // namespace ui

// "修改签名": the user's signature in a multi-line text view, at most 30 characters (UTF-16 units), sent as a
// profile update and written into the session's profile and the user store before the screen pops. The right
// button is off while the text is too long. Pushed by the profile editor. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TextView.h"
#include "views/BaseViewController.h"

class InputTextViewController : public BaseViewController, public ui::TextViewDelegate {
 public:
  static constexpr long kTypeSignature = 0;
  static constexpr size_t kSignatureLimit = 30;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  long type() const { return type_; }
  void setType(long type) { type_ = type; }
  const std::shared_ptr<ui::TextView>& inputView() const { return inputView_; }

  void initUI();
  void onTapRightButton() override;
  void operate();

  bool shouldChangeTextInRange(ui::TextView& textView, ui::TextRange range, const std::string& replacement) override;

 private:
  std::shared_ptr<InputTextViewController> self();
  void setRightButtonEnabled(bool enabled);
  void sent(bool success, const std::optional<std::string>& message, const std::string& text);

  long type_ = kTypeSignature;
  std::shared_ptr<ui::TextView> inputView_;
};

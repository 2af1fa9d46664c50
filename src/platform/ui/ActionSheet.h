// The system action sheet: a title and buttons rising from the bottom of the window. Button indices: the
// destructive button first when there is one, then the others in order, then the cancel button. A tap on a
// button tells the delegate its index and takes the sheet away. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void clickedButtonAtIndex(ActionSheet&, long /*buttonIndex*/) {}
  virtual void didDismissWithButtonIndex(ActionSheet&, long /*buttonIndex*/) {}
};

class ActionSheet : public View {
 public:
  ActionSheet(std::string title, const std::shared_ptr<ActionSheetDelegate>& delegate,
              std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ActionSheetDelegate>& delegate) { delegate_ = delegate; }
  long numberOfButtons() const { return static_cast<long>(titles_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  long destructiveButtonIndex() const { return destructiveIndex_; }
  std::shared_ptr<Button> buttonAtIndex(long index) const;

  // Over the window of `view` (over `view` itself when it is in no window).
  void showInView(View& view);
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndex(long index, bool animated);

  void layoutSubviews() override;

 private:
  void add(std::string title);
  void buttonTapped(long index);

  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> titles_;
  long cancelIndex_ = -1;
  long destructiveIndex_ = -1;
  std::shared_ptr<View> panel_;
  std::shared_ptr<Label> titleLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool visible_ = false;
};

}  // namespace ui

// The placeholder a list or detail screen shows instead of its content when there is nothing to show or
// loading failed: a picture, one grey line of text and, in the retry layout, a highlighted word of it (such as
// "重试") that a person taps to ask the screen to try again. The view never decides what a tap means: its
// owner reads back highlightedText in retryFetchingData. The large-picture layout has nothing to tap.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CustomPromptViewDelegate {
 public:
  virtual ~CustomPromptViewDelegate() = default;
  virtual void retryFetchingData() {}
};

class CustomPromptView : public ui::View {
 public:
  // The retry layout: the picture "cloud" and "加载异常，请重试" with "重试" highlighted unless told otherwise.
  explicit CustomPromptView(ui::Rect frame = {});
  CustomPromptView(ui::Rect frame, ui::ImagePtr image);
  CustomPromptView(ui::Rect frame, const std::string& fullText, const std::string& highlightText);
  CustomPromptView(ui::Rect frame, ui::ImagePtr image, const std::string& fullText, const std::string& highlightText);
  // The large-picture layout: a 320 × 124 picture over the text, shown plain.
  CustomPromptView(ui::Rect frame, ui::ImagePtr image, const std::string& text);

  // Replaces the tip. A highlight with something besides blanks colours its last occurrence in the full text
  // green and makes the tip tappable; otherwise the tip is plain and taps do nothing. The highlight is kept as
  // given, blanks and all.
  void setFullText(const std::string& fullText, const std::string& highlightText);
  // Shows the words of a page or list that did not load, with nothing to tap: the picture "cloud" and
  // "加载异常，请重试", or "no_network" and "无网络，请重试" when the device is offline.
  void showLoadFailure(bool online);
  // The action button's action: asks the delegate to retry.
  void retryButtonClicked();

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ui::Label>& tipLabel() const { return tipLabel_; }
  // Null in the large-picture layout.
  const std::shared_ptr<ui::Button>& actionButton() const { return actionButton_; }
  const std::string& highlightedText() const { return highlightedText_; }
  std::shared_ptr<CustomPromptViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomPromptViewDelegate>& delegate) { delegate_ = delegate; }

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> tipLabel_;
  std::shared_ptr<ui::Button> actionButton_;
  std::string highlightedText_;
  std::weak_ptr<CustomPromptViewDelegate> delegate_;
};

// The emotion panel's group bar: one 60-point button per group, titled with the group's name, in a strip that
// scrolls sideways when the groups are more than fit, and at its right end, when the bar is made to show it,
// a send button. A tap on a group's button reports that group; a tap on the send button reports the button.
// Made with initWithFrame; the buttons are rebuilt from emotionManagers by reloadData. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "chatkit/XHEmotionManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class XHEmotionSectionBarDelegate {
 public:
  virtual ~XHEmotionSectionBarDelegate() = default;
  virtual void didSelecteEmotionManager(const std::shared_ptr<XHEmotionManager>& emotionManager, long section) = 0;
  virtual void didSelectEmotionStoreButton(ui::Button& storeButton) = 0;
};

class XHEmotionSectionBar : public ui::View {
 public:
  static constexpr double kButtonWidth = 60;

  static std::shared_ptr<XHEmotionSectionBar> initWithFrame(ui::Rect frame, bool showEmotionStoreButton);

  std::shared_ptr<XHEmotionSectionBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<XHEmotionSectionBarDelegate>& delegate) { delegate_ = delegate; }
  const std::vector<std::shared_ptr<XHEmotionManager>>& emotionManagers() const { return emotionManagers_; }
  void setEmotionManagers(std::vector<std::shared_ptr<XHEmotionManager>> managers);
  bool isShowEmotionStoreButton() const { return isShowEmotionStoreButton_; }
  std::shared_ptr<ui::ScrollView> sectionBarScrollView() const { return sectionBarScrollView_.lock(); }
  // Null when the bar was made without it.
  std::shared_ptr<ui::Button> storeManagerItemButton() const { return storeManagerItemButton_.lock(); }

  // Replaces the group buttons with one per group, in order, tagged with the group's index; with no groups the
  // buttons shown stay as they are.
  void reloadData();
  // A custom button of the bar's height whose tap reports its tag as a group.
  std::shared_ptr<ui::Button> cratedButton();
  void sectionButtonClicked(ui::Control& sender);
  void storeButtonClicked(ui::Control& sender);

 protected:
  XHEmotionSectionBar(ui::Rect frame, bool showEmotionStoreButton);
  void didMoveToSuperview() override;

 private:
  void setup();

  std::weak_ptr<XHEmotionSectionBarDelegate> delegate_;
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagers_;
  bool isShowEmotionStoreButton_ = false;
  std::weak_ptr<ui::ScrollView> sectionBarScrollView_;
  std::weak_ptr<ui::Button> storeManagerItemButton_;
};

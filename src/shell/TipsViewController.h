// The demonstration of the free internet access ("演示免费上网"), presented modally in a navigation stack of
// its own by the settings row of that title. It plays the bundle's animated picture "introduction.gif" for
// kPlayingTime seconds, then shows a still picture under a play overlay with a replay button; "关闭" stops the
// animation and dismisses the stack. Main thread.
#pragma once

#include <memory>

#include "platform/runtime/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "views/BaseViewController.h"
#include "views/SvGifView.h"

class TipsViewController : public BaseViewController {
 public:
  // Seconds of playing before the still picture shows: less than one pass of the animation.
  static constexpr double kPlayingTime = 15;
  static constexpr double kGifHeight = 250;
  static constexpr const char* kStillImage = "introduction_still";
  static constexpr const char* kPlayImage = "icon_introduction_play";

  TipsViewController();

  void viewDidLoad() override;
  // "关闭": stops playing, then the presented stack goes.
  void onTapRightButton() override;

  // The replay button (the sender is not used): plays again, and stops kPlayingTime seconds later.
  void replayGif();
  void stopPlaying();
  // Playing: the animation's container shows; stopped: the still picture, its overlay and the replay button.
  void showGifView(bool playing);

  // Made on first use from the bundle's "introduction.gif", as wide as the screen's view and kGifHeight high.
  std::shared_ptr<SvGifView> gifView();

  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ui::View>& playView() const { return playView_; }
  const std::shared_ptr<ui::Button>& replayButton() const { return replayButton_; }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }

 private:
  void buildViews();

  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::View> playView_;
  std::shared_ptr<ui::Button> replayButton_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<SvGifView> gifView_;
  platform::TaskHandle pendingStop_;
};

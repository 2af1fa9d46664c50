/*
 * Builds the tips screen and cycles it between playing the animation and a still picture with a
 * replay button. buildViews lays out the views, then viewDidLoad puts the animation into
 * containerView_ and starts it. replayGif shows the container, starts the animation, and schedules
 * stopPlaying through pendingStop_. showGifView is the only place that toggles the playing and
 * stopped views. A replay cancels the pending stop before scheduling a new one, so only one is
 * ever waiting.
 */
#include "shell/TipsViewController.h"

#include <chrono>

#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace {

// The block under the picture: its height, and where it goes on the 3.5-inch screen.
constexpr double kContentHeight = 151;
constexpr double kSmallScreenContentY = 265;
constexpr double kTipsBarsHeight = 64;

// True only for a 640 × 960 mode. A device that reports no mode counts as not small.
bool hasSmallScreenMode() {
  const auto mode = platform::Device::current().screenCurrentMode();
  return mode && mode->width == 640 && mode->height == 960;
}

}  // namespace

TipsViewController::TipsViewController() {
  // The first screen of its own stack: its picture starts under the bar, not behind it. Set before the view
  // loads, as the stack places its first screen before loading it.
  setEdgesForExtendedLayout(ui::RectEdge::None);
}

void TipsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(platform::Bundle::main().localizedString("演示免费上网"));
  initRightButtonWithTitle("关闭");
  buildViews();
  // Added after buildViews because the container must exist. It goes inside the container so that
  // hiding the container hides the animation.
  containerView_->addSubview(gifView());
  replayGif();
  if (hasSmallScreenMode()) {
    // Only y changes, to kSmallScreenContentY; x, width and height stay as buildViews set them.
    ui::Rect frame = contentView_->frame();
    contentView_->setFrame({frame.x(), kSmallScreenContentY, frame.width(), frame.height()});
  }
}

void TipsViewController::buildViews() {
  const auto screen = platform::Device::current().screenBounds();
  const double width = screen.width;
  auto root = view();
  root->setBackgroundColor(ui::Color::whiteColor());

  // Added in this order, the still picture covers the container and the overlay covers both. While
  // playing, the still and the overlay are hidden, so the container shows through.
  containerView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, kGifHeight));
  root->addSubview(containerView_);
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, kGifHeight));
  imageView_->setImage(ui::Image::named(kStillImage));
  root->addSubview(imageView_);
  playView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, kGifHeight));
  playView_->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0.4));
  auto play = std::make_shared<ui::ImageView>(ui::Image::named(kPlayImage));
  play->setCenter({width / 2, kGifHeight / 2});
  playView_->addSubview(play);
  root->addSubview(playView_);

  // Placed just above the bottom: y = height − 64 − 151. On a 667-point-high screen that gives
  // 452.
  contentView_ =
      std::make_shared<ui::View>(ui::Rect(0, screen.height - kTipsBarsHeight - kContentHeight, width, kContentHeight));
  auto steps = std::make_shared<ui::Label>(ui::Rect(20, 10, width - 40, 70));
  steps->setNumberOfLines(0);
  steps->setFont(ui::Font::systemFont(14));
  steps->setTextColor(ui::Color::rgb255(51, 51, 51));
  steps->setTextAlignment(ui::TextAlignment::Center);
  steps->setText("连上商家的维墨WiFi，打开维墨，\n在商家页面点击上网，即可免费上网");
  contentView_->addSubview(steps);
  // Centred: for a 375-point-wide screen, x = 187.5 − 60 = 127.5 for the 120-wide button.
  replayButton_ = std::make_shared<ui::Button>(ui::Rect(width / 2 - 60, 95, 120, 36));
  replayButton_->setTitle("重新播放", ui::ControlState::Normal);
  replayButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  replayButton_->setBackgroundColor(ui::Color::rgb255(85, 183, 0));
  replayButton_->setCornerRadius(4);
  replayButton_->addTarget(std::dynamic_pointer_cast<TipsViewController>(shared_from_this()),
                           &TipsViewController::replayGif, ui::ControlEvents::TouchUpInside);
  contentView_->addSubview(replayButton_);
  root->addSubview(contentView_);
}

std::shared_ptr<SvGifView> TipsViewController::gifView() {
  if (!gifView_) {
    // The width comes from the view's bounds on first use. Later size changes do not resize it.
    gifView_ = std::make_shared<SvGifView>(ui::Rect(0, 0, view()->bounds().width(), kGifHeight),
                                           platform::Bundle::main().pathForResource("introduction", "gif"));
  }
  return gifView_;
}

void TipsViewController::replayGif() {
  showGifView(true);
  gifView()->startGif();
  // The timed stop holds the screen until it has run, as a delayed perform does; a replay starts its time anew.
  pendingStop_.cancel();
  auto self = std::dynamic_pointer_cast<TipsViewController>(shared_from_this());
  pendingStop_ = platform::Process::current().mainLoop().postAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kPlayingTime)),
      [self] { self->stopPlaying(); });
}

void TipsViewController::stopPlaying() {
  gifView()->stopGif();
  showGifView(false);
}

void TipsViewController::showGifView(bool playing) {
  containerView_->setHidden(!playing);
  imageView_->setHidden(playing);
  playView_->setHidden(playing);
  // The replay button shows only while stopped, so a replay cannot start during playing.
  replayButton_->setHidden(playing);
}

void TipsViewController::onTapRightButton() {
  // The animation stops before the stack is dismissed, so it is not left running while the screen
  // goes.
  stopPlaying();
  dismissViewController(true);
}

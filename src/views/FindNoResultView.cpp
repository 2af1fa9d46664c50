/*
 * Sets the picture and grey message once in the constructor; layoutSubviews recomputes both frames
 * from the current bounds, so the pair stays centred in whatever frame the view is later given.
 */
#include "views/FindNoResultView.h"

#include "platform/ui/Image.h"

namespace {

constexpr double kPicture = 120;
constexpr double kGap = 12;
constexpr double kLine = 20;

}  // namespace

std::shared_ptr<FindNoResultView> FindNoResultView::findNoResultView() {
  return std::make_shared<FindNoResultView>(ui::Rect(0, 0, 320, 200));
}

FindNoResultView::FindNoResultView(ui::Rect frame)
    : View(frame), imageView_(std::make_shared<ui::ImageView>()), messageLabel_(std::make_shared<ui::Label>()) {
  setBackgroundColor(ui::Color::clearColor());
  imageView_->setImage(ui::Image::named("bg_nomessage"));
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  addSubview(imageView_);
  messageLabel_->setText("附近暂时没有内容哦");
  messageLabel_->setFont(ui::Font::systemFont(14));
  messageLabel_->setTextColor(ui::Color::rgb255(162, 162, 162));
  messageLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(messageLabel_);
}

void FindNoResultView::layoutSubviews() {
  const ui::Rect b = bounds();
  // The block is 152 points tall (picture, gap, line); in the factory's 200-high frame it starts
  // at 24, and in a frame under 152 high it overflows both edges equally.
  const double top = (b.height() - kPicture - kGap - kLine) / 2;
  imageView_->setFrame({(b.width() - kPicture) / 2, top, kPicture, kPicture});
  // The message spans the full width with centred text, kGap under the picture: at 24 + 120 + 12 =
  // 156 in that frame.
  messageLabel_->setFrame({0, top + kPicture + kGap, b.width(), kLine});
}

/*
 * Builds the placeholder in one of two layouts. In the retry layout a transparent button lies over
 * the text line, and a tap reaches the delegate only while setFullText has made the line tappable.
 * The shorter constructors fill in the "cloud" picture and the default text, and all end in the
 * four-argument one.
 */
#include "views/CustomPromptView.h"

#include "Utils/StringUtils.h"

namespace {

const ui::Color kTipGrey = ui::Color::rgb255(162, 162, 162);
const char* const kDefaultText = "加载异常，请重试";
const char* const kDefaultHighlight = "重试";

}  // namespace

CustomPromptView::CustomPromptView(ui::Rect frame) : CustomPromptView(frame, ui::Image::named("cloud")) {}

CustomPromptView::CustomPromptView(ui::Rect frame, ui::ImagePtr image)
    : CustomPromptView(frame, std::move(image), kDefaultText, kDefaultHighlight) {}

CustomPromptView::CustomPromptView(ui::Rect frame, const std::string& fullText, const std::string& highlightText)
    : CustomPromptView(frame, ui::Image::named("cloud"), fullText, highlightText) {}

CustomPromptView::CustomPromptView(ui::Rect frame, ui::ImagePtr image, const std::string& fullText,
                                   const std::string& highlightText)
    : View(frame) {
  const double W = frame.width();
  setBackgroundColor(ui::Color::clearColor());
  // The 84-point picture is centred across the view's width; the text line sits 110 points from
  // the top.
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect((W - 84) / 2, 0, 84, 84));
  imageView_->setImage(std::move(image));
  addSubview(imageView_);
  tipLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 110, W, 22));
  tipLabel_->setBackgroundColor(ui::Color::clearColor());
  tipLabel_->setTextColor(kTipGrey);
  tipLabel_->setFont(ui::Font::systemFont(14));
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(tipLabel_);
  // The button takes the label's frame, so the whole line, not only the highlighted word, answers
  // taps.
  actionButton_ = std::make_shared<ui::Button>(tipLabel_->frame(), ui::ButtonType::Custom);
  actionButton_->addTarget(this, &CustomPromptView::retryButtonClicked, ui::ControlEvents::TouchUpInside);
  addSubview(actionButton_);
  setFullText(fullText, highlightText);
}

// This layout makes no action button; setFullText checks for it before use.
CustomPromptView::CustomPromptView(ui::Rect frame, ui::ImagePtr image, const std::string& text) : View(frame) {
  setBackgroundColor(ui::Color::clearColor());
  imageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 320, 124));
  imageView_->setImage(std::move(image));
  addSubview(imageView_);
  tipLabel_ = std::make_shared<ui::Label>(ui::Rect(0, imageView_->frame().maxY() + 10, frame.width(), 24));
  tipLabel_->setBackgroundColor(ui::Color::clearColor());
  tipLabel_->setTextColor(kTipGrey);
  tipLabel_->setFont(ui::Font::systemFont(15));
  tipLabel_->setTextAlignment(ui::TextAlignment::Center);
  tipLabel_->setText(text);
  addSubview(tipLabel_);
}

void CustomPromptView::setFullText(const std::string& fullText, const std::string& highlightText) {
  highlightedText_ = highlightText;
  // A highlight of blanks only, such as "  ", counts as none: the text shows plain and taps are
  // ignored, though highlightedText_ keeps the blanks.
  const bool tappable = !string_utils::trim(highlightText).empty();
  if (tappable) {
    platform::AttributedString shown(fullText);
    // A highlight the text does not hold leaves it plain, but still tappable.
    if (size_t at = fullText.rfind(highlightText); at != std::string::npos) {
      platform::AttributedString::Attributes green;
      green.foregroundColor = platform::AttributedString::Color::rgb(85, 183, 0);
      shown.addAttributes(green, at, highlightText.size());
    }
    tipLabel_->setAttributedText(std::move(shown));
  } else {
    tipLabel_->setText(fullText);
  }
  if (actionButton_) actionButton_->setUserInteractionEnabled(tappable);
}

void CustomPromptView::showLoadFailure(bool online) {
  imageView_->setImage(ui::Image::named(online ? "cloud" : "no_network"));
  // The empty highlight makes the line untappable until setFullText sets a highlight again.
  setFullText(online ? kDefaultText : "无网络，请重试", "");
  setHidden(false);
}

void CustomPromptView::retryButtonClicked() {
  // The delegate is held weakly, so a tap after it is gone does nothing.
  if (auto d = delegate()) d->retryFetchingData();
}

/*
 * Builds the banner once, at construction: a dark rounded view inset from the screen's sides holds
 * three labels stacked from the top. They are a small grey line of fixed text, the sender in bold,
 * and the words wrapped to kWordLines lines. Every frame here is computed from the banner's own
 * width.
 */
#include "platform/ui/MessageBanner.h"

#include <cmath>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"

namespace ui {
namespace {

constexpr double kBannerMargin = 8;
constexpr double kBannerTop = 22;  // just under the status bar's marks
constexpr double kBannerInset = 12;
constexpr double kWordsTop = 38;

}  // namespace

MessageBanner::MessageBanner(double screenWidth, const platform::TextMessage& message)
    : View(Rect(kBannerMargin, kBannerTop, screenWidth - 2 * kBannerMargin, kHeight)) {
  setBackgroundColor(Color::withWhite(0.12, 0.92));
  setCornerRadius(12);
  setUserInteractionEnabled(false);
  setAccessibilityIdentifier("banner.message");
  // Each label spans the banner less its inset on both sides; for a 320-point screen that is 320 −
  // 16 − 24 = 280 points.
  const double width = bounds().width() - 2 * kBannerInset;

  auto app = std::make_shared<Label>(Rect(kBannerInset, 6, width, 14));
  app->setFont(Font::systemFont(11));
  app->setTextColor(Color::withWhite(0.75, 1));
  app->setText("信息");
  addSubview(app);

  auto sender = std::make_shared<Label>(Rect(kBannerInset, 20, width, 17));
  sender->setFont(Font::boldSystemFont(14));
  sender->setTextColor(Color::whiteColor());
  sender->setText(message.sender);
  addSubview(sender);

  // As high as its lines, so that the last is drawn too and a longer text ends there with "…".
  const Font wordsFont = Font::systemFont(12);
  words_ =
      std::make_shared<Label>(Rect(kBannerInset, kWordsTop, width, std::ceil(kWordLines * wordsFont.lineHeight())));
  words_->setFont(wordsFont);
  words_->setTextColor(Color::whiteColor());
  words_->setNumberOfLines(kWordLines);
  words_->setText(message.text);
  words_->setAccessibilityIdentifier("banner.message.words");
  addSubview(words_);
}

}  // namespace ui

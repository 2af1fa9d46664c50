/*
 * Shows one chat message inside a row: a stretchable bubble for text and voice, a plain picture
 * for emotions, or a photo view for photo, video and location. The static measuring methods give a
 * message's bubble size. Both the list's sizing and this view's layout use them, with the same
 * font. configureCellWithMessage stores the message, shows and hides subviews for its kind, fills
 * their content and asks for layout. layoutSubviews then places every subview around bubbleFrame.
 * The font set through the appearance is kept in one mutex-guarded per-Process record.
 */
#include "chatkit/XHMessageBubbleView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessageBubbleFactory.h"
#include "chatkit/XHMessageBubbleHelper.h"
#include "platform/device/Device.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextLayout.h"

namespace {

// The failed-send mark: its side, and the room between it and the bubble.
constexpr double kSendFailedSide = 20;
// The failed mark sits this far left of the bubble, or of the voice length label.
constexpr double kSendFailedGap = 4;
// From the bubble's lower edge to the failed mark's, for a bubble of more than a line: the mark stands level with
// the last line.
constexpr double kSendFailedFromEnd = 12;

// What the class's appearance proxy holds, one per Process.
struct BubbleAppearance {
  // Guards the font, because measuring may run off the main thread.
  std::mutex mutex;
  // Holds no value until setAppearanceFont is called.
  std::optional<ui::Font> font;
};

BubbleAppearance& bubbleAppearance() { return platform::Process::current().singleton<BubbleAppearance>(); }

// Measuring and the text label both use this font, so measured sizes match what is drawn.
ui::Font measuringFont() { return XHMessageBubbleView::appearanceFont().value_or(ui::Font::systemFont(16)); }

// These kinds are laid out in the bubble frame itself; the photo kinds instead fill the photo
// view.
bool isBubbleKind(XHMessageMediaKind kind) {
  return kind == XHMessageMediaKind::Text || kind == XHMessageMediaKind::Voice || kind == XHMessageMediaKind::Emotion;
}

bool isPhotoKind(XHMessageMediaKind kind) {
  return kind == XHMessageMediaKind::Photo || kind == XHMessageMediaKind::Video ||
         kind == XHMessageMediaKind::LocalPosition;
}

// The animated picture of a GIF file; null for a missing, oversized or undecodable one.
ui::ImagePtr emotionImageAtPath(const std::string& path) {
  // Opened at the end so that tellg gives the size. The size is checked before any bytes are read,
  // so the file limit also bounds the allocation.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return nullptr;
  const std::streamoff size = file.tellg();
  if (size <= 0 || static_cast<unsigned long long>(size) > XHMessageBubbleView::kMaxEmotionFileBytes) return nullptr;
  std::string bytes(static_cast<size_t>(size), '\0');
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return nullptr;
  auto frames = ui::decodeGifFrames(bytes);
  if (!frames || frames->empty()) return nullptr;
  std::vector<ui::ImagePtr> images;
  double duration = 0;
  // The animation lasts the sum of the frame delays. For example, 10 frames of 0.1 s make 1.0 s.
  for (auto& frame : *frames) {
    images.push_back(std::move(frame.image));
    duration += frame.delay;
  }
  return ui::Image::animated(std::move(images), duration);
}

}  // namespace

// Floors the minimum edges and ceils the maximum edges, so the result covers the rect. For
// example, x 10.3 and width 20.4 give x 10 and width 21.
ui::Rect xh_bubble::integral(const ui::Rect& rect) {
  // A hair's tolerance keeps sums such as 0.1 + 0.2 from growing a whole point.
  const double minX = std::floor(rect.minX() + 1e-9);
  const double minY = std::floor(rect.minY() + 1e-9);
  const double maxX = std::ceil(rect.maxX() - 1e-9);
  const double maxY = std::ceil(rect.maxY() - 1e-9);
  return {minX, minY, maxX - minX, maxY - minY};
}

// Builds every subview at once; setup configures them for the message when one is given.
XHMessageBubbleView::XHMessageBubbleView(const ui::Rect& frame, std::shared_ptr<XHMessageModel> message)
    : ui::View(frame), message_(std::move(message)) {
  setup();
}

std::shared_ptr<XHMessageBubbleView> XHMessageBubbleView::initWithFrame(const ui::Rect& frame,
                                                                        std::shared_ptr<XHMessageModel> message) {
  return std::make_shared<XHMessageBubbleView>(frame, std::move(message));
}

// Each subview is made once and then only shown, hidden or moved per message; the voice animation
// view is the one exception and is made per voice message. The play icon and the address label are
// children of the photo view, so they move with it.
void XHMessageBubbleView::setup() {
  auto bubbleImageView = std::make_shared<ui::ImageView>(bounds());
  bubbleImageView->setUserInteractionEnabled(true);
  addSubview(bubbleImageView);
  bubbleImageView_ = bubbleImageView;

  auto textView = std::make_shared<ui::Label>();
  textView->setBackgroundColor(ui::Color::clearColor());
  textView->setNumberOfLines(0);
  textView->setLineBreakMode(ui::LineBreakMode::WordWrap);
  textView->setLineSpacing(kTextLineSpacing);
  textView->setFont(measuringFont());
  textView->setTextAlignment(ui::TextAlignment::Left);
  addSubview(textView);
  displayTextView_ = textView;

  auto photo = std::make_shared<XHBubblePhotoImageView>();
  auto play = std::make_shared<ui::ImageView>(ui::Image::named("MessageVideoPlay"));
  photo->addSubview(play);
  videoPlayImageView_ = play;
  auto address = std::make_shared<ui::Label>();
  address->setNumberOfLines(0);
  address->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  address->setTextColor(ui::Color::whiteColor());
  address->setBackgroundColor(ui::Color::clearColor());
  address->setFont(ui::Font::systemFont(12));
  photo->addSubview(address);
  geolocationsLabel_ = address;
  addSubview(photo);
  bubblePhotoImageView_ = photo;

  // Its width of 30 sets how far it reaches from the bubble's edge; its y of 20 is never changed
  // by layout.
  auto duration = std::make_shared<ui::Label>(ui::Rect{0, 20, 30, 30});
  duration->setTextColor(ui::Color::lightGrayColor());
  duration->setBackgroundColor(ui::Color::clearColor());
  duration->setFont(ui::Font::systemFont(13));
  duration->setTextAlignment(ui::TextAlignment::Right);
  duration->setHidden(true);
  addSubview(duration);
  voiceDurationLabel_ = duration;

  auto emotion = std::make_shared<ui::ImageView>();
  addSubview(emotion);
  emotionImageView_ = emotion;

  // A corner radius of half its 10-point side makes the dot a circle.
  auto dot = std::make_shared<ui::View>(ui::Rect{0, 0, 10, 10});
  dot->setBackgroundColor(ui::Color::redColor());
  dot->setCornerRadius(5);
  dot->setClipsToBounds(true);
  dot->setHidden(true);
  addSubview(dot);
  voiceUnreadDotView_ = dot;

  auto failed = std::make_shared<ui::ImageView>(ui::Image::named("icon_send_fail"));
  failed->setFrame({0, 0, kSendFailedSide, kSendFailedSide});
  failed->setHidden(true);
  addSubview(failed);
  sendFailedImageView_ = failed;

  // Without a message, nothing is configured until configureCellWithMessage.
  if (message_) configureCellWithMessage(message_);
}

std::optional<ui::Font> XHMessageBubbleView::appearanceFont() {
  BubbleAppearance& appearance = bubbleAppearance();
  std::lock_guard lock(appearance.mutex);
  return appearance.font;
}

void XHMessageBubbleView::setAppearanceFont(std::optional<ui::Font> font) {
  BubbleAppearance& appearance = bubbleAppearance();
  std::lock_guard lock(appearance.mutex);
  appearance.font = std::move(font);
}

// Caches the appearance font on first use, so a later appearance change does not reach this view.
// With no appearance font set, it gives system 16 without caching it.
ui::Font XHMessageBubbleView::font() {
  if (font_) return *font_;
  if (auto appearance = appearanceFont()) {
    font_ = appearance;
    return *font_;
  }
  return ui::Font::systemFont(16);
}

// Lays out each newline-separated piece on its own and takes the widest line found. The float
// narrowing and round produce a whole width; for example, 123.4 becomes 123 and 123.5 becomes 124.
double XHMessageBubbleView::neededWidthForText(const std::string& text) {
  const ui::Font font = measuringFont();
  double widest = 0;
  size_t start = 0;
  while (true) {
    const size_t end = text.find('\n', start);
    const std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const ui::TextLayout layout =
        ui::layoutText(platform::AttributedString(piece), ui::TextStyle{font, 0, 1, ui::LineBreakMode::Clip});
    for (const ui::TextLine& line : layout.lines) widest = std::max(widest, line.width);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::round(static_cast<double>(static_cast<float>(widest)));
}

// Wraps within a share of the screen width: 0.8 on a pad, 0.55 otherwise. For example, a 375-point
// screen gives 206.25. The unwrapped width is used when smaller, so a short text's bubble fits the
// text. The height always comes from the wrapped layout.
ui::Size XHMessageBubbleView::neededSizeForText(const std::string& text) {
  const double ratio =
      platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 0.8 : 0.55;
  const double maxWidth = ui::Screen::mainBounds().width() * ratio;
  auto attributed = XHMessageBubbleHelper::sharedMessageBubbleHelper().bubbleAttributtedStringWithText(text);
  ui::TextStyle style{measuringFont(), maxWidth, 0, ui::LineBreakMode::WordWrap, kTextLineSpacing};
  const ui::Size measured = ui::layoutText(*attributed, style).size;
  return {std::min(neededWidthForText(text), measured.width), measured.height};
}

// Every picture gets the same square; the picture itself is not looked at.
ui::Size XHMessageBubbleView::neededSizeForPhoto(const ui::ImagePtr& /*photo*/) { return {kPhotoSide, kPhotoSide}; }

// The bubble grows for each second past the first. For example, "5" gives d = 4 and the minimum
// width plus 4 times kVoiceWidthPerSecond. "1", "0", empty or non-numeric text, or a non-finite
// value keeps the minimum.
ui::Size XHMessageBubbleView::neededSizeForVoicePath(const std::string& /*voicePath*/,
                                                     const std::string& voiceDuration) {
  double width = kVoiceMinimumWidth;
  if (!voiceDuration.empty()) {
    // The duration text read as a number the way the platform's floatValue reads it: a leading number, 0 when
    // there is none.
    const float seconds = std::strtof(voiceDuration.c_str(), nullptr);
    const float d = seconds - 1;
    if (std::isfinite(d) && d > 0) width = kVoiceMinimumWidth + d * kVoiceWidthPerSecond;
  }
  return {width, kVoiceHeight};
}

// Only text adds insets around its measured size. Emotion and any unlisted kind get the emotion
// square.
ui::Size XHMessageBubbleView::getBubbleFrameWithMessage(const XHMessageModel& message) {
  switch (message.messageMediaType()) {
    case XHMessageMediaKind::Text: {
      const ui::Size text = neededSizeForText(message.text());
      return {text.width + kTextWidthInset, text.height + kTextHeightInset};
    }
    case XHMessageMediaKind::Photo:
      return neededSizeForPhoto(message.photo());
    case XHMessageMediaKind::Video:
      return neededSizeForPhoto(message.videoConverPhoto());
    case XHMessageMediaKind::Voice:
      return neededSizeForVoicePath(message.voicePath(), message.voiceDuration());
    case XHMessageMediaKind::LocalPosition:
      return {kLocationSide, kLocationSide};
    default:
      return {kEmotionSide, kEmotionSide};
  }
}

double XHMessageBubbleView::calculateCellHeightWithMessage(const XHMessageModel& message) {
  return getBubbleFrameWithMessage(message).height;
}

// A null message is stored and then nothing else changes, so the subviews keep showing the
// previous message.
void XHMessageBubbleView::configureCellWithMessage(std::shared_ptr<XHMessageModel> message) {
  message_ = std::move(message);
  if (!message_) return;
  configureBubbleImageView(*message_);
  configureMessageDisplayMediaWithMessage(*message_);
  // The failed mark follows the bubble of the new message.
  setNeedsLayout();
}

// The duration label and unread dot are hidden first and shown again only for voice. The failed
// mark shows only for a failed sending-side message. Photo kinds return early. A kind that is
// neither photo nor bubble leaves the other subviews as they were.
void XHMessageBubbleView::configureBubbleImageView(const XHMessageModel& message) {
  auto durationLabel = voiceDurationLabel();
  auto dot = voiceUnreadDotView();
  auto photo = bubblePhotoImageView();
  auto bubble = bubbleImageView();
  auto text = displayTextView();
  auto emotion = emotionImageView();
  auto play = videoPlayImageView();
  auto address = geolocationsLabel();
  if (durationLabel) durationLabel->setHidden(true);
  if (dot) dot->setHidden(true);
  if (auto failed = sendFailedImageView()) {
    failed->setHidden(!(message.sendFailed() && message.bubbleMessageType() == XHBubbleSide::Sending));
  }

  const XHMessageMediaKind kind = message.messageMediaType();
  if (isPhotoKind(kind)) {
    if (photo) photo->setHidden(false);
    if (play) play->setHidden(kind != XHMessageMediaKind::Video);
    if (address) address->setHidden(kind != XHMessageMediaKind::LocalPosition);
    if (text) text->setHidden(true);
    if (bubble) bubble->setHidden(true);
    if (auto voice = animationVoiceImageView()) voice->setHidden(true);
    if (emotion) emotion->setHidden(true);
    return;
  }
  if (!isBubbleKind(kind)) return;

  if (kind == XHMessageMediaKind::Voice) {
    if (durationLabel) durationLabel->setHidden(false);
    if (dot) dot->setHidden(message.isRead());
  }
  if (bubble) {
    bubble->setImage(XHMessageBubbleFactory::bubbleImageViewForType(message.bubbleMessageType(),
                                                                    XHBubbleImageViewStyleWeChat, kind));
    bubble->setHidden(false);
  }
  if (photo) photo->setHidden(true);
  switch (kind) {
    case XHMessageMediaKind::Text:
      if (text) text->setHidden(false);
      if (auto voice = animationVoiceImageView()) voice->setHidden(true);
      if (emotion) emotion->setHidden(true);
      break;
    case XHMessageMediaKind::Voice: {
      if (text) text->setHidden(true);
      // A new animation view is made for each voice message, because its frames depend on the
      // side. The old one is removed so views do not pile up.
      if (auto old = animationVoiceImageView()) old->removeFromSuperview();
      auto voice =
          XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(message.bubbleMessageType());
      addSubview(voice);
      animationVoiceImageView_ = voice;
      voice->setHidden(false);
      break;
    }
    default:  // an emotion stands without a bubble
      if (text) text->setHidden(true);
      if (emotion) emotion->setHidden(false);
      if (bubble) bubble->setHidden(true);
      if (auto voice = animationVoiceImageView()) voice->setHidden(true);
      break;
  }
}

// Photo and video pass the stored message's side when there is one. A location passes no URLs, so
// only its given picture shows.
void XHMessageBubbleView::configureMessageDisplayMediaWithMessage(const XHMessageModel& message) {
  auto photo = bubblePhotoImageView();
  switch (message.messageMediaType()) {
    case XHMessageMediaKind::Text:
      if (auto text = displayTextView()) {
        text->setFont(measuringFont());
        text->setAttributedText(
            *XHMessageBubbleHelper::sharedMessageBubbleHelper().bubbleAttributtedStringWithText(message.text()));
      }
      break;
    case XHMessageMediaKind::Photo:
      if (photo) {
        photo->configureMessagePhoto(message.photo(), message.thumbnailUrl(), message.originPhotoUrl(),
                                     message_ ? message_->bubbleMessageType() : message.bubbleMessageType());
      }
      break;
    case XHMessageMediaKind::Video:
      if (photo) {
        photo->configureMessagePhoto(message.videoConverPhoto(), message.thumbnailUrl(), message.originPhotoUrl(),
                                     message_ ? message_->bubbleMessageType() : message.bubbleMessageType());
      }
      break;
    case XHMessageMediaKind::Emotion:
      // The GIF is read and decoded from disk on every configure. An empty path leaves the emotion
      // view's previous picture unchanged.
      if (!message.emotionPath().empty()) {
        if (auto emotion = emotionImageView()) emotion->setImage(emotionImageAtPath(message.emotionPath()));
      }
      break;
    case XHMessageMediaKind::LocalPosition:
      if (photo) photo->configureMessagePhoto(message.localPositionPhoto(), {}, {}, message.bubbleMessageType());
      if (auto address = geolocationsLabel()) address->setText(message.geolocations());
      break;
    default:
      break;
  }
  setNeedsLayout();
}

// A sending bubble is right-aligned. For example, bounds 320 wide and a bubble 120 wide give x
// 200. Every bubble starts kBubbleMarginTop down.
ui::Rect XHMessageBubbleView::bubbleFrame() const {
  if (!message_) return {};
  const ui::Size size = getBubbleFrameWithMessage(*message_);
  const double x = message_->bubbleMessageType() == XHBubbleSide::Sending ? bounds().width() - size.width : 0;
  return xh_bubble::integral({x, kBubbleMarginTop, size.width, size.height});
}

// Receiving puts the label just right of the bubble; sending puts it just left. For example,
// bubble minX 200 and label width 30 give x 170. The text alignment keeps the digits against the
// bubble.
void XHMessageBubbleView::configureVoiceDurationLabelFrameWithBubbleFrame(const ui::Rect& bubbleFrame) {
  auto label = voiceDurationLabel();
  if (!label || !message_) return;
  ui::Rect frame = label->frame();
  const bool receiving = message_->bubbleMessageType() == XHBubbleSide::Receiving;
  frame.origin.x = receiving ? bubbleFrame.maxX() : bubbleFrame.minX() - frame.width();
  label->setFrame(frame);
  label->setTextAlignment(receiving ? ui::TextAlignment::Left : ui::TextAlignment::Right);
}

// The bubble frame is ignored; the dot sits at the duration label's x and 10 points above its top.
// With the label's y of 20, that is y 10.
void XHMessageBubbleView::configureVoiceUnreadDotViewFrameWithBubbleFrame(const ui::Rect& /*bubbleFrame*/) {
  auto dot = voiceUnreadDotView();
  auto label = voiceDurationLabel();
  if (!dot || !label) return;
  ui::Rect frame = dot->frame();
  frame.origin = {label->frame().x(), label->frame().y() - 10};
  dot->setFrame(frame);
}

// Text sits 16 points in on the sending side and 23 on the receiving side, with 39 taken off the
// width in all; for example, a 100-wide bubble gives a 61-wide text. Photo kinds put the photo
// view at y 0 rather than at the bubble's top margin.
void XHMessageBubbleView::layoutSubviews() {
  if (!message_) return;
  const XHMessageMediaKind kind = message_->messageMediaType();
  const ui::Rect b = bubbleFrame();
  const bool receiving = message_->bubbleMessageType() == XHBubbleSide::Receiving;
  if (isBubbleKind(kind)) {
    if (auto bubble = bubbleImageView()) bubble->setFrame(b);
    if (auto text = displayTextView()) {
      const double left = message_->bubbleMessageType() == XHBubbleSide::Sending ? 16 : 23;
      text->setFrame(
          xh_bubble::integral({b.x() + left, b.y() + kBubbleMarginTop, b.width() - 39, b.height() - kTextHeightInset}));
    }
    if (auto voice = animationVoiceImageView()) {
      ui::Rect frame = voice->frame();
      frame.origin.x = receiving ? b.minX() + 20 : b.maxX() - 20 - frame.width();
      frame.origin.y = b.height() * 0.5;
      voice->setFrame(frame);
    }
    configureVoiceDurationLabelFrameWithBubbleFrame(b);
    configureVoiceUnreadDotViewFrameWithBubbleFrame(b);
    if (auto emotion = emotionImageView()) emotion->setFrame(b);
  } else if (isPhotoKind(kind)) {
    if (auto photo = bubblePhotoImageView()) photo->setFrame({b.x(), 0, b.width(), b.height()});
    if (auto play = videoPlayImageView()) play->setCenter({b.width() * 0.5, b.height() * 0.5});
    if (auto address = geolocationsLabel()) address->setFrame({11, b.height() - 47, b.width() - 20, 40});
  }
  // For example, a 40-high bubble at y 10 gives a middle of 20 and a last-line value of 18, so the
  // mark sits at 20. A 100-high bubble gives 50 and 78, so it sits at 78.
  if (auto failed = sendFailedImageView()) {
    // Left of the bubble, and of a voice message's length, which stands there too; level with its middle, or with
    // its last line when it is taller than a line: the list shows a message's end after a send, and the mark of a
    // long text at its middle would be screens above it.
    const double beside = kind == XHMessageMediaKind::Voice ? kSendFailedGap + 30 : kSendFailedGap;
    const double middle = b.minY() + (b.height() - kSendFailedSide) / 2;
    const double lastLine = b.maxY() - kSendFailedFromEnd - kSendFailedSide;
    failed->setFrame({b.minX() - beside - kSendFailedSide, std::max(middle, lastLine), kSendFailedSide,
                      kSendFailedSide});
  }
}

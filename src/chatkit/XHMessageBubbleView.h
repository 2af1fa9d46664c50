// The content of one message inside a message row: a stretchable bubble picture behind a text or a voice
// message, the text with its links, phone numbers and dates coloured, the photo bubble for photos, video covers
// and location maps, the voice message's playing animation, duration and unread dot, and an emotion as an
// animated GIF without a bubble. Its class functions size a message's bubble without any view, so the list
// computes row heights from the message alone; they read only the appearance font, the screen width and the
// text model, and may run on a background queue. Everything else: main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "chatkit/XHMessageModel.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class XHBubblePhotoImageView;

class XHMessageBubbleView : public ui::View {
 public:
  // A text's bubble is the text plus 46 across (the text view keeps 16 and 23 of it, the tail's side the
  // wider) and 12 above and below.
  static constexpr double kBubbleMarginTop = 12;
  static constexpr double kTextWidthInset = 46;
  static constexpr double kTextHeightInset = 24;
  static constexpr double kTextLineSpacing = 3;
  static constexpr double kPhotoSide = 120;
  static constexpr double kLocationSide = 119;
  static constexpr double kEmotionSide = 100;
  static constexpr double kVoiceHeight = 42;
  static constexpr double kVoiceMinimumWidth = 100;
  // The width a voice bubble gains per second past the first: 120 points over the next 59 seconds.
  static constexpr double kVoiceWidthPerSecond = 120.0 / 59.0;
  // An emotion file past this is not read.
  static constexpr size_t kMaxEmotionFileBytes = 8 << 20;

  XHMessageBubbleView(const ui::Rect& frame, std::shared_ptr<XHMessageModel> message);
  static std::shared_ptr<XHMessageBubbleView> initWithFrame(const ui::Rect& frame,
                                                            std::shared_ptr<XHMessageModel> message);

  // The class's appearance font, which the chat screens set (the system font of 16) and the sizes and the text
  // view use; none until set, and then the sizes use the system font of 16 too. Any thread.
  static std::optional<ui::Font> appearanceFont();
  static void setAppearanceFont(std::optional<ui::Font> font);

  // --- Sizes from the message alone. Any thread.
  // The widest line of the text, each line measured alone in one line, rounded to whole points.
  static double neededWidthForText(const std::string& text);
  // The text wrapped at 0.55 of the screen's width (0.8 on a tablet) with line spacing 3.
  static ui::Size neededSizeForText(const std::string& text);
  // 120 × 120 whatever the picture.
  static ui::Size neededSizeForPhoto(const ui::ImagePtr& photo);
  // 42 high; 100 wide up to one second, then 120/59 more per second, without an upper bound.
  static ui::Size neededSizeForVoicePath(const std::string& voicePath, const std::string& voiceDuration);
  static ui::Size getBubbleFrameWithMessage(const XHMessageModel& message);
  static double calculateCellHeightWithMessage(const XHMessageModel& message);

  const std::shared_ptr<XHMessageModel>& message() const { return message_; }
  std::shared_ptr<ui::Label> displayTextView() const { return displayTextView_.lock(); }
  std::shared_ptr<ui::ImageView> bubbleImageView() const { return bubbleImageView_.lock(); }
  std::shared_ptr<ui::ImageView> emotionImageView() const { return emotionImageView_.lock(); }
  std::shared_ptr<ui::ImageView> animationVoiceImageView() const { return animationVoiceImageView_.lock(); }
  std::shared_ptr<ui::View> voiceUnreadDotView() const { return voiceUnreadDotView_.lock(); }
  std::shared_ptr<ui::Label> voiceDurationLabel() const { return voiceDurationLabel_.lock(); }
  std::shared_ptr<XHBubblePhotoImageView> bubblePhotoImageView() const { return bubblePhotoImageView_.lock(); }
  std::shared_ptr<ui::ImageView> videoPlayImageView() const { return videoPlayImageView_.lock(); }
  std::shared_ptr<ui::Label> geolocationsLabel() const { return geolocationsLabel_.lock(); }
  // The mark beside an own message that could not go out; hidden otherwise.
  std::shared_ptr<ui::ImageView> sendFailedImageView() const { return sendFailedImageView_.lock(); }

  // The stored font, else the appearance font (then stored), else the system font of 16.
  ui::Font font();
  void setFont(const ui::Font& font) { font_ = font; }

  // Stores the message, shows the parts of its kind and puts its content in.
  void configureCellWithMessage(std::shared_ptr<XHMessageModel> message);
  void configureBubbleImageView(const XHMessageModel& message);
  void configureMessageDisplayMediaWithMessage(const XHMessageModel& message);

  // Where the bubble stands in the view: against the right edge for the sending side, else the left, 12 from
  // the top, expanded to whole points.
  ui::Rect bubbleFrame() const;
  void configureVoiceDurationLabelFrameWithBubbleFrame(const ui::Rect& bubbleFrame);
  void configureVoiceUnreadDotViewFrameWithBubbleFrame(const ui::Rect& bubbleFrame);

  void layoutSubviews() override;

 private:
  void setup();

  std::shared_ptr<XHMessageModel> message_;
  std::weak_ptr<ui::Label> displayTextView_;
  std::weak_ptr<ui::ImageView> bubbleImageView_;
  std::weak_ptr<ui::ImageView> emotionImageView_;
  std::weak_ptr<ui::ImageView> animationVoiceImageView_;
  std::weak_ptr<ui::View> voiceUnreadDotView_;
  std::weak_ptr<ui::Label> voiceDurationLabel_;
  std::weak_ptr<XHBubblePhotoImageView> bubblePhotoImageView_;
  std::weak_ptr<ui::ImageView> videoPlayImageView_;
  std::weak_ptr<ui::Label> geolocationsLabel_;
  std::weak_ptr<ui::ImageView> sendFailedImageView_;
  std::optional<ui::Font> font_;
};

namespace xh_bubble {
// The smallest rectangle of whole points that holds `rect`.
ui::Rect integral(const ui::Rect& rect);
}  // namespace xh_bubble

/*
 * Chooses bubble artwork from the bundle by side and kind, and builds the voice message's
 * playing-animation view from numbered frames.
 */
#include "chatkit/XHMessageBubbleFactory.h"

#include <string>
#include <vector>

ui::ImagePtr XHMessageBubbleFactory::bubbleImageViewForType(XHBubbleSide type, unsigned long style,
                                                            XHMessageMediaKind mediaType) {
  // Only the one known style has artwork, so every other style gives null.
  if (style != XHBubbleImageViewStyleWeChat) return nullptr;
  std::string name = "weChatBubble";
  // A side that is neither Receiving nor Sending adds no suffix, so it names a picture the bundle
  // may lack.
  if (type == XHBubbleSide::Receiving) name += "_Receiving";
  if (type == XHBubbleSide::Sending) name += "_Sending";
  // Emotion and location messages get the name without "_Solid".
  switch (mediaType) {
    case XHMessageMediaKind::Text:
    case XHMessageMediaKind::Photo:
    case XHMessageMediaKind::Video:
    case XHMessageMediaKind::Voice:
      name += "_Solid";
      break;
    default:
      break;
  }
  ui::ImagePtr image = ui::Image::named(name);
  // The picture is stretched only between the insets below, so the corners and tail keep their
  // drawn size.
  return image ? image->resizableImageWithCapInsets(bubbleImageEdgeInsetsWithStyle(style)) : nullptr;
}

// The style is ignored; every style gets the same insets.
ui::EdgeInsets XHMessageBubbleFactory::bubbleImageEdgeInsetsWithStyle(unsigned long /*style*/) {
  return ui::EdgeInsets{30, 28, 85, 28};
}

std::shared_ptr<ui::ImageView> XHMessageVoiceFactory::messageVoiceAnimationImageViewWithBubbleMessageType(
    XHBubbleSide type) {
  auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, kAnimationSide, kAnimationSide});
  std::string prefix;
  if (type == XHBubbleSide::Sending) prefix = "Sender";
  if (type == XHBubbleSide::Receiving) prefix = "Receiver";
  // For any other side, the view has no still picture and no frames.
  if (prefix.empty()) return view;
  std::vector<ui::ImagePtr> frames;
  // Missing frames are skipped, so the animation may have fewer than kFrameCount frames.
  for (int i = 0; i < kFrameCount; ++i) {
    if (auto frame = ui::Image::named(prefix + "VoiceNodePlaying00" + std::to_string(i))) frames.push_back(frame);
  }
  view->setImage(ui::Image::named(prefix + "VoiceNodePlaying"));
  view->setAnimationImages(std::move(frames));
  // With 4 frames over 1.0 second, each frame shows for 0.25 s.
  view->setAnimationDuration(1.0);
  view->setAnimationRepeatCount(0);
  return view;
}

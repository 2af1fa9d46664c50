// The stretchable pictures behind text and voice bubbles, and the voice message's playing animation. Main
// thread (pictures come from the bundle).
#pragma once

#include <memory>

#include "chatkit/XHMessageModel.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

// The look of the bubble pictures; the app has one.
enum XHBubbleImageViewStyle : unsigned long {
  XHBubbleImageViewStyleWeChat = 0,
};

class XHMessageBubbleFactory {
 public:
  // "weChatBubble" + "_Sending" or "_Receiving" + "_Solid" for text, photo, video and voice, stretched between
  // the style's caps. Null for another style, or when the bundle has no such picture.
  static ui::ImagePtr bubbleImageViewForType(XHBubbleSide type, unsigned long style, XHMessageMediaKind mediaType);
  // 30, 28, 85, 28 (top, left, bottom, right) for every style: the artwork is drawn to suit them.
  static ui::EdgeInsets bubbleImageEdgeInsetsWithStyle(unsigned long style);
};

class XHMessageVoiceFactory {
 public:
  static constexpr double kAnimationSide = 20;
  static constexpr int kFrameCount = 4;

  // A stopped 20 × 20 image view that plays "SenderVoiceNodePlaying000" to "…003" (or "Receiver…") once a
  // second when started and otherwise shows the still "SenderVoiceNodePlaying"; no pictures for another side.
  static std::shared_ptr<ui::ImageView> messageVoiceAnimationImageViewWithBubbleMessageType(XHBubbleSide type);
};

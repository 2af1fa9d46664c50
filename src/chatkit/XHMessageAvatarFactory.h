// The shapes of the chat's avatars. Any thread.
#pragma once

#include "platform/ui/Image.h"

// The values of a view's avatar shape.
enum XHMessageAvatarType : long {
  XHMessageAvatarTypeSquare = 0,
  XHMessageAvatarTypeRound = 1,
  XHMessageAvatarTypeCircle = 2,
};

class XHMessageAvatarFactory {
 public:
  // The avatar in the given shape: square is the picture unchanged, round has corners of 8, circle corners of
  // half the width (a circle for a square picture); an unknown shape gets the rounding's default corners. Null
  // for null.
  static ui::ImagePtr avatarImageNamed(const ui::ImagePtr& image, long messageAvatarType);
};

/*
 * Turns an avatar picture into its display shape by rounding its corners according to a shape
 * value.
 */
#include "chatkit/XHMessageAvatarFactory.h"

#include "chatkit/XHRounded.h"

ui::ImagePtr XHMessageAvatarFactory::avatarImageNamed(const ui::ImagePtr& image, long messageAvatarType) {
  switch (messageAvatarType) {
    case XHMessageAvatarTypeSquare:
      return image;
    case XHMessageAvatarTypeRound:
      return xh_rounded::createRoundedWithRadius(image, 8);
    case XHMessageAvatarTypeCircle:
      // The null check comes before size is read. For example, a picture 60 wide gets a radius of
      // 30.
      return image ? xh_rounded::createRoundedWithRadius(image, image->size().width / 2) : nullptr;
    default:
      return xh_rounded::createRoundedWithRadius(image, 0);
  }
}

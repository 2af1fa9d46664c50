/*
 * Builds each emotion cell with one clear image view, sized to the layout's item side, and shows
 * the emotion's picture in it.
 */
#include "chatkit/XHEmotionCollectionViewCell.h"

#include <utility>

#include "chatkit/XHEmotionCollectionViewFlowLayout.h"

XHEmotionCollectionViewCell::XHEmotionCollectionViewCell(ui::Rect frame) : CollectionViewCell(frame) { setup(); }

void XHEmotionCollectionViewCell::setup() {
  // Returns while the image view still lives, so a second setup adds no second view.
  if (emotionImageView_.lock()) return;
  const double side = XHEmotionCollectionViewFlowLayout::kItemSide;
  auto imageView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, side, side));
  imageView->setBackgroundColor(ui::Color::clearColor());
  contentView()->addSubview(imageView);
  emotionImageView_ = imageView;
}

void XHEmotionCollectionViewCell::setEmotion(std::shared_ptr<XHEmotion> emotion) {
  emotion_ = std::move(emotion);
  // A null emotion, or one without a picture, clears the image.
  if (auto imageView = emotionImageView_.lock()) imageView->setImage(emotion_ ? emotion_->emotionConverPhoto : nullptr);
}

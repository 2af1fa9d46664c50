// One emotion of the emotion grid: its picture, 60 points square, on a clear ground. The grid makes and reuses
// it under kReuseIdentifier. Main thread.
#pragma once

#include <memory>

#include "chatkit/XHEmotion.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

class XHEmotionCollectionViewCell : public ui::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "XHEmotionCollectionViewCellIdentifier";

  explicit XHEmotionCollectionViewCell(ui::Rect frame = {});

  const std::shared_ptr<XHEmotion>& emotion() const { return emotion_; }
  // Shows the emotion's picture (none for a null emotion or one without a picture).
  void setEmotion(std::shared_ptr<XHEmotion> emotion);
  std::shared_ptr<ui::ImageView> emotionImageView() const { return emotionImageView_.lock(); }

  void prepareForReuse() override { setEmotion(nullptr); }

 private:
  void setup();

  std::shared_ptr<XHEmotion> emotion_;
  std::weak_ptr<ui::ImageView> emotionImageView_;
};

// One promotion as a small card: a picture, where the promotion comes from and its message. Nothing shows it
// today. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class PromotionItemView : public ui::View {
 public:
  // A new card. The picture is set when one is given; the source and the message are written only when a
  // source is given, so a card without one keeps the layout's texts.
  static std::shared_ptr<PromotionItemView> promotionItemViewWithImage(ui::ImagePtr image,
                                                                       const std::optional<std::string>& sourceType,
                                                                       const std::optional<std::string>& message);
  // The card as its layout has it.
  static std::shared_ptr<PromotionItemView> promotinItemView();

  PromotionItemView();

  const std::shared_ptr<ui::ImageView>& promotionImageView() const { return promotionImageView_; }
  const std::shared_ptr<ui::Label>& sourceTypeLabel() const { return sourceTypeLabel_; }
  const std::shared_ptr<ui::Label>& promotionMsgLabel() const { return promotionMsgLabel_; }

 private:
  std::shared_ptr<ui::ImageView> promotionImageView_;
  std::shared_ptr<ui::Label> sourceTypeLabel_;
  std::shared_ptr<ui::Label> promotionMsgLabel_;
};

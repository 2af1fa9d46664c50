/*
 * Small builders that the merchant list rows share: a label with font and colour set, the same
 * label added to a row, a round placeholder logo added to a row, and a picture loader that falls
 * back to the placeholder.
 */
#include "merchants/MerchantRowParts.h"

#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

namespace merchant_row {

std::shared_ptr<ui::Label> label(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

std::shared_ptr<ui::Label> addLabel(ui::TableViewCell& row, ui::Rect frame, double size, const char* hex,
                                    const char* identifier) {
  auto view = label(frame, size, hex);
  // A null identifier leaves the label's accessibility id untouched.
  if (identifier) view->setAccessibilityIdentifier(identifier);
  row.contentView()->addSubview(view);
  return view;
}

std::shared_ptr<RoundImageView> addLogo(ui::TableViewCell& row, ui::Rect frame, const char* placeholder) {
  auto logo = std::make_shared<RoundImageView>(frame);
  logo->setImage(ui::Image::named(placeholder));
  row.contentView()->addSubview(logo);
  return logo;
}

void showPicture(ui::ImageView& view, const std::string& url, const char* placeholder) {
  const auto standIn = ui::Image::named(placeholder);
  if (!url.empty()) {
    // Returns at once, so the address is not cleared on this path.
    platform::imaging::setImageWithURL(view, url, standIn);
    return;
  }
  view.setImageURL("");
  view.setImage(standIn);
}

}  // namespace merchant_row

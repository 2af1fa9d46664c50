// The pieces the merchant area's list rows are laid out from: a logo on the left with a picture standing in
// until the web one arrives, and labels of one font size and colour beside it. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/RoundImageView.h"

namespace merchant_row {

// A label in the system font of `size` points and the colour of the six hexadecimal digits `hex`.
std::shared_ptr<ui::Label> label(ui::Rect frame, double size, const char* hex);
// Such a label added to the row's content view, with the accessibility id when one is given.
std::shared_ptr<ui::Label> addLabel(ui::TableViewCell& row, ui::Rect frame, double size, const char* hex,
                                    const char* identifier = nullptr);
// A round logo showing the named placeholder, added to the row's content view.
std::shared_ptr<RoundImageView> addLogo(ui::TableViewCell& row, ui::Rect frame, const char* placeholder);
// Shows the picture at `url` over the placeholder; without an address the placeholder alone. Rows are reused,
// so forgetting the address also drops the answer of a load started for the record the row showed before.
void showPicture(ui::ImageView& view, const std::string& url, const char* placeholder);

}  // namespace merchant_row

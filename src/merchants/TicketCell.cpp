/*
 * Builds a nearby ticket's row once and fills it for each ticket. The constructor lays out the
 * logo, merchant name, ticket title, distance and claim count at fixed frames and shows the
 * placeholder logo. setTicketModel keeps the ticket, then writes each field into its view, with an
 * absent field shown as empty text. distanceText turns the server's kilometre text into metres,
 * clamps them to an int, and picks metres or kilometres.
 */
#include "merchants/TicketCell.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

namespace {

constexpr const char* kPlaceholderLogo = "icon_busine_head";

std::shared_ptr<ui::Label> ticketCellLabel(ui::Rect frame, double size, const char* hex) {
  auto view = std::make_shared<ui::Label>(frame);
  view->setFont(ui::Font::systemFont(size));
  view->setTextColor(color::colorFromHexRGB(hex));
  return view;
}

}  // namespace

TicketCell::TicketCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kIdentifier) {
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 12, 48, 48));
  // The placeholder shows until the first ticket names a logo, and stays if none does.
  headImageView_->setImage(ui::Image::named(kPlaceholderLogo));
  contentView()->addSubview(headImageView_);
  titleLabel_ = ticketCellLabel({72, 12, 170, 22}, 16, "333333");
  titleLabel_->setAccessibilityIdentifier("ticket.merchant");
  contentView()->addSubview(titleLabel_);
  detailLabel_ = ticketCellLabel({72, 40, 170, 20}, 14, "ff6600");
  detailLabel_->setAccessibilityIdentifier("ticket.title");
  contentView()->addSubview(detailLabel_);
  distanceLabel_ = ticketCellLabel({236, 12, 72, 20}, 12, "999999");
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(distanceLabel_);
  peopleCountLabel_ = ticketCellLabel({216, 40, 92, 20}, 12, "999999");
  peopleCountLabel_->setTextAlignment(ui::TextAlignment::Right);
  contentView()->addSubview(peopleCountLabel_);
}

std::string TicketCell::distanceText(const std::optional<std::string>& kilometres) {
  const std::string text = kilometres.value_or("");
  // Absent, empty or non-numeric text parses as 0, so such a row reads "0m".
  const float distance = std::strtof(text.c_str(), nullptr);
  const float metres = distance * 1000.0f;
  // A distance no int holds (or no number at all) would make the conversion undefined: such a row shows the
  // nearest value that one does.
  int whole = 0;
  if (std::isnan(metres)) {
    whole = 0;
  } else if (metres >= static_cast<float>(std::numeric_limits<int>::max())) {
    whole = std::numeric_limits<int>::max();
  } else if (metres <= static_cast<float>(std::numeric_limits<int>::min())) {
    whole = std::numeric_limits<int>::min();
  } else {
    whole = static_cast<int>(metres);
  }
  char out[48];
  // For example "0.5" gives 500.0f, whole 500 and "500m".
  if (whole <= 999) {
    std::snprintf(out, sizeof out, "%dm", whole);
  } else {
    // Whole metres are truncated before dividing: "1.9999" gives 1999.9 m, whole 1999, 1.999 and
    // "2.0km".
    std::snprintf(out, sizeof out, "%.1fkm", static_cast<double>(static_cast<float>(whole) / 1000.0f));
  }
  return out;
}

void TicketCell::setTicketModel(const NearTicketModel& ticket) {
  ticketModel_ = ticket;
  // An empty or absent logo starts no download, so the view keeps whatever image it had.
  if (const std::string logo = ticket.LogUrl.value_or(""); !logo.empty()) {
    platform::imaging::setImageWithURL(*headImageView_, logo, ui::Image::named(kPlaceholderLogo));
  }
  titleLabel_->setText(ticket.BName.value_or(""));
  detailLabel_->setText(ticket.Title.value_or(""));
  distanceLabel_->setText(distanceText(ticket.Distance));
  // With PickedNum absent the label reads only "人已领".
  peopleCountLabel_->setText(ticket.PickedNum.value_or("") + "人已领");
}

// One nearby ticket, as the Discover tab and the nearby-tickets list show it: the merchant's logo and name, the
// ticket's title, the distance and how many users have claimed it. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "merchants/NearTicketModel.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "views/RoundImageView.h"

class TicketCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "ticketCell";

  TicketCell();

  // Keeps the ticket and fills the row; a reused row keeps only the logo of the ticket before when the new one
  // names none.
  void setTicketModel(const NearTicketModel& ticket);
  const std::optional<NearTicketModel>& ticketModel() const { return ticketModel_; }

  // A distance in kilometres as the row writes it: whole metres up to 999 ("999m"), kilometres with one
  // decimal from 1000 m on ("1.0km"); reckoned in single precision, as the servers' clients always have.
  static std::string distanceText(const std::optional<std::string>& kilometres);

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ui::Label>& detailLabel() const { return detailLabel_; }
  const std::shared_ptr<ui::Label>& distanceLabel() const { return distanceLabel_; }
  const std::shared_ptr<ui::Label>& peopleCountLabel() const { return peopleCountLabel_; }

 private:
  std::optional<NearTicketModel> ticketModel_;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Label> detailLabel_;
  std::shared_ptr<ui::Label> distanceLabel_;
  std::shared_ptr<ui::Label> peopleCountLabel_;
};

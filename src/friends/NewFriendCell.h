// A row of the friend-request inbox: the other user's avatar and name, what the stored friend message says
// and, by its friend state, the accept and refuse buttons of a pending request or the status of an answered
// one. A state it does not know leaves the reused row as it was. Main thread.
#pragma once

#include <memory>

#include "platform/storage/StoredObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "views/RoundImageView.h"

class NewFriendCell : public ui::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "cellIdentifier";
  static constexpr const char* kDefaultRequestText = "对方请求添加您为好友";

  NewFriendCell();

  // Fills the row from a stored friend message (the chat store's `Message`).
  void configNewFriendData(const platform::storage::StoredObject& message);

  const std::shared_ptr<RoundImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
  const std::shared_ptr<ui::Label>& msgLabel() const { return msgLabel_; }
  const std::shared_ptr<ui::Label>& statusLabel() const { return statusLabel_; }
  const std::shared_ptr<ui::Button>& denyButton() const { return denyButton_; }
  const std::shared_ptr<ui::Button>& acceptButton() const { return acceptButton_; }

 private:
  void showButtons(bool shown);

  std::shared_ptr<RoundImageView> photoImageView_;
  std::shared_ptr<ui::Label> nameLabel_;
  std::shared_ptr<ui::Label> msgLabel_;
  std::shared_ptr<ui::Label> statusLabel_;
  std::shared_ptr<ui::Button> denyButton_;
  std::shared_ptr<ui::Button> acceptButton_;
};

// One text message on a screen of its own: the whole text in a read-only text view over the screen, which a
// person may select from but not change. Main thread.
#pragma once

#include <memory>

#include "chatkit/XHMessageModel.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

class XHDisplayTextViewController : public ui::ViewController {
 public:
  ~XHDisplayTextViewController() override;

  void viewDidLoad() override;

  const std::shared_ptr<XHMessageModel>& message() const { return message_; }
  // Keeps the message and shows its text.
  void setMessage(std::shared_ptr<XHMessageModel> message);
  // Made and added to the view on first use.
  std::shared_ptr<ui::TextView> displayTextView();

 private:
  std::shared_ptr<XHMessageModel> message_;
  std::weak_ptr<ui::TextView> displayTextView_;
};

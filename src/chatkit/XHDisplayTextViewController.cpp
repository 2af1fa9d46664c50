/*
 * Shows one message's text. On load the screen is titled and given a white background; setMessage
 * makes the text view on demand and fills it.
 */
#include "chatkit/XHDisplayTextViewController.h"

#include "chatkit/XHDisplayDetailTitles.h"

XHDisplayTextViewController::~XHDisplayTextViewController() { displayTextView_.reset(); }

void XHDisplayTextViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(xhDisplayDetailTitle("TextDetail"));
  view()->setBackgroundColor(ui::Color::whiteColor());
}

std::shared_ptr<ui::TextView> XHDisplayTextViewController::displayTextView() {
  // Held weakly, so the view hierarchy owns it; a freed view is made and added again on the next
  // call.
  if (auto existing = displayTextView_.lock()) return existing;
  auto textView = std::make_shared<ui::TextView>(view()->frame());
  textView->setFont(ui::Font::systemFont(16));
  textView->setTextColor(ui::Color::blackColor());
  textView->setUserInteractionEnabled(true);
  textView->setEditable(false);
  textView->setDataDetectorTypes(ui::kDataDetectorTypeAll);
  textView->setBackgroundColor(ui::Color::clearColor());
  view()->addSubview(textView);
  displayTextView_ = textView;
  return textView;
}

void XHDisplayTextViewController::setMessage(std::shared_ptr<XHMessageModel> message) {
  message_ = std::move(message);
  // A null message shows empty text.
  displayTextView()->setText(message_ ? message_->text() : std::string());
}

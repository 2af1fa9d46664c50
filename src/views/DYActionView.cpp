/*
 * Builds the sheet from stacked views: a dimming layer over the full frame, a white content view
 * kSheetHeight high along the bottom edge holding the shared picker header, and a picking area
 * below that header. show hands the sheet to the app window; the header's cancel button calls
 * disAppear, and its save button calls the overridable saveButtonClicked.
 */
#include "views/DYActionView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

DYActionView::DYActionView(ui::Rect frame) : View(frame) {
  const double width = frame.width();
  const double height = frame.height();
  dimmingView_ = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
  dimmingView_->setBackgroundColor(ui::Color::blackColor().withAlpha(0.3));
  addSubview(dimmingView_);

  // The sheet's top is height minus kSheetHeight; in a 568-high frame it starts at 308.
  contentView_ = std::make_shared<ui::View>(ui::Rect(0, height - kSheetHeight, width, kSheetHeight));
  contentView_->setBackgroundColor(ui::Color::whiteColor());
  addSubview(contentView_);
  header_ = PickerSheetHeader::addTo(*contentView_);
  header_.cancelButton->addTarget(this, &DYActionView::cancelButtonClicked, ui::ControlEvents::TouchUpInside);
  header_.saveButton->addTarget(this, &DYActionView::saveButtonClicked, ui::ControlEvents::TouchUpInside);

  // The picking area starts right under the header and is a fixed 218 high.
  pickContentView_ = std::make_shared<ui::View>(ui::Rect(0, PickerSheetHeader::kHeight, width, 218));
  contentView_->addSubview(pickContentView_);
}

void DYActionView::show() {
  // Without an app window nothing happens; shared_from_this needs the sheet to be held by a
  // shared_ptr already.
  if (auto window = ui::Application::shared().appWindow()) window->addSubview(shared_from_this());
}

void DYActionView::disAppear() {
  // Holds a strong reference so the sheet survives this call even if removal drops its last other
  // owner.
  auto keep = weak_from_this().lock();
  removeFromSuperview();
}

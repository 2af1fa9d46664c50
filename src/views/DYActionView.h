// A generic bottom sheet: the whole frame dimmed (black at 0.3; a tap on the dimming does nothing) under a white
// sheet 260 points high at the bottom, holding the picker-sheet header and pickContentView, the area below it
// into which a subclass puts its picker. It shows on the app window and goes at once, without sliding.
// "取消" closes it; what "完成" does is the subclass's. Main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "views/PickerSheetHeader.h"

class DYActionView : public ui::View {
 public:
  static constexpr double kSheetHeight = 260;

  explicit DYActionView(ui::Rect frame);

  // Adds the sheet to the app window (the application delegate's, else the key window).
  void show();
  void disAppear();
  void cancelButtonClicked() { disAppear(); }
  // Does nothing here.
  virtual void saveButtonClicked() {}

  const std::shared_ptr<ui::View>& dimmingView() const { return dimmingView_; }
  const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
  const std::shared_ptr<ui::View>& pickContentView() const { return pickContentView_; }
  const PickerSheetHeader& header() const { return header_; }

 private:
  std::shared_ptr<ui::View> dimmingView_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::View> pickContentView_;
  PickerSheetHeader header_;
};

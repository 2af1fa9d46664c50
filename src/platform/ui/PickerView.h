// Spinning wheels of rows, one per component, filled by a data source and watched by a delegate (both held
// weakly). Each component shows one selected row (0 at first, -1 while it has no rows). Code that selects a row
// does not tell the delegate; a person's spin does (see Interaction.h). A reload keeps each selected row,
// moved back to the last row when the component got shorter. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/PickerWheels.h"
#include "platform/ui/View.h"

namespace ui {

class PickerView;

class PickerViewDataSource {
 public:
  virtual ~PickerViewDataSource() = default;
  virtual long numberOfComponentsInPickerView(PickerView& pickerView) = 0;
  virtual long numberOfRowsInComponent(PickerView& pickerView, long component) = 0;
};

class PickerViewDelegate {
 public:
  virtual ~PickerViewDelegate() = default;
  virtual std::optional<std::string> titleForRow(PickerView&, long /*row*/, long /*component*/) { return std::nullopt; }
  virtual void didSelectRow(PickerView&, long /*row*/, long /*component*/) {}
};

class PickerView : public View {
 public:
  static constexpr double kDefaultHeight = 216;
  static constexpr double kRowHeight = kWheelRowHeight;

  explicit PickerView(Rect frame = {});

  std::shared_ptr<PickerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<PickerViewDataSource>& dataSource) { dataSource_ = dataSource; }
  std::shared_ptr<PickerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<PickerViewDelegate>& delegate) { delegate_ = delegate; }

  long numberOfComponents();
  long numberOfRowsInComponent(long component);
  void reloadAllComponents();
  void reloadComponent(long component);
  // Out of range rows are ignored.
  void selectRow(long row, long component, bool animated);
  long selectedRowInComponent(long component);
  // The delegate's title of a row; empty when it gives none.
  std::string titleForRow(long row, long component) const;

  // A person spins `component` to `row`: it is selected and the delegate told. False when there is no such
  // row.
  bool spinToRow(long row, long component);

  Size sizeThatFits(Size size) const override { return {size.width, kDefaultHeight}; }
  void layoutSubviews() override { loadIfNeeded(); }
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The selected titles, one per component, joined by " | ".
  std::string visibleText() const override;

 private:
  void loadIfNeeded();
  void load(long component);

  std::weak_ptr<PickerViewDataSource> dataSource_;
  std::weak_ptr<PickerViewDelegate> delegate_;
  bool loaded_ = false;
  std::vector<long> rows_;
  std::vector<long> selected_;
};

}  // namespace ui

/*
 * Keeps each component's row count and selected row, loaded from the data source on the first
 * query or layout and refreshed by the reload calls. load() clamps each selection into the
 * component's rows. Queries call loadIfNeeded() first. Drawing gathers the rows near each
 * selection into wheels for drawWheels. spinToRow is the person-driven path that also tells the
 * delegate, while selectRow does not.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PickerWheels.h"

namespace ui {

// A frame with zero or negative height gets kDefaultHeight: {0, 0, 320, 0} becomes 320 by 216.
PickerView::PickerView(Rect frame)
    : View(frame.size.height > 0 ? frame : Rect(frame.origin, {frame.size.width, kDefaultHeight})) {}

void PickerView::loadIfNeeded() {
  if (!loaded_) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
  // Marked loaded even with no data source, so later queries return the empty state rather than
  // reloading.
  loaded_ = true;
  auto source = dataSource();
  // No data source or a negative count gives 0 components.
  const long components = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
  rows_.assign(static_cast<size_t>(components), 0);
  // assign zeroes every row count, while resize keeps existing selections and starts new
  // components at 0. Selections {3, 1} grown to three components become {3, 1, 0}, then load()
  // clamps them.
  selected_.resize(static_cast<size_t>(components), 0);
  for (long c = 0; c < components; ++c) load(c);
  setNeedsDisplay();
}

void PickerView::reloadComponent(long component) {
  loadIfNeeded();
  // Out-of-range components are ignored after loading.
  if (component < 0 || component >= static_cast<long>(rows_.size())) return;
  load(component);
  setNeedsDisplay();
}

void PickerView::load(long component) {
  auto source = dataSource();
  const auto c = static_cast<size_t>(component);
  rows_[c] = source ? std::max(0L, source->numberOfRowsInComponent(*this, component)) : 0;
  // An empty component selects -1. Otherwise the old selection is clamped: 5 with 3 rows becomes
  // 2, and -1 with 4 rows becomes 0.
  if (rows_[c] == 0) {
    selected_[c] = -1;
  } else {
    selected_[c] = std::clamp(selected_[c], 0L, rows_[c] - 1);
  }
}

long PickerView::numberOfComponents() {
  loadIfNeeded();
  return static_cast<long>(rows_.size());
}

long PickerView::numberOfRowsInComponent(long component) {
  loadIfNeeded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return 0;
  return rows_[static_cast<size_t>(component)];
}

void PickerView::selectRow(long row, long component, bool) {
  // numberOfRowsInComponent loads first and returns 0 for a bad component, so a bad row or
  // component returns here before selected_ is indexed. The animated flag is unused.
  if (row < 0 || row >= numberOfRowsInComponent(component)) return;
  selected_[static_cast<size_t>(component)] = row;
  setNeedsDisplay();
}

long PickerView::selectedRowInComponent(long component) {
  loadIfNeeded();
  if (component < 0 || component >= static_cast<long>(selected_.size())) return -1;
  return selected_[static_cast<size_t>(component)];
}

std::string PickerView::titleForRow(long row, long component) const {
  auto watcher = delegate();
  // A negative row, such as the -1 of an empty component, gets an empty title without asking the
  // delegate.
  if (!watcher || row < 0) return {};
  // Asking for a title changes nothing of the picker; the delegate's protocol simply takes it as it is.
  return watcher->titleForRow(const_cast<PickerView&>(*this), row, component).value_or(std::string());
}

bool PickerView::spinToRow(long row, long component) {
  // A strong reference held for the call, so a delegate that drops the picker in didSelectRow does
  // not destroy it mid-method.
  auto keep = weak_from_this().lock();
  if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
  selectRow(row, component, true);
  if (auto watcher = delegate()) watcher->didSelectRow(*this, row, component);
  return true;
}

std::string PickerView::visibleText() const {
  std::string joined;
  // Reads selected_ without loading, since this is const, so before the first load the text is
  // empty. Selections titled "Mon" and "9" give "Mon | 9".
  for (size_t c = 0; c < selected_.size(); ++c) {
    if (c > 0) joined += " | ";
    joined += titleForRow(selected_[c], static_cast<long>(c));
  }
  return joined;
}

void PickerView::drawRect(GraphicsContext& context, const Rect& rect) {
  const long components = numberOfComponents();
  if (components == 0) return;
  // Components share the width equally: 300 points over 3 gives wheels at x 0, 100 and 200, each
  // 100 wide.
  const double width = rect.width() / static_cast<double>(components);
  std::vector<Wheel> wheels;
  for (long c = 0; c < components; ++c) {
    Wheel wheel{width * static_cast<double>(c), width, {}};
    const long selected = selectedRowInComponent(c);
    // Rows from selected - 3 to selected + 3, cut to the existing rows. With 10 rows and row 1
    // selected this gives rows 0 to 4 at offsets -1 to 3. An empty component (selected -1) gives
    // no rows.
    for (long r = std::max(0L, selected - kWheelRowsAround);
         r <= selected + kWheelRowsAround && r < numberOfRowsInComponent(c); ++r) {
      wheel.rows.push_back(
          {r - selected, titleForRow(r, c), r == selected ? WheelRowTone::Chosen : WheelRowTone::Other});
    }
    wheels.push_back(std::move(wheel));
  }
  drawWheels(context, rect, wheels);
}

}  // namespace ui

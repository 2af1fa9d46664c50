#include "platform/ui/PickerView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"

namespace ui {

PickerView::PickerView(Rect frame)
    : View(frame.size.height > 0 ? frame : Rect(frame.origin, {frame.size.width, kDefaultHeight})) {}

void PickerView::loadIfNeeded() {
  if (!loaded_) reloadAllComponents();
}

void PickerView::reloadAllComponents() {
  loaded_ = true;
  auto source = dataSource();
  const long components = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
  rows_.assign(static_cast<size_t>(components), 0);
  selected_.resize(static_cast<size_t>(components), 0);
  for (long c = 0; c < components; ++c) load(c);
  setNeedsDisplay();
}

void PickerView::reloadComponent(long component) {
  loadIfNeeded();
  if (component < 0 || component >= static_cast<long>(rows_.size())) return;
  load(component);
  setNeedsDisplay();
}

void PickerView::load(long component) {
  auto source = dataSource();
  const auto c = static_cast<size_t>(component);
  rows_[c] = source ? std::max(0L, source->numberOfRowsInComponent(*this, component)) : 0;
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
  if (!watcher || row < 0) return {};
  // Asking for a title changes nothing of the picker; the delegate's protocol simply takes it as it is.
  return watcher->titleForRow(const_cast<PickerView&>(*this), row, component).value_or(std::string());
}

bool PickerView::spinToRow(long row, long component) {
  auto keep = weak_from_this().lock();
  if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
  selectRow(row, component, true);
  if (auto watcher = delegate()) watcher->didSelectRow(*this, row, component);
  return true;
}

std::string PickerView::visibleText() const {
  std::string joined;
  for (size_t c = 0; c < selected_.size(); ++c) {
    if (c > 0) joined += " | ";
    joined += titleForRow(selected_[c], static_cast<long>(c));
  }
  return joined;
}

void PickerView::drawRect(GraphicsContext& context, const Rect& rect) {
  const long components = numberOfComponents();
  if (components == 0) return;
  const Font font = Font::systemFont(20);
  const double width = rect.width() / static_cast<double>(components);
  const double middle = rect.midY() - kRowHeight / 2;
  context.setFillColor(Color::rgb255(200, 199, 204));
  context.fillRect({rect.x(), middle, rect.width(), 0.5});
  context.fillRect({rect.x(), middle + kRowHeight, rect.width(), 0.5});
  for (long c = 0; c < components; ++c) {
    const long selected = selectedRowInComponent(c);
    for (long r = std::max(0L, selected - 3); r <= selected + 3 && r < numberOfRowsInComponent(c); ++r) {
      const double y = middle + static_cast<double>(r - selected) * kRowHeight;
      if (y + kRowHeight <= rect.y() || y >= rect.maxY()) continue;
      platform::AttributedString title(titleForRow(r, c));
      TextLayout layout = layoutText(title, TextStyle{font, width, 1, LineBreakMode::TruncateTail});
      Rect box(rect.x() + width * static_cast<double>(c), y + (kRowHeight - layout.size.height) / 2, width,
               layout.size.height);
      context.drawText(title, layout, box, TextAlignment::Center, font,
                       r == selected ? Color::blackColor() : Color::grayColor());
    }
  }
}

}  // namespace ui

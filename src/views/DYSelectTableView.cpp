/*
 * Gives the single-choice base two colours parsed from hex text and a flag, supplies rows from
 * dataArray, and forwards each reported row to the weakly held delegate.
 */
#include "views/DYSelectTableView.h"

#include <utility>

#include "Utils/ColorChange.h"

DYSelectTableView::DYSelectTableView(ui::Rect frame, std::vector<std::string> titles)
    : SingleChoiceTableView(frame, ColorChange::getColor("FE6600"), ColorChange::getColor("333333"), true),
      dataArray_(std::move(titles)) {}

void DYSelectTableView::reportRow(const ui::IndexPath& indexPath) {
  if (auto d = delegate()) d->selectTableView(*this, indexPath);
}

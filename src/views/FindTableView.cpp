/*
 * Installs a new FindNoResultView at construction so reloadTable shows it whenever the table is
 * empty.
 */
#include "views/FindTableView.h"

#include "views/FindNoResultView.h"

FindTableView::FindTableView(ui::Rect frame, ui::TableViewStyle style) : DYTableView(frame, style) {
  setNoResultView(FindNoResultView::findNoResultView());
}

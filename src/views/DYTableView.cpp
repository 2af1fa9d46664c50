/*
 * Checks emptiness only after reloadData, so the counts reflect freshly loaded data.
 */
#include "views/DYTableView.h"

void DYTableView::reloadTable() {
  reloadData();
  const bool empty = numberOfSections() < 1 || numberOfRowsInSection(0) < 1;
  setBackgroundView(empty ? noResultView_ : nullptr);
}

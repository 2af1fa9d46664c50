// A plain table of a paged list with a centred empty-state picture ("bg_nomessage", 210 × 210) that shows
// while its first section is empty, and the paging fields its screen keeps on it (the table never reads them).
// A grouped table shows the picture only through refreshTable. Pull-to-refresh is attached separately.
// Main thread.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class RefreshTableView : public ui::TableView {
 public:
  // A plain table gets an empty footer view, so no separators show below the last row.
  explicit RefreshTableView(ui::Rect frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain);

  // Not loaded, page 1 of 20 rows, no last page, clear background.
  void setup();
  // Reloads the rows; a plain table then shows or hides the picture by the rows of section 0.
  void reloadTableView();
  // Shows the picture when `count` is 0, hides it otherwise; screens call it after deleting rows.
  void refreshTable(long count);
  void setupBackgroundImage(const std::string& name);

  // Made on first use: a clear view with the table's bounds at that moment, installed as its background view.
  std::shared_ptr<ui::View> bgView();
  // Made on first use: the picture, centred in bgView, hidden.
  std::shared_ptr<ui::ImageView> noResultImageView();

  bool isHeaderRefreshing() const { return isHeaderRefreshing_; }
  void setIsHeaderRefreshing(bool refreshing) { isHeaderRefreshing_ = refreshing; }
  bool isDataLoaded() const { return isDataLoaded_; }
  void setIsDataLoaded(bool loaded) { isDataLoaded_ = loaded; }
  int64_t pageIndex() const { return pageIndex_; }
  void setPageIndex(int64_t index) { pageIndex_ = index; }
  int64_t pageSize() const { return pageSize_; }
  void setPageSize(int64_t size) { pageSize_ = size; }
  // The items of the last page, as the screen keeps them.
  const std::vector<std::any>& lastArray() const { return lastArray_; }
  void setLastArray(std::vector<std::any> items) { lastArray_ = std::move(items); }

 private:
  bool isHeaderRefreshing_ = false;
  bool isDataLoaded_ = false;
  int64_t pageIndex_ = 1;
  int64_t pageSize_ = 20;
  std::vector<std::any> lastArray_;
  std::shared_ptr<ui::View> bgView_;
  std::shared_ptr<ui::ImageView> noResultImageView_;
};

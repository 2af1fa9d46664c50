// The sort drop-down of the merchant lists: one 44-point row per sort option, the chosen one marked in green. A
// tap reports the row's index to the delegate, the chosen row again too, and marks it. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/ui/IndexPath.h"
#include "views/SingleChoiceTableView.h"

class CustomFilterTableDelegate {
 public:
  virtual ~CustomFilterTableDelegate() = default;
  virtual void didFilterDataWithIndex(long /*index*/) {}
};

class CustomFilterTableView : public SingleChoiceTableView {
 public:
  CustomFilterTableView(ui::Rect frame, std::vector<platform::Json> options);

  // Sends the filter configuration request itself and, on success, shows its sort options; a failure changes
  // nothing. The merchant lists fill the view from their own configuration reply instead.
  void getDistictData();

  long selectedIndex() const { return chosenRow_; }
  const std::vector<platform::Json>& dataArray() const { return dataArray_; }
  // New options for the rows; the chosen row stays chosen while the list still has it, else the first is.
  void setDataArray(std::vector<platform::Json> options);
  std::shared_ptr<CustomFilterTableDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomFilterTableDelegate>& delegate) { delegate_ = delegate; }

 private:
  size_t rowCount() const override { return dataArray_.size(); }
  std::string titleAt(size_t row) const override;
  void reportRow(const ui::IndexPath& indexPath) override;

  std::vector<platform::Json> dataArray_;
  std::weak_ptr<CustomFilterTableDelegate> delegate_;
};

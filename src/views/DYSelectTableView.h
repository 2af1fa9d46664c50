// The single-choice list that the filter screens drop down under their filter bar: one row per title, the
// chosen one marked in orange. A tap reports the row to the delegate and marks it. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "views/SingleChoiceTableView.h"

class DYSelectTableView;

class DYSelectTableViewDelegate {
 public:
  virtual ~DYSelectTableViewDelegate() = default;
  virtual void selectTableView(DYSelectTableView& view, const ui::IndexPath& didSelectIndex) = 0;
};

class DYSelectTableView : public SingleChoiceTableView {
 public:
  DYSelectTableView(ui::Rect frame, std::vector<std::string> titles);

  // The chosen row; 0 at the start.
  long selectIndex() const { return chosenRow_; }
  const std::vector<std::string>& dataArray() const { return dataArray_; }
  void setDataArray(std::vector<std::string> titles) { dataArray_ = std::move(titles); }
  std::shared_ptr<DYSelectTableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DYSelectTableViewDelegate>& delegate) { delegate_ = delegate; }

 private:
  size_t rowCount() const override { return dataArray_.size(); }
  std::string titleAt(size_t row) const override { return dataArray_[row]; }
  void reportRow(const ui::IndexPath& indexPath) override;

  std::vector<std::string> dataArray_;
  std::weak_ptr<DYSelectTableViewDelegate> delegate_;
};

// The chain stores' two-column chooser: the brand categories on the left, the brands of the chosen category on
// the right. The first category is chosen at the start; a tap on a brand reports its "id" to the delegate,
// again on every tap. Whatever frame it is given, it covers the screen under the navigation bar. Made with
// initWithFrame (it is its tables' data source and delegate). Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/network/NeabyPageModel.h"
#include "platform/json/JsonFwd.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

class ItemSelectViewDelegate {
 public:
  virtual ~ItemSelectViewDelegate() = default;
  // The chosen brand's "id", as text (a number as its digits; anything else empty).
  virtual void chainStoresFilterConditions(const std::string& brandId) = 0;
};

class ItemSelectView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr long kLeftTableTag = 101;
  static constexpr long kRightTableTag = 102;

  static std::shared_ptr<ItemSelectView> initWithFrame(ui::Rect frame, std::vector<NeabyPageModel> categories);

  // Makes the panel visible.
  void show();
  // Hides the panel when it is visible and the gesture is on a view.
  void tapAction(ui::GestureRecognizer& gesture);
  // One list in place of the two columns: x 0, y 0, 320 × 220, without separators.
  void showOneTableView();

  void setOneClickType(int64_t type) { oneType_ = type; }
  void setTwoClickType(int64_t type) { twoType_ = type; }
  void setThreeClickType(int64_t type) { threeType_ = type; }

  std::shared_ptr<ItemSelectViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ItemSelectViewDelegate>& delegate) { delegate_ = delegate; }

  const std::vector<NeabyPageModel>& fisrtSectionArray() const { return fisrtSectionArray_; }
  // The brands of the chosen category.
  const std::vector<platform::Json>& secondSectionArray() const { return secondSectionArray_; }
  int64_t leftSelect() const { return leftSelect_; }
  int64_t rightSelect() const { return rightSelect_; }
  const std::shared_ptr<ui::View>& mainContentBG() const { return mainContentBG_; }
  const std::shared_ptr<ui::TableView>& leftTableView() const { return leftTableView_; }
  const std::shared_ptr<ui::TableView>& rightTableView() const { return rightTableView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  void willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  explicit ItemSelectView(ui::Rect frame);
  ~ItemSelectView() override;

 private:
  void setUp(std::vector<NeabyPageModel> categories);
  std::shared_ptr<ui::TableView> makeColumn(ui::Rect frame, long tag);
  // The brands of category `leftSelect_`: its "brandlist" when that is a list, otherwise none.
  void takeBrandsOfChosenCategory();

  std::shared_ptr<ui::View> mainContentBG_;
  std::vector<NeabyPageModel> fisrtSectionArray_;
  std::vector<platform::Json> secondSectionArray_;
  int64_t oneType_ = 0;
  int64_t twoType_ = 0;
  int64_t threeType_ = 0;
  int64_t leftSelect_ = 0;
  int64_t rightSelect_ = -1;
  std::shared_ptr<ui::TableView> leftTableView_;
  std::shared_ptr<ui::TableView> rightTableView_;
  std::weak_ptr<ItemSelectViewDelegate> delegate_;
};

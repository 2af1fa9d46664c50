// The seller-subscription pop-up: a white box over the dimmed window with a paged grid of the server's seller
// categories (nine coloured tiles a page, three rows of three, filled row by row), a "不，谢谢" and a "订阅" button.
// The first category stands for all sellers: choosing it clears the others, and choosing another clears it; the last
// chosen category cannot be cleared. Subscribing sends the chosen ids; on success the pop-up closes, toasts
// "订阅成功！" and posts "kNotificationLoadOrderListSucceed" (no object). Refusing tells the server and closes.
// A touch on the backdrop, or on a part of the box that takes no touches itself, closes it without asking.
//
// The categories and their chosen marks live in the category records themselves, in a list that the
// application delegate keeps for the rest of the run (AppServices::orderListArray): the first pop-up to load
// the list hands it over, and every later one shows that same list and selection without asking the server.
// The host adds the pop-up to the application window and presents it. Made with std::make_shared. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/network/GetOrderModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/View.h"

class CustomSubscriptionView : public ui::View,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate,
                               public ui::CollectionViewItemSizes {
 public:
  static constexpr const char* kLoadOrderListSucceed = "kNotificationLoadOrderListSucceed";
  static constexpr long kSubscribeTag = 100;
  static constexpr long kRefuseTag = 200;
  static constexpr long kTilesPerPage = 9;
  static constexpr double kAnimationDuration = 0.4;

  // The host passes the window's bounds, no list and style 0. The list argument is not read: the categories
  // come from the application delegate or the server. Loading starts here, not when the pop-up is shown.
  static std::shared_ptr<CustomSubscriptionView> initWithFrame(ui::Rect frame,
                                                               const std::vector<GetOrderModel>* array = nullptr,
                                                               int32_t style = 0);

  // Fades the backdrop in with the box centred, or out with the box moved below the bottom edge (0.4 s).
  void presentTipView(bool show);
  // Fades out and leaves the window at once.
  void removeUsePopView();
  // The action of both buttons, told apart by the sender's tag (kSubscribeTag subscribes, any other refuses).
  void subsriptOrRefuseButton(ui::Control& sender);

  int64_t totalPages() const { return totalPages_; }
  int64_t curPage() const { return curPage_; }
  // The number of categories whose mark is set.
  int64_t selectCount() const { return selectCount_; }
  int32_t style() const { return style_; }
  // The categories shown, in the server's order; shared with the application delegate once loaded.
  const std::vector<GetOrderModel>& itemArray() const { return *itemArray_; }
  // The ids sent by the last subscription.
  const std::vector<std::string>& orderCountArray() const { return orderCountArray_; }

  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  // Made on first use.
  std::shared_ptr<ui::CollectionView> mainCollectionView();
  std::shared_ptr<ui::PageControl> pageControl();
  const std::shared_ptr<ui::Button>& subscriptBtn() const { return subscriptBtn_; }
  const std::shared_ptr<ui::Button>& refuseBtn() const { return refuseBtn_; }

  // Whether a category's mark is set: its isRss read as an integer is not 0.
  static bool isChosen(const GetOrderModel& category);
  // The grid's item that shows category k. The flow layout fills a horizontally paged grid column by column,
  // so the grid has whole pages of items and each page's items are handed out to the categories row by row:
  // a short list lies across the sheet's top row rather than down its first column. The items past the last
  // category are blank.
  static ui::IndexPath indexPathOfCategory(long k);
  // The category an item of the grid shows; -1 for a blank one.
  long categoryAt(const ui::IndexPath& indexPath) const;

  // The grid's data source and delegate.
  long numberOfItemsInSection(ui::CollectionView& collectionView, long section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  void didDeselectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  ui::Size sizeForItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  CustomSubscriptionView(ui::Rect frame, int32_t style);
  void build();
  void loadCategories();
  void layoutGrid();
  void countSelection();
  // A tap on the tile of category k, whether the grid reports it as a selection or a deselection.
  void chooseItem(long index);
  void subscribe();
  void refuse();

  int64_t totalPages_ = 0;
  int64_t curPage_ = 0;
  int64_t selectCount_ = 0;
  int32_t style_ = 0;
  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::CollectionView> mainCollectionView_;
  std::shared_ptr<ui::PageControl> pageControl_;
  std::shared_ptr<std::vector<GetOrderModel>> itemArray_ = std::make_shared<std::vector<GetOrderModel>>();
  std::vector<std::string> orderCountArray_;
  std::shared_ptr<ui::Button> subscriptBtn_;
  std::shared_ptr<ui::Button> refuseBtn_;
};

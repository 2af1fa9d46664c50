// The nearby tab's root ("周边"): the device's address with a refresh button, and under it the category tiles of
// the server's home configuration (a wide head tile, then a grid of three columns). A tile opens, by its target,
// the chain stores ("0"), the category merchant list ("1") or, without a target, the coming-soon list for its
// index; the search button on the bar opens the merchant search. The home request goes out once, when the
// view loads, and again only from the failure prompt's retry word. A tab root, made by name from the tab table
// with std::make_shared. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/network/NeabyPageModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"

class NearbyHomeViewController : public BaseViewController, public CustomPromptViewDelegate {
 public:
  static constexpr const char* kSearchImage = "icon_nearby_search";
  static constexpr const char* kTileHighlightImage = "icon_select_background";
  static constexpr long kTileTagBase = 100;
  // The tiles a reply can make the screen build: each is four views and a picture download, all at once.
  static constexpr size_t kMaxTiles = 100;
  // The address line's height; the tiles' scroll view starts under it.
  static constexpr double kAddressHeight = 44;

  // Geometry of the tiles, in the scroll view's points.
  static ui::Rect headTileFrame();
  // Tile `index` (1 or more) of the grid under the head tile.
  static ui::Rect gridTileFrame(long index);
  // Width of the head tile's title block: the title's width in the system font of 21 within 160 × 36,
  // broken at any character, plus the icon and the gaps (64).
  static double lableSize(const std::string& text, const ui::Font& font);

  void viewDidLoad() override;
  void onTapRightButton() override;
  void retryFetchingData() override;

  void reloadCurrentAddress(ui::Control& sender);
  void filterTab(ui::Control& sender);
  void getHomePageData();
  void setBackgroundTab();
  void getCurrentLocation();
  void getCurrentLocationFail();
  void showPopView(long index);
  void setMessageForPromptView();
  void changePromptViewStyle();

  const std::vector<NeabyPageModel>& pageArray() const { return pageArray_; }
  const std::shared_ptr<ui::Label>& localLabel() const { return localLabel_; }
  const std::shared_ptr<ui::ScrollView>& backScrollView() const { return backScrollView_; }
  const std::shared_ptr<ui::Button>& refreshButton() const { return refreshButton_; }
  // The tiles in reply order, each holding its title, icon and button.
  const std::vector<std::shared_ptr<ui::View>>& tileViews() const { return tileViews_; }
  // Made when the view loads.
  const std::shared_ptr<CustomPromptView>& promptView() const { return promptView_; }

 private:
  std::shared_ptr<ui::View> makeTile(long index, const NeabyPageModel& tile);
  void pushScreen(const std::shared_ptr<ui::ViewController>& screen);

  std::vector<NeabyPageModel> pageArray_;
  std::shared_ptr<ui::Label> localLabel_;
  std::shared_ptr<ui::ScrollView> backScrollView_;
  std::shared_ptr<ui::Button> refreshButton_;
  std::shared_ptr<CustomPromptView> promptView_;
  std::vector<std::shared_ptr<ui::View>> tileViews_;
  platform::ObserverToken locatedObserver_;
  platform::ObserverToken locateFailedObserver_;
};

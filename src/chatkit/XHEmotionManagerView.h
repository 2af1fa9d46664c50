// The emotion panel: the keyboard-sized view that can stand below the input bar in place of the keyboard. A
// paged grid of the shown group's emotion pictures, a page indicator under it and the group bar at the bottom.
// The groups come from the data source; choosing a picture reports that emotion to the delegate, choosing a
// group shows that group from its first page. The host gives the panel the full width and the keyboard's height
// (216 points on a phone, 264 on a pad) and adds it to its view, which loads the groups. Made with
// initWithFrame. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "chatkit/XHEmotion.h"
#include "chatkit/XHEmotionCollectionViewFlowLayout.h"
#include "chatkit/XHEmotionManager.h"
#include "chatkit/XHEmotionSectionBar.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/View.h"

// Both optional: a delegate that leaves one out hears nothing of it.
class XHEmotionManagerViewDelegate {
 public:
  virtual ~XHEmotionManagerViewDelegate() = default;
  virtual void didSelecteEmotion(const std::shared_ptr<XHEmotion>& /*emotion*/, const ui::IndexPath& /*indexPath*/) {}
  virtual void didSelectEmotionStoreButton(ui::Button& /*storeButton*/) {}
};

class XHEmotionManagerViewDataSource {
 public:
  virtual ~XHEmotionManagerViewDataSource() = default;
  // Null for a column it has no group for; the panel then shows an empty grid.
  virtual std::shared_ptr<XHEmotionManager> emotionManagerForColumn(long column) = 0;
  virtual std::vector<std::shared_ptr<XHEmotionManager>> emotionManagersAtManager() = 0;
  virtual long numberOfEmotionManagers() = 0;
};

class XHEmotionManagerView : public ui::View,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate,
                             public XHEmotionSectionBarDelegate {
 public:
  static constexpr double kPageControlHeight = 38;
  static constexpr double kSectionBarHeight = 36;

  static std::shared_ptr<XHEmotionManagerView> initWithFrame(ui::Rect frame);

  std::shared_ptr<XHEmotionManagerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<XHEmotionManagerViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<XHEmotionManagerViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<XHEmotionManagerViewDataSource>& dataSource) { dataSource_ = dataSource; }
  // Read once, when initWithFrame builds the group bar, so a panel always has a bar without the send button and
  // setting this afterwards changes nothing shown: the chat screens send the typed text from the keyboard.
  bool isShowEmotionStoreButton() const { return isShowEmotionStoreButton_; }
  void setIsShowEmotionStoreButton(bool show) { isShowEmotionStoreButton_ = show; }
  std::shared_ptr<ui::CollectionView> emotionCollectionView() const { return emotionCollectionView_.lock(); }
  std::shared_ptr<ui::PageControl> emotionPageControl() const { return emotionPageControl_.lock(); }
  std::shared_ptr<XHEmotionSectionBar> emotionSectionBar() const { return emotionSectionBar_.lock(); }
  // The group shown; 0 at first.
  long selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(long index) { selectedIndex_ = index; }

  // Reloads the group bar, the page count and the grid from the data source; with no groups nothing changes.
  void reloadData();

  // The group bar's delegate.
  void didSelecteEmotionManager(const std::shared_ptr<XHEmotionManager>& emotionManager, long section) override;
  void didSelectEmotionStoreButton(ui::Button& storeButton) override;

  // The grid's data source and delegate: one section of the shown group's emotions.
  long numberOfItemsInSection(ui::CollectionView& collectionView, long section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView& collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView& collectionView, const ui::IndexPath& indexPath) override;
  // The page indicator follows the page the grid came to rest on.
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 protected:
  explicit XHEmotionManagerView(ui::Rect frame);
  void didMoveToSuperview() override;

 private:
  void setup();
  std::shared_ptr<XHEmotionManager> shownGroup();

  std::weak_ptr<XHEmotionManagerViewDelegate> delegate_;
  std::weak_ptr<XHEmotionManagerViewDataSource> dataSource_;
  bool isShowEmotionStoreButton_ = false;
  std::weak_ptr<ui::CollectionView> emotionCollectionView_;
  std::weak_ptr<ui::PageControl> emotionPageControl_;
  std::weak_ptr<XHEmotionSectionBar> emotionSectionBar_;
  std::shared_ptr<XHEmotionCollectionViewFlowLayout> layout_;
  long selectedIndex_ = 0;
};

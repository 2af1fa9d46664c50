// The strip of equal-width tabs on top of the merchant, store, ticket and search lists and of the voucher list.
// In its filter form a tap on a tab opens it and tells the owning screen, which hands the bar a drop-down list
// (the extended view) that the bar slides down from under itself over a grey mask; choosing writes the choice
// into the tab and closes it. In its tab forms (voucher and message) a coloured line slides under the chosen
// tab. The views are found by their tags: title label 1000 + i, arrow 100000 + i, button 10000 + i.
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class CustomFilterBarDelegate {
 public:
  virtual ~CustomFilterBarDelegate() = default;
  virtual void tabBarButtonClicked() = 0;
};

class CustomFilterBar : public ui::View {
 public:
  enum class Form {
    Filter,   // tabs with arrows that open a drop-down
    Voucher,  // tabs with a selection line
    Message,  // tabs with a selection line and two badges
  };

  static constexpr long kFirstLabelTag = 1000;
  static constexpr long kFirstButtonTag = 10000;
  static constexpr long kFirstArrowTag = 100000;
  static constexpr double kAnimation = 0.25;  // seconds

  // The filter form with the bar's current titles: none, so only the bottom line.
  explicit CustomFilterBar(ui::Rect frame);
  CustomFilterBar(ui::Rect frame, std::vector<std::string> titles, Form form = Form::Filter);

  // The open tab (filter form) or the selected one (tab forms); −1 for none.
  long currentIndex() const { return currentIndex_; }
  // The line under the selected tab (tab forms); null in the filter form.
  const std::shared_ptr<ui::View>& selectedLineView() const { return selectedLineView_; }
  // The grey mask under an open drop-down, made on first use (when the drop-down first shows).
  std::shared_ptr<ui::View> grayView();
  // Where the drop-down and the mask are inserted (the owner's screen view, which holds the bar itself, so the
  // bar does not keep it alive).
  std::shared_ptr<ui::View> baseSuperView() const { return baseSuperView_.lock(); }
  void setBaseSuperView(const std::shared_ptr<ui::View>& view) { baseSuperView_ = view; }
  const std::shared_ptr<ui::View>& extendedView() const { return extendedView_; }
  void setExtendedView(std::shared_ptr<ui::View> view) { extendedView_ = std::move(view); }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<std::shared_ptr<ui::Label>>& labelArray() const { return labelArray_; }
  const std::vector<std::shared_ptr<ui::ImageView>>& imageArray() const { return imageArray_; }
  // The message form's red badges over its first and second half; null otherwise.
  const std::shared_ptr<ui::Button>& commendTip() const { return commendTip_; }
  const std::shared_ptr<ui::Button>& nearbyTip() const { return nearbyTip_; }
  std::shared_ptr<CustomFilterBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomFilterBarDelegate>& delegate) { delegate_ = delegate; }

  // The tab actions of the filter form and of the tab forms.
  void showFilterView(ui::Button& sender);
  void changeFilterView(ui::Button& sender);
  // Every title back to dark grey and every arrow closed.
  void setFilterBar();
  bool isShow() const { return currentIndex_ != -1; }
  // Slides the drop-down down under the bar over the mask, and back up behind the bar; hiding does nothing
  // while no tab is open. Both stay in the base view.
  void showExtendedView();
  void hideExtendedView();
  // Writes a chosen filter into the open tab; call it before hideExtendedView, which forgets the open tab.
  void changeTitle(const std::string& text);
  // Moves the line under the selected tab, or hides it when none is.
  void scrollSelectedLineView();
  // Takes the drop-down and the mask out of the base view kAnimation later.
  void removeSubviews();
  void removeExtendedView();
  // The mask's tap: closes the drop-down and resets the tabs.
  void backgroundTapped();

 private:
  void build(Form form);
  double tabWidth() const;
  std::shared_ptr<ui::Label> labelAt(long index) const;
  std::shared_ptr<ui::ImageView> arrowAt(long index) const;

  long currentIndex_ = -1;
  std::shared_ptr<ui::View> selectedLineView_;
  std::shared_ptr<ui::View> grayView_;
  std::weak_ptr<ui::View> baseSuperView_;
  std::shared_ptr<ui::View> extendedView_;
  std::vector<std::string> titleArray_;
  std::vector<std::shared_ptr<ui::Label>> labelArray_;
  std::vector<std::shared_ptr<ui::ImageView>> imageArray_;
  std::shared_ptr<ui::Button> commendTip_;
  std::shared_ptr<ui::Button> nearbyTip_;
  std::weak_ptr<CustomFilterBarDelegate> delegate_;
};

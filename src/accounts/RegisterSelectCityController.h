#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

// Told the chosen place: "province city", or the province alone for one without cities.
class RegisterSelectCityControllerDelegate {
 public:
  virtual ~RegisterSelectCityControllerDelegate() = default;
  virtual void registerCity(const std::string& city) = 0;
};

// The provinces of "RegisterCity.plist", each a section that opens to show its cities; a choice goes to the
// delegate and closes the screen. No screen of the app opens it today: profile completion takes its area from
// the area picker and only answers this screen's delegate. Main thread.
class RegisterSelectCityController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ui::TableViewSectionHeights {
 public:
  struct Province {
    std::string state;
    std::vector<std::string> cities;
  };
  // The resource holds far fewer; a damaged or oversized file shows no more than these.
  static constexpr size_t kMaxProvinces = 64;
  static constexpr size_t kMaxCitiesPerProvince = 128;

  // The provinces of the bundled resource; none when it is missing or not a list.
  static std::vector<Province> loadProvinces();

  void viewDidLoad() override;
  void onTapLeftButton() override;

  std::shared_ptr<RegisterSelectCityControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<RegisterSelectCityControllerDelegate>& delegate) { delegate_ = delegate; }

  // The header's action: opens or closes a province with cities, chooses one without.
  void doButton(long section);

  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  const std::vector<Province>& proviceArray() const { return proviceArray_; }
  const std::vector<std::string>& selectArray() const { return selectArray_; }

  long numberOfSectionsInTableView(ui::TableView& tableView) override;
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForHeaderInSection(ui::TableView& tableView, long section) override;
  double heightForFooterInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView& tableView, long section) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

 private:
  bool isOpen(long section) const;
  void choose(const std::string& text);

  std::shared_ptr<ui::TableView> mainTableView_;
  std::vector<Province> proviceArray_;
  std::weak_ptr<RegisterSelectCityControllerDelegate> delegate_;
  std::vector<std::string> selectArray_;
};

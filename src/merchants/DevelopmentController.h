// The coming-soon list the nearby home opens for a tile that has no content yet: an empty list under a pull-down
// header that, half a second after each pull (and once on opening), fades in a notice chosen by the index of the
// tile that opened it. It sends no request. Made with std::make_shared; the opener sets the type (and, for types
// 2 to 9, the title) before pushing it. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"

class DevelopmentController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  static constexpr const char* kNoticeImage = "icon_promptview_merchants";
  static constexpr const char* kRecruitingText = "正在招商中，敬请期待";

  // The title of the list a tile of that index opens; null for an index without one.
  static const char* titleForType(int64_t type);
  // The notice the list shows for a tile of that index.
  static const char* noticeForType(int64_t type);

  int64_t type() const { return type_; }
  void setType(int64_t type) { type_ = type; }

  void viewDidLoad() override;
  // The header's action: the notice half a second later.
  void headerRereshing();

  const std::shared_ptr<ui::TableView>& mainTableView() const { return mainTableView_; }
  // Made when the view loads.
  const std::shared_ptr<CustomPromptView>& customPromptView() const { return customPromptView_; }

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;

 private:
  std::shared_ptr<ui::TableView> mainTableView_;
  // Never filled: the list always has as many rows as it holds, none.
  std::vector<std::string> dataArray_;
  std::shared_ptr<CustomPromptView> customPromptView_;
  int64_t type_ = 0;
};

// Hot-chat discovery ("发现热聊"): the rooms near the device, one tab per room category. The server's categories
// come after a leading "全部" (id "0"); each tab is a list screen of its category's rooms, in the scrolling tab
// strip. Without the categories (a failed request) the strip stays empty until the screen is opened again.
// The Discover tab makes it by name and pushes it. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "chat/FindHotChatType.h"
#include "chat/NearHotChatListViewController.h"
#include "views/BaseViewController.h"
#include "views/SlideSwitchView.h"

class NearHotChatViewController : public BaseViewController, public SlideSwitchViewDelegate {
 public:
  static constexpr const char* kTitle = "发现热聊";
  // More categories than a strip can show are left out: each would be a list asking the server at once.
  static constexpr size_t kMaxCategories = 50;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // Builds the strip's looks and asks for the categories.
  void initUI();

  unsigned long numberOfTab(SlideSwitchView& view) override;
  std::shared_ptr<ui::ViewController> viewOfTab(SlideSwitchView& view, unsigned long index) override;

  std::shared_ptr<SlideSwitchView> slideSwitchView() const { return slideSwitchView_.lock(); }
  const std::vector<FindHotChatType>& chatTypeArray() const { return chatTypeArray_; }
  const std::vector<std::shared_ptr<NearHotChatListViewController>>& hotChatListVCs() const { return hotChatListVCs_; }

 private:
  std::shared_ptr<NearHotChatViewController> self();
  void buildTabs(const std::vector<FindHotChatType>& types);

  std::weak_ptr<SlideSwitchView> slideSwitchView_;
  std::vector<FindHotChatType> chatTypeArray_;
  std::vector<std::shared_ptr<NearHotChatListViewController>> hotChatListVCs_;
};

/*
 * Builds the hot-chat screen's tab strip. viewDidLoad makes the strip and calls initUI, which
 * styles it, makes this controller its delegate and asks the server for the categories. A reply
 * that arrives while the screen is alive goes to buildTabs. buildTabs fills chatTypeArray_ with a
 * leading all-rooms entry and at most kMaxCategories server entries, makes one list controller per
 * entry, and then has the strip rebuild. The strip reads its tabs back through numberOfTab and
 * viewOfTab, so both stay empty until a reply succeeds.
 */
#include "chat/NearHotChatViewController.h"

#include <algorithm>

#include "chat/FindGetHotChatTypeModel.h"
#include "core/network/InterfaceManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"

std::shared_ptr<NearHotChatViewController> NearHotChatViewController::self() {
  return std::static_pointer_cast<NearHotChatViewController>(shared_from_this());
}

void NearHotChatViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The strip starts under the navigation bar whether the screen is pushed or first on its stack.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto strip = std::make_shared<SlideSwitchView>(view()->bounds());
  strip->setAccessibilityIdentifier("hotChats.strip");
  view()->addSubview(strip);
  // The member is a weak reference; the view's subviews keep the strip alive. initUI must come
  // after this line, because it reads the strip back through slideSwitchView().
  slideSwitchView_ = strip;
  initUI();
}

void NearHotChatViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The view takes its final size under the navigation bar only once it is on its stack.
  if (auto strip = slideSwitchView()) strip->setFrame(view()->bounds());
}

void NearHotChatViewController::initUI() {
  setTitle(kTitle);
  auto strip = slideSwitchView();
  if (!strip) return;
  strip->setTabItemNormalColor(color::colorFromHexRGB("333333"));
  strip->setTabItemSelectedColor(color::colorFromHexRGB("FE6600"));
  strip->setSlideSwitchViewDelegate(self());
  if (auto line = ui::Image::named("img_fxrl_line_xz")) strip->setShadowImage(line->stretchableImage(59, 0));
  // The pending request holds only a weak reference, so it does not keep a closed screen alive; a
  // reply that comes after the screen is gone is dropped.
  std::weak_ptr<NearHotChatViewController> weak = self();
  InterfaceManager::getHotChatTypeCompletion(
      [weak](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        auto types = reply.as<FindGetHotChatTypeModel>();
        if (!success || !types) {
          // On failure, or when the reply does not parse as categories, the server's message is
          // shown (an empty one if none came) and no tabs are built.
          CustomToastView::toast(message.value_or(""));
          return;
        }
        screen->buildTabs(types->list);
      });
}

void NearHotChatViewController::buildTabs(const std::vector<FindHotChatType>& types) {
  FindHotChatType all;
  all.id = "0";
  all.name = "全部";
  chatTypeArray_ = {all};
  // For example, 70 server categories give 50 taken and 51 tabs in all; zero categories leave only
  // the leading tab.
  chatTypeArray_.insert(chatTypeArray_.end(), types.begin(),
                        types.begin() + static_cast<std::ptrdiff_t>(std::min(types.size(), kMaxCategories)));
  // The controllers are cleared first, so a second reply replaces the tabs instead of adding to
  // them.
  hotChatListVCs_.clear();
  for (const FindHotChatType& type : chatTypeArray_) {
    auto list = std::make_shared<NearHotChatListViewController>();
    list->setTitle(type.name.value_or(""));
    list->setTypeId(type.id.value_or(""));
    list->setCurrentNavigationController(navigationController());
    hotChatListVCs_.push_back(list);
  }
  if (auto strip = slideSwitchView()) strip->buildUI();
}

unsigned long NearHotChatViewController::numberOfTab(SlideSwitchView&) { return hotChatListVCs_.size(); }

std::shared_ptr<ui::ViewController> NearHotChatViewController::viewOfTab(SlideSwitchView&, unsigned long index) {
  // An index past the tabs gives null rather than reading out of range.
  return index < hotChatListVCs_.size() ? hotChatListVCs_[index] : nullptr;
}

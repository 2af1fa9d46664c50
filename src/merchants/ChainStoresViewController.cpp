/*
 * Loads the brand list once the view is up, shows it in a chooser, and opens the chosen brand's
 * stores in the store-list web screen. A failed or unreadable reply shows the prompt instead, and
 * the prompt's retry word calls requestBrands again. A good reply replaces any earlier chooser and
 * hides the prompt. Replies reach the screen through a weak pointer, so a screen closed in the
 * meantime drops them.
 */
#include "merchants/ChainStoresViewController.h"

#include <optional>

#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "merchants/StroesListController.h"
#include "platform/json/Json.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

void ChainStoresViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto self = std::static_pointer_cast<ChainStoresViewController>(shared_from_this());
  // A 200 by 132 prompt, centred across the view's width and 142 from the top; on a 320-wide view
  // its x is 60.
  promptView_ = std::make_shared<CustomPromptView>(ui::Rect((view()->bounds().width() - 200) / 2, 142, 200, 132));
  promptView_->setDelegate(self);
  view()->addSubview(promptView_);
  view()->bringSubviewToFront(*promptView_);
  // Hidden until a request fails. requestBrands does not hide it, so during a retry it stays up
  // until a reply lands.
  promptView_->setHidden(true);
  requestBrands();
}

void ChainStoresViewController::requestBrands() {
  // Matched by stopLoading at the start of the reply, whatever the outcome, unless the screen has
  // gone.
  startLoading("加载中...");
  std::weak_ptr<ChainStoresViewController> weak =
      std::static_pointer_cast<ChainStoresViewController>(shared_from_this());
  InterfaceManager::getNearbyMessage(platform::Json{{"ctype", "1"}}, 2,
                                     [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       self->stopLoading();
                                       // A reply that doesn't read as a NeabyPageListModel is
                                       // handled like an unsuccessful one.
                                       auto list = reply.as<NeabyPageListModel>();
                                       if (!success || !list) {
                                         auto& prompt = *self->promptView_;
                                         // Any network state other than none gets the cloud
                                         // picture and the load-error text; only no network gets
                                         // the no-network picture.
                                         if (NetworkStatus::current() != NetworkStatus::kNone) {
                                           prompt.imageView()->setImage(ui::Image::named("cloud"));
                                           prompt.setFullText("加载异常，请重试", "重试");
                                         } else {
                                           prompt.imageView()->setImage(ui::Image::named("no_network"));
                                           prompt.setFullText("无网络，请重试", "重试");
                                         }
                                         prompt.setHidden(false);
                                         // Raised above the chooser, which an earlier good reply
                                         // may have added on top of it.
                                         self->view()->bringSubviewToFront(prompt);
                                         return;
                                       }
                                       // Replaces the previous list and is handed to the new
                                       // chooser below.
                                       self->firstSectionArray_ = list->data;
                                       // One chooser on the screen, however many replies have come.
                                       if (self->itemSelectView_) self->itemSelectView_->removeFromSuperview();
                                       self->itemSelectView_ = ItemSelectView::initWithFrame(self->view()->bounds(),
                                                                                             self->firstSectionArray_);
                                       self->itemSelectView_->setDelegate(self);
                                       self->itemSelectView_->setOneClickType(1);
                                       self->itemSelectView_->setBackgroundColor(ui::Color::clearColor());
                                       self->view()->addSubview(self->itemSelectView_);
                                       // Hidden after a good reply, so a retry that succeeds
                                       // clears the earlier failure prompt.
                                       self->promptView_->setHidden(true);
                                     });
}

void ChainStoresViewController::chainStoresFilterConditions(const std::string& brandId) {
  // A brand the server sent without an id has no store list: the site would answer the address of none.
  if (brandId.empty()) return;
  // Each tap makes a new store screen and loads the brand id into it before pushing it; without a
  // navigation controller, the screen is made and then dropped.
  auto stores = std::make_shared<StroesListController>();
  stores->loadWebViewData(brandId);
  if (auto navigation = navigationController()) navigation->pushViewController(stores, true);
}

// The prompt's retry word runs the same request as the first load.
void ChainStoresViewController::retryFetchingData() { requestBrands(); }

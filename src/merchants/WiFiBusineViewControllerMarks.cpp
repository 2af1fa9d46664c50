// The WiFi-business screen's recommend and follow marks: loaded from the user's lists on every login change and
// whenever a merchant page closes, and set or withdrawn by a tap for a logged-in user.
#include <memory>

#include "Utils/NotificationNames.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "merchants/BusinessInfoViewController.h"
#include "merchants/PraiseInfoModel.h"
#include "merchants/TicketInfoViewController.h"
#include "merchants/WiFiBusineViewController.h"
#include "platform/json/Json.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"

namespace {

constexpr const char* kMarkedColor = "ffcd86";
constexpr const char* kUnmarkedColor = "fefefe";

// The ids of a list as the server sent them, numbers written as their decimal text.
std::vector<std::string> idsOf(const platform::JsonAny& list) {
  std::vector<std::string> ids;
  if (!list || !list->is_array()) return ids;
  for (const platform::Json& entry : *list) {
    if (entry.is_string()) {
      ids.push_back(entry.get<std::string>());
    } else if (entry.is_number_integer()) {
      ids.push_back(std::to_string(entry.get<int64_t>()));
    } else if (entry.is_number()) {
      ids.push_back(platform::number_text::decimalText(entry.get<double>()));
    }
  }
  return ids;
}

// Ids are compared as integers: "0012" is the merchant 12, and a merchant without an id is 0.
bool holds(const std::vector<std::string>& ids, const std::optional<std::string>& businessId) {
  const int64_t wanted = platform::number_text::longLongValue(businessId.value_or(""));
  for (const std::string& id : ids) {
    if (platform::number_text::longLongValue(id) == wanted) return true;
  }
  return false;
}

// What a mark's request does and says, by mark and by whether it sets or withdraws.
struct MarkRequest {
  void (*send)(const std::optional<std::string>&, InterfaceManager::Completion);
  const char* doneText;
  int32_t after;
};

}  // namespace

void WiFiBusineViewController::observeRefreshes() {
  auto weak = weakSelf();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto marks = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->getPraiseAndAttentionData();
  };
  loginObserver_ = center.addObserver(kAccountStatusChangedNotification, marks);
  businessRefreshObserver_ = center.addObserver(BusinessInfoViewController::kBusinessShouldRefreshNotification, marks);
  ticketRefreshObserver_ = center.addObserver(TicketInfoViewController::kTicketListShouldRefreshNotification,
                                              [weak](const platform::Notification&) {
                                                if (auto self = weak.lock()) self->getBusinessTicket();
                                              });
}

void WiFiBusineViewController::getPraiseAndAttentionData() {
  if (!AppDataService::instance().isLogin()) {
    setUserAttentionInfo(nullptr);
    return;
  }
  auto weak = weakSelf();
  InterfaceManager::getUserPraiseAndAttentionInfoCompletion(
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto self = weak.lock();
        auto info = reply.as<UserPraiseAndAttentionInfo>();
        // A failed load keeps the marks shown.
        if (self && success && info) self->setUserAttentionInfo(std::move(info));
      });
}

void WiFiBusineViewController::setUserAttentionInfo(std::shared_ptr<UserPraiseAndAttentionInfo> info) {
  userAttentionInfo_ = std::move(info);
  if (userAttentionInfo_) {
    refreshPraiseAndAttentionType();
    return;
  }
  setPraiseTypeWithPraises({});
  setAttentionTypeWithAttentions({});
}

void WiFiBusineViewController::refreshPraiseAndAttentionType() {
  if (!userAttentionInfo_) return;
  setPraiseTypeWithPraises(idsOf(userAttentionInfo_->Zan));
  setAttentionTypeWithAttentions(idsOf(userAttentionInfo_->GuanZhu));
}

void WiFiBusineViewController::markAnotherMerchant(const std::optional<std::string>& before) {
  // The user's lists may have come before this merchant did (at a launch the login's announcement races the
  // lookup): they are judged again for the merchant now shown. The same merchant again keeps its marks as shown,
  // a mark's request on its way included.
  if (businessManager_->businessID() != before) refreshPraiseAndAttentionType();
}

void WiFiBusineViewController::setPraiseTypeWithPraises(const std::vector<std::string>& praises) {
  showPraise(holds(praises, businessManager_->businessID()) ? kMarked : kUnmarked);
}

void WiFiBusineViewController::setAttentionTypeWithAttentions(const std::vector<std::string>& attentions) {
  showAttention(holds(attentions, businessManager_->businessID()) ? kMarked : kUnmarked);
}

void WiFiBusineViewController::showPraise(int32_t state) {
  praiseType_ = state;
  if (!praiseButton_ || state == kMarkWaiting) return;
  const bool marked = state == kMarked;
  praiseButton_->setImage(ui::Image::named(marked ? "icon_praise_normal" : "icon_praise_disable"),
                          ui::ControlState::Normal);
  praiseLabel_->setText(marked ? "已推荐" : "推荐");
  praiseLabel_->setTextColor(color::colorFromHexRGB(marked ? kMarkedColor : kUnmarkedColor));
}

void WiFiBusineViewController::showAttention(int32_t state) {
  attentionType_ = state;
  if (!favoriteButton_ || state == kMarkWaiting) return;
  const bool marked = state == kMarked;
  favoriteButton_->setImage(ui::Image::named(marked ? "icon_star_normal" : "icon_star_disable"),
                            ui::ControlState::Normal);
  favoriteLabel_->setText(marked ? "已收藏" : "收藏");
  favoriteLabel_->setTextColor(color::colorFromHexRGB(marked ? kMarkedColor : kUnmarkedColor));
}

void WiFiBusineViewController::onPraiseButtonClicked() { tapMark(Mark::Praise); }

void WiFiBusineViewController::onFavoriteButtonClicked() { tapMark(Mark::Attention); }

void WiFiBusineViewController::tapMark(Mark mark) {
  if (openLoginWhenLoggedOut()) return;
  const bool praise = mark == Mark::Praise;
  const int32_t before = praise ? praiseType_ : attentionType_;
  const auto merchant = businessManager_->businessID();
  // Without a merchant the request would never be sent, nor answer, and the mark would wait for ever.
  if (!merchant || before == kMarkWaiting) return;
  const bool withdraw = before == kMarked;
  const MarkRequest request =
      praise ? (withdraw ? MarkRequest{&InterfaceManager::cancelPraiseBusiness, "取消推荐", kUnmarked}
                         : MarkRequest{&InterfaceManager::praiseBusiness, "已推荐", kMarked})
             : (withdraw ? MarkRequest{&InterfaceManager::cancelAttentionBusiness, "取消收藏", kUnmarked}
                         : MarkRequest{&InterfaceManager::attentionBusiness, "已收藏,在“我的收藏”中查看", kMarked});
  showMark(mark, kMarkWaiting);
  auto weak = weakSelf();
  request.send(merchant, [weak, mark, request, before](bool success, const std::optional<std::string>& message,
                                                       const ReplyObject& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (!success) {
      if (message) CustomToastView::toast(*message);
      self->showMark(mark, before);
      return;
    }
    CustomToastView::toast(request.doneText);
    self->showMark(mark, request.after);
    auto counted = reply.as<PraiseInfoModel>();
    if (!counted || !counted->num) return;
    if (mark == Mark::Praise) {
      self->praiseCountLabel_->setText(*counted->num);
      self->businessManager_->setPraise(counted->num);
    } else {
      self->favoriteCountLabel_->setText(*counted->num);
      self->businessManager_->setAttention(counted->num);
    }
  });
}

void WiFiBusineViewController::showMark(Mark mark, int32_t state) {
  if (mark == Mark::Praise) {
    showPraise(state);
  } else {
    showAttention(state);
  }
}

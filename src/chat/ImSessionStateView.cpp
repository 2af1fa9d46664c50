#include "chat/ImSessionStateView.h"

#include "Utils/NotificationNames.h"
#include "chat/ImSessionManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ImSessionStateView::ImSessionStateView(ui::Rect frame) : View(frame) {
  const double W = frame.width();
  const double H = frame.height();
  setBackgroundColor(ui::Color::rgb255(255, 245, 170));
  auto icon = std::make_shared<ui::ImageView>(ui::Rect(10, (H - 20) / 2, 20, 20));
  icon->setImage(ui::Image::named("icon_send_fail"));
  addSubview(icon);
  auto label = std::make_shared<ui::Label>(ui::Rect(35, 0, W - 45, H));
  label->setFont(ui::Font::systemFont(15));
  label->setTextColor(ui::Color::darkGrayColor());
  label->setBackgroundColor(ui::Color::clearColor());
  label->setText(kBrokenText);
  addSubview(label);
}

void ImSessionStateView::observeSessionState() {
  // The banner is owned by its screen's view tree and ends with it; the observation ends first, in its
  // destructor, so the handler never finds it gone.
  observer_ = platform::NotificationCenter::defaultCenter().addObserver(
      kImSessionStateChangedNotification, [this](const platform::Notification&) { imSessionUpdated(); });
  imSessionUpdated();
}

void ImSessionStateView::imSessionUpdated() {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  if (ImSessionManager::instance().isSessionOpened()) {
    delegate->sessionFineWithStateView(*this);
  } else {
    delegate->sessionBrokenWithStateView(*this);
  }
}

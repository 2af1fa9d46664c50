/*
 * Builds and runs the group bar. initWithFrame makes the bar and then calls setup, which lays out
 * the scrolling strip and, if asked, the send button at the right. reloadData clears the strip and
 * rebuilds one button per entry of emotionManagers_ side by side. Each button's tag is its index
 * in that list, and sectionButtonClicked maps the tag back to the group when the button is tapped.
 */
#include "chatkit/XHEmotionSectionBar.h"

#include <utility>

std::shared_ptr<XHEmotionSectionBar> XHEmotionSectionBar::initWithFrame(ui::Rect frame, bool showEmotionStoreButton) {
  // Same order as the panel: setup registers shared_from_this as the buttons' target, so the
  // object must already be owned by a shared_ptr.
  std::shared_ptr<XHEmotionSectionBar> bar(new XHEmotionSectionBar(frame, showEmotionStoreButton));
  bar->setup();
  return bar;
}

XHEmotionSectionBar::XHEmotionSectionBar(ui::Rect frame, bool showEmotionStoreButton)
    : View(frame), isShowEmotionStoreButton_(showEmotionStoreButton) {}

void XHEmotionSectionBar::setEmotionManagers(std::vector<std::shared_ptr<XHEmotionManager>> managers) {
  emotionManagers_ = std::move(managers);
}

void XHEmotionSectionBar::setup() {
  const double width = bounds().width();
  const double height = bounds().height();
  auto strip = std::make_shared<ui::ScrollView>(
      ui::Rect(0, 0, isShowEmotionStoreButton_ ? width - kButtonWidth : width, height));
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setShowsVerticalScrollIndicator(false);
  strip->setScrollsToTop(false);
  strip->setPagingEnabled(false);
  addSubview(strip);
  sectionBarScrollView_ = strip;

  if (isShowEmotionStoreButton_) {
    // The send button reports only itself: choosing a group is the group buttons' work, and sending what is
    // typed must not also turn the panel to another group.
    auto send = std::make_shared<ui::Button>(ui::Rect(width - kButtonWidth, 0, kButtonWidth, height));
    send->setTitle("发送", ui::ControlState::Normal);
    send->titleLabel()->setFont(ui::Font::systemFont(15));
    send->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    send->setBackgroundColor(ui::Color::rgba(0, 0, 1, 0.7));
    send->addTarget(std::static_pointer_cast<XHEmotionSectionBar>(shared_from_this()),
                    &XHEmotionSectionBar::storeButtonClicked, ui::ControlEvents::TouchUpInside);
    addSubview(send);
    storeManagerItemButton_ = send;
  }
}

std::shared_ptr<ui::Button> XHEmotionSectionBar::cratedButton() {
  // The origin is a placeholder, because reloadData sets each button's frame after making it.
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, kButtonWidth, bounds().height()));
  button->addTarget(std::static_pointer_cast<XHEmotionSectionBar>(shared_from_this()),
                    &XHEmotionSectionBar::sectionButtonClicked, ui::ControlEvents::TouchUpInside);
  return button;
}

void XHEmotionSectionBar::reloadData() {
  auto strip = sectionBarScrollView_.lock();
  // When the panel's setup adds the bar, the list is still empty, so the call from
  // didMoveToSuperview ends here.
  if (emotionManagers_.empty() || !strip) return;
  // The loop walks this copy, so removing each view does not change the list being walked.
  const auto shown = strip->subviews();
  for (const auto& view : shown) view->removeFromSuperview();
  // Each button is placed and tagged by its own position in the list, so a group listed twice still gets two
  // buttons a person can tell apart and reach.
  for (size_t index = 0; index < emotionManagers_.size(); ++index) {
    auto button = cratedButton();
    button->setTag(static_cast<long>(index));
    // A null group still gets a button, with an empty title, so the later buttons keep tags equal
    // to their places in the list.
    button->setTitle(emotionManagers_[index] ? emotionManagers_[index]->emotionName : std::string(),
                     ui::ControlState::Normal);
    // Dark on the bar's light grey, so that the names can be read.
    button->setTitleColor(ui::Color::withWhite(0.3, 1), ui::ControlState::Normal);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setFrame({static_cast<double>(index) * kButtonWidth, 0, kButtonWidth, bounds().height()});
    strip->addSubview(button);
  }
  // Six groups make the content 360 wide, so a 260-point strip scrolls to show them all.
  strip->setContentSize({static_cast<double>(emotionManagers_.size()) * kButtonWidth, bounds().height()});
}

void XHEmotionSectionBar::sectionButtonClicked(ui::Control& sender) {
  auto watcher = delegate_.lock();
  const long tag = sender.tag();
  // setEmotionManagers does not rebuild the buttons, so a tag may be older than the list and point
  // past its end. Such a tap is dropped.
  if (!watcher || tag < 0 || static_cast<size_t>(tag) >= emotionManagers_.size()) return;
  watcher->didSelecteEmotionManager(emotionManagers_[static_cast<size_t>(tag)], tag);
}

void XHEmotionSectionBar::storeButtonClicked(ui::Control& sender) {
  auto watcher = delegate_.lock();
  // The target receives a Control, so a sender that is not a Button is not reported.
  auto* button = dynamic_cast<ui::Button*>(&sender);
  if (watcher && button) watcher->didSelectEmotionStoreButton(*button);
}

void XHEmotionSectionBar::didMoveToSuperview() {
  if (superview()) reloadData();
}

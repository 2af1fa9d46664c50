// The input side of the chat screens' base: the bar at the bottom, the keyboard or panel below it, the table's
// bottom inset that keeps the last message above the bar, the bar's growth with its text, and the multimedia
// and emotion choices turned into the send funnels.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "chatkit/ScrollViewXHkeyboardControl.h"
#include "chatkit/XHEmotion.h"
#include "chatkit/XHLocationHelper.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewController.h"
#include "chatkit/XHMessageVideoConverPhotoFactory.h"
#include "chatkit/XHPhotographyHelper.h"
#include "platform/location/ReverseGeocoder.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImagePickerController.h"

namespace {

platform::Duration inputSeconds(double seconds) {
  return std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds));
}

// The blocks that the kit hands out hold the screen weakly and do nothing once it is gone.
template <typename Screen>
std::weak_ptr<Screen> weakInputScreen(Screen& screen) {
  // shared_from_this only works once the screen is already owned by a shared_ptr, so this must not
  // run from the constructor. The shared_ptr returned here is narrowed to a weak_ptr at the call
  // site.
  return std::static_pointer_cast<Screen>(screen.shared_from_this());
}

}  // namespace

// --- Building the bar.

void XHMessageTableViewController::setupKeyboardBlocksAndInputBar() {
  namespace keyboard = xh_keyboard_control;
  auto table = messageTableView();
  auto root = view();
  // Each keyboard block captures this weak handle rather than the screen, so the table's stored
  // blocks do not keep the screen alive.
  std::weak_ptr<XHMessageTableViewController> weak = weakInputScreen(*this);
  keyboard::setKeyboardWillChange(
      *table, [weak](ui::Rect endFrame, ui::AnimationOptions options, double duration, bool showing) {
        if (auto self = weak.lock()) self->keyboardWillChange(endFrame, options, duration, showing);
      });
  keyboard::setKeyboardDidChange(*table, [weak](bool showing) {
    if (auto self = weak.lock()) self->keyboardDidChange(showing);
  });
  keyboard::setKeyboardDidHide(*table, [weak] {
    auto self = weak.lock();
    // After the keyboard hides, focus is dropped from the text so that the next tap raises the
    // keyboard again. A gone screen or bar makes this a no-op.
    auto bar = self ? self->messageInputView() : nullptr;
    if (auto text = bar ? bar->inputTextView() : nullptr) text->resignFirstResponder();
  });
  // The pan blocks are installed only when pan-to-dismiss is allowed. Otherwise the bar moves only
  // through keyboardWillChange.
  if (allowsPanToDismissKeyboard_) {
    auto follow = [weak](ui::Point point) {
      if (auto self = weak.lock()) self->moveInputBarToWindowPoint(point);
    };
    // While the finger drags the keyboard and while it snaps back, the bar follows the same window
    // point.
    keyboard::setKeyboardDidScrollToPoint(*table, follow);
    keyboard::setKeyboardWillSnapBackToPoint(*table, follow);
    keyboard::setKeyboardWillBeDismissed(*table, [weak] {
      auto self = weak.lock();
      auto bar = self ? self->messageInputView() : nullptr;
      if (!bar) return;
      ui::Rect frame = bar->frame();
      // Once the keyboard is dismissed by panning, the bar rests on the view's bottom edge, for
      // example y = 600 - 45 = 555.
      frame.origin.y = self->view()->bounds().height() - frame.height();
      bar->setFrame(frame);
    });
  }

  // Style 1 gets a 45-point bar and every other style gets 40. The bar starts flush with the
  // view's bottom.
  const double barHeight = inputViewStyle_ == 1 ? 45 : 40;
  const ui::Rect bounds = root->frame();
  auto bar = std::make_shared<XHMessageInputView>(ui::Rect{0, bounds.height() - barHeight, bounds.width(), barHeight});
  bar->setAllowsSendFace(allowsSendFace_);
  bar->setAllowsSendVoice(allowsSendVoice_);
  bar->setAllowsSendMultiMedia(allowsSendMultiMedia_);
  // The screen is the bar's delegate, so the didSend and didSelected actions below come back here.
  bar->setDelegate(std::static_pointer_cast<XHMessageTableViewController>(shared_from_this()));
  root->addSubview(bar);
  root->bringSubviewToFront(*bar);
  messageInputView_ = bar;
  // The keyboard control is told the bar's height, which it uses when tracking the pan.
  keyboard::setMessageInputBarHeight(*table, barHeight);
}

// --- Appearing and disappearing.

void XHMessageTableViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto table = messageTableView();
  // keyboardTracking_ keeps repeated appearances from installing the pan gesture control twice.
  // viewWillDisappear clears it.
  if (table && !keyboardTracking_) {
    xh_keyboard_control::setupPanGestureControlKeyboardHide(*table, allowsPanToDismissKeyboard_);
    keyboardTracking_ = true;
  }
  auto bar = messageInputView();
  auto text = bar ? bar->inputTextView() : nullptr;
  if (!text) return;
  std::weak_ptr<XHMessageTableViewController> weak = weakInputScreen(*this);
  // The observation token is kept in a member. Resetting it on disappear stops the callbacks. Each
  // change of the text's content size re-lays out the bar.
  textContentSizeObservation_ = text->observe(ui::ScrollProperty::ContentSize, [weak](ui::ScrollView& changed) {
    auto self = weak.lock();
    auto* input = dynamic_cast<XHMessageTextView*>(&changed);
    if (self && input) self->layoutAndAnimateMessageInputTextView(*input);
  });
  text->setEditable(true);
}

void XHMessageTableViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  // A panel that is still up when the screen leaves is lowered along with the bar.
  if (textViewInputViewType_ != XHInputViewKindNothing) layoutOtherMenuViewHiden(true);
  if (auto table = messageTableView(); table && keyboardTracking_) {
    xh_keyboard_control::disSetupPanGestureControlKeyboardHide(*table, allowsPanToDismissKeyboard_);
    keyboardTracking_ = false;
  }
  textContentSizeObservation_.reset();
  auto bar = messageInputView();
  if (auto text = bar ? bar->inputTextView() : nullptr) text->setEditable(false);
}

// --- The keyboard.

void XHMessageTableViewController::keyboardWillChange(ui::Rect endFrame, ui::AnimationOptions options, double duration,
                                                      bool showing) {
  // Only the text's own keyboard carries the bar: a panel's rise lowers the keyboard without moving the bar.
  if (textViewInputViewType_ != XHInputViewKindText) return;
  auto bar = messageInputView();
  if (!bar) return;
  auto root = view();
  ui::View::animate(duration, 0, options, [&] {
    // The keyboard's end frame comes in window coordinates, so it is converted into the root view
    // before its top is read.
    const double keyboardTop = root->convertRectFrom(endFrame, nullptr).minY();
    ui::Rect frame = bar->frame();
    const double viewHeight = root->frame().height();
    // The min keeps the bar from dropping below the view when the keyboard hides. With a view
    // height of 600, a bar of 45 and a keyboard top of 384, the bar's y is 339.
    frame.origin.y = std::min(keyboardTop - frame.height(), viewHeight - frame.height());
    bar->setFrame(frame);
    // The bottom inset equals the bar plus whatever sits under it. In the example above, 600 - 339
    // = 261, which keeps the last message above the bar.
    setTableViewInsetsWithBottomValue(viewHeight - frame.minY());
    if (showing) scrollToBottomAnimated(false);
  });
}

void XHMessageTableViewController::keyboardDidChange(bool showing) {
  // Only a keyboard that finished showing, for the text, while the text is focused hides the
  // panels.
  if (!showing || textViewInputViewType_ != XHInputViewKindText || !textIsEditing()) return;
  // The keyboard covers the panel that was up; it stays where it was, only unseen.
  shareMenuView()->setAlpha(0);
  emotionManagerView()->setAlpha(0);
}

void XHMessageTableViewController::moveInputBarToWindowPoint(ui::Point point) {
  if (textViewInputViewType_ != XHInputViewKindText) return;
  auto bar = messageInputView();
  if (!bar) return;
  ui::Rect frame = bar->frame();
  // The pan reports a window point. The bar's bottom is placed on that point, converted into the
  // view.
  frame.origin.y = view()->convertPointFrom(point, nullptr).y - frame.height();
  bar->setFrame(frame);
}

bool XHMessageTableViewController::textIsEditing() const {
  auto bar = messageInputView();
  auto text = bar ? bar->inputTextView() : nullptr;
  return text && text->isFirstResponder();
}

// --- The text.

double XHMessageTableViewController::getTextViewContentH(XHMessageTextView& textView) {
  // The fitted height passes through float and is rounded up, so 33.2 becomes 34. This keeps
  // comparisons with the stored previous height stable.
  return std::ceil(static_cast<float>(textView.sizeThatFits(textView.frame().size).height));
}

void XHMessageTableViewController::layoutAndAnimateMessageInputTextView(XHMessageTextView& textView) {
  const double maxHeight = XHMessageInputView::maxHeight();
  const double height = getTextViewContentH(textView);
  const double previous = previousTextViewContentHeight_;
  const bool shrinking = height < previous;
  auto bar = messageInputView();
  auto table = messageTableView();
  // The bar resizes when the text shrinks, or when it grows while not already at the cap and the
  // text is not empty.
  if (bar && table && (shrinking || (previous != maxHeight && !textView.text().empty()))) {
    // Growth is clipped at the cap. With previous 36, max 90 and height 120, the change is min(84,
    // 54) = 54. A shrink from 90 to 36 gives min(-54, 0) = -54.
    const double change = std::min(height - previous, maxHeight - previous);
    if (change != 0) {
      ui::View::animate(kTextGrowthDuration, [&] {
        setTableViewInsetsWithBottomValue(table->contentInset().bottom + change);
        scrollToBottomAnimated(false);
        // On a shrink the text view is resized before the bar's frame. On growth it is resized
        // after.
        if (shrinking) bar->adjustTextViewHeightBy(change);
        const ui::Rect frame = bar->frame();
        // The bar grows upwards, keeping its bottom on the keyboard or panel.
        bar->setFrame({0, frame.minY() - change, frame.width(), frame.height() + change});
        if (!shrinking) bar->adjustTextViewHeightBy(change);
      });
      // The stored height never exceeds the cap. That is what the check below relies on.
      previousTextViewContentHeight_ = std::min(height, maxHeight);
    }
  }
  // When the text is at the cap, the delayed scroll shows the text's end. For example, content of
  // 120 in a 90-point view scrolls to offset 30.
  if (previousTextViewContentHeight_ == maxHeight) {
    // Past the cap the bar keeps its height and the last typed line is brought into view.
    std::weak_ptr<ui::ScrollView> text = std::static_pointer_cast<ui::ScrollView>(textView.shared_from_this());
    // The text is held weakly, so a text view gone before the delay ends is simply skipped.
    platform::dispatch::main().asyncAfter(inputSeconds(kTextScrollDelay), [text, height] {
      if (auto shown = text.lock()) shown->setContentOffset({0, height - shown->bounds().height()}, true);
    });
  }
}

void XHMessageTableViewController::finishSendMessageWithBubbleMessageType(XHMessageMediaKind mediaType) {
  // Only text sends clear the input. Photos, locations and emotions leave the typed text as it is.
  if (mediaType != XHMessageMediaKind::Text) return;
  auto bar = messageInputView();
  auto text = bar ? bar->inputTextView() : nullptr;
  if (!text) return;
  text->setText("");
  // Off and on again: the Send key greys out for the now empty text.
  text->setEnablesReturnKeyAutomatically(false);
  std::weak_ptr<ui::View> weakText = text;
  // Automatic return-key enabling is turned back on after kReturnKeyResetDelay. The text is held
  // weakly and cast back on use.
  platform::dispatch::main().asyncAfter(inputSeconds(kReturnKeyResetDelay), [weakText] {
    if (auto shown = std::dynamic_pointer_cast<ui::TextView>(weakText.lock())) {
      shown->setEnablesReturnKeyAutomatically(true);
    }
  });
}

// --- The panels.

std::shared_ptr<XHShareMenuView> XHMessageTableViewController::shareMenuView() {
  auto root = view();
  // The panel is held weakly and rebuilt if nothing else keeps it. It is created with
  // keyboardViewHeight_ just below the view's bottom and fully transparent, so it is unseen until
  // laid out.
  auto menu = shareMenuView_.lock();
  if (!menu) {
    const ui::Rect bounds = root->bounds();
    menu = XHShareMenuView::create({0, bounds.height(), bounds.width(), keyboardViewHeight_});
    menu->setDelegate(std::static_pointer_cast<XHMessageTableViewController>(shared_from_this()));
    menu->setBackgroundColor(ui::Color{kPanelWhite, kPanelWhite, kPanelWhite, 1});
    menu->setAlpha(0);
    menu->setShareMenuItems(shareMenuItems_);
    root->addSubview(menu);
    shareMenuView_ = menu;
  }
  // The panel is brought to the front on every access so that it draws above the table and the bar
  // when it rises.
  root->bringSubviewToFront(*menu);
  return menu;
}

std::shared_ptr<XHEmotionManagerView> XHMessageTableViewController::emotionManagerView() {
  auto root = view();
  auto panel = emotionManagerView_.lock();
  if (!panel) {
    const ui::Rect bounds = root->bounds();
    // The emotion panel is built like the share menu, but the screen is also its data source,
    // answering through the three emotion-manager methods below.
    panel = XHEmotionManagerView::initWithFrame({0, bounds.height(), bounds.width(), keyboardViewHeight_});
    auto me = std::static_pointer_cast<XHMessageTableViewController>(shared_from_this());
    panel->setDelegate(me);
    panel->setDataSource(me);
    panel->setBackgroundColor(ui::Color{kPanelWhite, kPanelWhite, kPanelWhite, 1});
    panel->setAlpha(0);
    root->addSubview(panel);
    emotionManagerView_ = panel;
  }
  root->bringSubviewToFront(*panel);
  return panel;
}

void XHMessageTableViewController::layoutPanel(ui::View& panel, bool hide, ui::Rect& panelRect) {
  const double viewHeight = view()->frame().height();
  panelRect = panel.frame();
  // Hiding parks the panel just below the view. Showing puts its bottom on the view's bottom, so a
  // 216-point panel in a 600-point view gets y = 384. panelRect returns the result to the caller.
  panelRect.origin.y = hide ? viewHeight : viewHeight - panelRect.height();
  panel.setAlpha(hide ? 0 : 1);
  panel.setFrame(panelRect);
}

void XHMessageTableViewController::layoutInputBar(bool hide, const ui::Rect& panelRect) {
  auto bar = messageInputView();
  if (!bar) return;
  ui::Rect frame = bar->frame();
  // When hiding, the bar returns to the view's bottom whatever panelRect holds. When showing, it
  // sits directly on the panel.
  frame.origin.y = hide ? view()->bounds().height() - frame.height() : panelRect.minY() - frame.height();
  bar->setFrame(frame);
}

void XHMessageTableViewController::layoutOtherMenuViewHiden(bool hide) {
  auto root = view();
  auto bar = messageInputView();
  // The keyboard is dropped first, because a panel and the keyboard are never shown together here.
  if (auto text = bar ? bar->inputTextView() : nullptr) text->resignFirstResponder();
  std::weak_ptr<XHMessageTableViewController> weak = weakInputScreen(*this);
  ui::View::animate(
      kPanelAnimationDuration, 0, ui::AnimationOptions::None,
      [&] {
        // Shared by the steps: the panel shown last leaves its rectangle for the bar, which lands right on top
        // of it. With no panel to show, the bar lands at the bottom.
        ui::Rect panelRect{0, root->frame().height(), root->frame().width(), 0};
        if (hide) {
          // When hiding, only the panel named by the current kind is lowered. The kind itself is
          // reset only in the completion.
          if (textViewInputViewType_ == XHInputViewKindEmotion) layoutPanel(*emotionManagerView(), true, panelRect);
          if (textViewInputViewType_ == XHInputViewKindShareMenu) layoutPanel(*shareMenuView(), true, panelRect);
        } else if (textViewInputViewType_ == XHInputViewKindShareMenu) {
          // Switching lowers the other panel before raising this one, so panelRect ends as the
          // raised panel's rectangle.
          layoutPanel(*emotionManagerView(), true, panelRect);
          layoutPanel(*shareMenuView(), false, panelRect);
        } else if (textViewInputViewType_ == XHInputViewKindEmotion) {
          layoutPanel(*shareMenuView(), true, panelRect);
          layoutPanel(*emotionManagerView(), false, panelRect);
        }
        layoutInputBar(hide, panelRect);
        // The inset is measured from the bar's new top, so the table clears both the bar and the
        // panel.
        if (bar) setTableViewInsetsWithBottomValue(root->frame().height() - bar->frame().minY());
        scrollToBottomAnimated(false);
      },
      [weak, hide](bool) {
        auto self = weak.lock();
        // The kind becomes Nothing only after a hide finishes. A show leaves the kind that the
        // caller set.
        if (self && hide) self->textViewInputViewType_ = XHInputViewKindNothing;
      });
}

// --- The bar's choices.

void XHMessageTableViewController::inputTextViewWillBeginEditing(XHMessageTextView& /*textView*/) {
  // Setting the kind before the keyboard's notification arrives is what lets keyboardWillChange
  // move the bar.
  textViewInputViewType_ = XHInputViewKindText;
}

void XHMessageTableViewController::inputTextViewDidBeginEditing(XHMessageTextView& textView) {
  // A zero means the baseline has not been measured yet. It is taken once, on the first edit, and
  // grown or shrunk from then on.
  if (previousTextViewContentHeight_ == 0) previousTextViewContentHeight_ = getTextViewContentH(textView);
}

void XHMessageTableViewController::didChangeSendVoiceAction(bool changed) {
  // With the keyboard up the bar lowers it itself, and the keyboard carries the bar down.
  if (changed && textViewInputViewType_ != XHInputViewKindText) layoutOtherMenuViewHiden(true);
}

void XHMessageTableViewController::didSendTextAction(const std::string& text) { didSendMessageWithText(text); }

void XHMessageTableViewController::didSelectedMultipleMediaAction() {
  // The kind must be set before the layout, which reads it to pick the panel.
  textViewInputViewType_ = XHInputViewKindShareMenu;
  layoutOtherMenuViewHiden(false);
}

void XHMessageTableViewController::didSendFaceAction(bool sendFace) {
  if (sendFace) {
    textViewInputViewType_ = XHInputViewKindEmotion;
    layoutOtherMenuViewHiden(false);
    return;
  }
  auto bar = messageInputView();
  // Turning the face choice off hands focus back to the text, and the keyboard's own notifications
  // then move the bar.
  if (auto text = bar ? bar->inputTextView() : nullptr) text->becomeFirstResponder();
}

// --- The panels' choices.

void XHMessageTableViewController::didSelecteShareMenuItem(const XHShareMenuItemPtr& /*shareMenuItem*/, long index) {
  std::weak_ptr<XHMessageTableViewController> weak = weakInputScreen(*this);
  switch (index) {
    case XHPhotographyHelper::kSourcePhotoLibrary:
    case XHPhotographyHelper::kSourceCamera:
      // Both picker sources pass the item index straight through as the picker's source type. The
      // result returns through didFinishTakeMedia.
      photographyHelper()->showOnPickerViewControllerSourceType(
          index, shared_from_this(), [weak](const ui::ImagePtr& image, const std::optional<ui::ImagePickerInfo>& info) {
            if (auto self = weak.lock()) self->didFinishTakeMedia(image, info);
          });
      break;
    case 2:
      // Index 2 starts a geolocation lookup whose places come back to didGetGeolocations.
      locationHelper().getCurrentGeolocationsCompled([weak](const XHLocationHelper::Places& places) {
        if (auto self = weak.lock()) self->didGetGeolocations(places);
      });
      break;
    default:
      break;
  }
}

void XHMessageTableViewController::didFinishTakeMedia(const ui::ImagePtr& image,
                                                      const std::optional<ui::ImagePickerInfo>& info) {
  // An image handed in directly is sent as a photo. Only without one is the picker info consulted.
  if (image) {
    didSendMessageWithPhoto(image);
    return;
  }
  if (!info) return;
  if (info->mediaType != ui::ImagePickerController::kMediaTypeMovie) {
    // Any non-movie result sends its original image, if the info has one.
    if (info->originalImage) didSendMessageWithPhoto(info->originalImage);
    return;
  }
  // A movie without a path, or with an empty path, sends nothing.
  if (!info->mediaURL || info->mediaURL->empty()) return;
  // The cover is the movie's first picture: decoding it would hold the screen, so a worker thread does, and the
  // send goes on on the main thread, unless the screen has gone by then.
  std::weak_ptr<XHMessageTableViewController> weak = weakInputScreen(*this);
  // The path is copied into the block, so the worker does not touch the picker info after this
  // method returns.
  platform::dispatch::background().async([weak, path = *info->mediaURL] {
    auto cover = XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(path);
    platform::dispatch::main().async([weak, cover = std::move(cover), path] {
      if (auto self = weak.lock()) self->didSendMessageWithVideoConverPhoto(cover, path);
    });
  });
}

void XHMessageTableViewController::didGetGeolocations(const XHLocationHelper::Places& places) {
  if (places.empty()) return;
  // Only the last place is used. If its address is empty, nothing is sent.
  const auto& place = places.back();
  if (place.address.empty()) return;
  didSendGeolocationsMessageWithGeolocaltions(place.address, place.location);
}

void XHMessageTableViewController::didSelecteEmotion(const std::shared_ptr<XHEmotion>& emotion,
                                                     const ui::IndexPath& /*indexPath*/) {
  // An emotion without a path is ignored.
  if (emotion && emotion->emotionPath) didSendEmotionMessageWithEmotionPath(*emotion->emotionPath);
}

void XHMessageTableViewController::didSelectEmotionStoreButton(ui::Button& /*storeButton*/) {
  auto bar = messageInputView();
  auto text = bar ? bar->inputTextView() : nullptr;
  // Pressing the store button sends the current text, if there is any.
  if (text && !text->text().empty()) didSendMessageWithText(text->text());
}

std::shared_ptr<XHEmotionManager> XHMessageTableViewController::emotionManagerForColumn(long /*column*/) {
  return nullptr;
}

std::vector<std::shared_ptr<XHEmotionManager>> XHMessageTableViewController::emotionManagersAtManager() { return {}; }

long XHMessageTableViewController::numberOfEmotionManagers() { return 0; }

// --- The helpers.

const std::shared_ptr<XHPhotographyHelper>& XHMessageTableViewController::photographyHelper() {
  // The photography helper is created on first use and kept for later picks.
  if (!photographyHelper_) photographyHelper_ = XHPhotographyHelper::create();
  return photographyHelper_;
}

XHLocationHelper& XHMessageTableViewController::locationHelper() {
  // The location helper is also created on first use. It is owned uniquely, so callers get a
  // reference rather than a share.
  if (!locationHelper_) locationHelper_ = std::make_unique<XHLocationHelper>();
  return *locationHelper_;
}

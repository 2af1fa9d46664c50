// The chat screens' base: one conversation as a table of message rows, oldest first, with the policies its
// subclass answers through the delegate and data source (the controller is both by default, so a subclass
// answers by overriding). Older messages are added above the rows without moving what the user reads, new ones
// below with a scroll to the end unless the user is dragging, and the top edge of the list asks for older
// messages while none are loading.
//
// Below the rows sits the input bar, and below the bar one of: nothing, the keyboard, the emotion panel or the
// multimedia menu (textViewInputViewType). The bar, the space under it and the table's bottom inset move
// together, so the last message always sits just above the bar; the bar grows with its text up to a cap. The
// bar's hold-to-talk button records a voice message for a logged-in user. Everything the user sends leaves
// through the send funnels. The input side lives in XHMessageTableViewControllerInput.cpp, the recording in
// XHMessageTableViewControllerVoice.cpp. Main thread, except where a method says otherwise.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHEmotionManagerView.h"
#include "chatkit/XHMessageInputView.h"
#include "chatkit/XHMessageModel.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "chatkit/XHMessageTableViewControllerProtocols.h"
#include "chatkit/XHShareMenuView.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

namespace platform::location {
struct ReverseGeoCodeResult;
}  // namespace platform::location

namespace ui {
class ActivityIndicator;
struct Color;
class View;
struct ImagePickerInfo;
}  // namespace ui

class XHLocationHelper;
class XHMessageTableView;
class XHPhotographyHelper;
class XHVoiceRecordHelper;
class XHVoiceRecordHUD;

// What occupies the space below the input bar.
enum XHInputViewKind : unsigned long {
  XHInputViewKindNothing = 0,
  XHInputViewKindText = 1,
  XHInputViewKindEmotion = 2,
  XHInputViewKindShareMenu = 3,
};

class XHMessageTableViewController : public BaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public ui::TableViewRowHeights,
                                     public XHMessageTableViewControllerDelegate,
                                     public XHMessageTableViewControllerDataSource,
                                     public XHMessageTableViewCellDelegate,
                                     public XHMessageInputViewDelegate,
                                     public XHShareMenuViewDelegate,
                                     public XHShareMenuViewSelecting,
                                     public XHEmotionManagerViewDelegate,
                                     public XHEmotionManagerViewDataSource,
                                     public XHAudioPlayerHelperDelegate {
 public:
  using Messages = std::vector<std::shared_ptr<XHMessageModel>>;
  static constexpr const char* kCellIdentifier = XHMessageTableViewCell::kReuseIdentifier;
  // The height of the loading header, and so of the top window in which the list asks for older messages.
  static constexpr double kLoadMoreHeaderHeight = 44;
  // Seconds: the panels' rise and fall, the bar's growth with its text.
  static constexpr double kPanelAnimationDuration = 0.3;
  static constexpr double kTextGrowthDuration = 0.25;
  // Seconds after a change of text past the cap before the text scrolls to its end, and after a sent text
  // before the Send key greys out again for the empty text.
  static constexpr double kTextScrollDelay = 0.01;
  static constexpr double kReturnKeyResetDelay = 0.1;
  // The panels' background: white 0.961.
  static constexpr double kPanelWhite = 0.961;
  // The longest voice message, in seconds.
  static constexpr float kMaxRecordTime = 60;
  // Said for a hold shorter than a second, and for a voice the phone could not keep (its recording or its AMR file
  // refused by a full disk or the file-size limit), whose hold may have been long.
  static constexpr const char* kVoiceTooShortText = "录音时间过短，请重试";
  static constexpr const char* kVoiceNotKeptText = "语音保存失败，请检查手机存储空间";

  XHMessageTableViewController();
  ~XHMessageTableViewController() override;

  // --- Delegate and data source, not kept alive; the controller itself until set (null makes every hook a
  // no-op and every policy its default).
  std::shared_ptr<XHMessageTableViewControllerDelegate> delegate();
  void setDelegate(const std::shared_ptr<XHMessageTableViewControllerDelegate>& delegate);
  std::shared_ptr<XHMessageTableViewControllerDataSource> dataSource();
  void setDataSource(const std::shared_ptr<XHMessageTableViewControllerDataSource>& dataSource);

  // --- The rows in display order. A subclass may edit the array in place and reload the table itself.
  Messages& messages() { return messages_; }
  void setMessages(Messages messages) { messages_ = std::move(messages); }

  const std::optional<std::string>& messageSender() const { return messageSender_; }
  void setMessageSender(std::optional<std::string> sender) { messageSender_ = std::move(sender); }

  std::shared_ptr<XHMessageTableView> messageTableView() const { return messageTableView_.lock(); }
  // Made when the view loads; the view keeps it.
  std::shared_ptr<XHMessageInputView> messageInputView() const { return messageInputView_.lock(); }

  // The multimedia menu's entries, read once, when the menu is made: set them before its first read.
  const std::vector<XHShareMenuItemPtr>& shareMenuItems() const { return shareMenuItems_; }
  void setShareMenuItems(std::vector<XHShareMenuItemPtr> items) { shareMenuItems_ = std::move(items); }
  // The panels below the bar, made (just below the visible area, transparent) on the first read after the view
  // lost them; every read brings the panel to the front. Loads the view.
  std::shared_ptr<XHShareMenuView> shareMenuView();
  std::shared_ptr<XHEmotionManagerView> emotionManagerView();
  // The helpers behind the multimedia menu and the recorder, made on first use and kept.
  const std::shared_ptr<XHPhotographyHelper>& photographyHelper();
  XHLocationHelper& locationHelper();
  const std::shared_ptr<XHVoiceRecordHelper>& voiceRecordHelper();
  // One per recording: made on first use, dropped when its recording ended.
  const std::shared_ptr<XHVoiceRecordHUD>& voiceRecordHUD();
  bool hasVoiceRecordHUD() const { return static_cast<bool>(voiceRecordHUD_); }
  // The last recording was ended by the time limit and its release is still to come.
  bool isMaxTimeStop() const { return isMaxTimeStop_; }

  // --- Switches, read while the view is built.
  bool loadingMoreMessage() const { return loadingMoreMessage_; }
  // True starts the header's indicator, false stops it; no older messages are asked for while true.
  void setLoadingMoreMessage(bool loading);
  bool allowsPanToDismissKeyboard() const { return allowsPanToDismissKeyboard_; }
  void setAllowsPanToDismissKeyboard(bool allows) { allowsPanToDismissKeyboard_ = allows; }
  bool allowsSendVoice() const { return allowsSendVoice_; }
  void setAllowsSendVoice(bool allows) { allowsSendVoice_ = allows; }
  bool allowsSendMultiMedia() const { return allowsSendMultiMedia_; }
  void setAllowsSendMultiMedia(bool allows) { allowsSendMultiMedia_ = allows; }
  bool allowsSendFace() const { return allowsSendFace_; }
  void setAllowsSendFace(bool allows) { allowsSendFace_ = allows; }
  // 1: the input bar is 45 high; anything else: 40.
  long inputViewStyle() const { return inputViewStyle_; }
  void setInputViewStyle(long style) { inputViewStyle_ = style; }
  bool isUserScrolling() const { return isUserScrolling_; }
  double previousTextViewContentHeight() const { return previousTextViewContentHeight_; }
  void setPreviousTextViewContentHeight(double height) { previousTextViewContentHeight_ = height; }
  // The height of the multimedia menu and of the emotion panel.
  double keyboardViewHeight() const { return keyboardViewHeight_; }
  XHInputViewKind textViewInputViewType() const { return textViewInputViewType_; }
  void setTextViewInputViewType(XHInputViewKind kind) { textViewInputViewType_ = kind; }

  // Made on first use: the table header that holds the loading indicator, and the indicator.
  const std::shared_ptr<ui::View>& headerContainerView();
  const std::shared_ptr<ui::ActivityIndicator>& loadMoreActivityIndicatorView();

  // --- Edits. Adding and inserting build their rows on the background queue and install them on the main
  // queue, so the table never reads an array being changed; an edit that finds the controller gone does nothing.
  // Every edit lands, in the order the edits were made: each builds on the rows the one before it left.
  void addMessage(std::shared_ptr<XHMessageModel> message);
  // Older messages, oldest first, above the rows; the content moves down by their heights, so the rows on
  // screen stay where they were. The row that was first is measured again (it may lose its time stamp to the
  // row now above it). `installed`, when given, runs once the rows are in (not when the edit is dropped).
  void insertOldMessages(Messages oldMessages, std::function<void()> installed = nullptr);
  // In place; a row at or past the end changes nothing.
  void removeMessageAtIndexPath(const ui::IndexPath& indexPath);
  // The two steps of an edit: the background queue and the main queue. Any thread.
  static void exChangeMessageDataSourceQueue(std::function<void()> block);
  static void exMainQueue(std::function<void()> block);

  // --- Scrolling.
  // False only while the user drags and the delegate asks to be left alone then.
  bool shouldAllowScroll();
  void scrollToBottomAnimated(bool animated);
  void scrollToRowAtIndexPath(const ui::IndexPath& indexPath, ui::TableViewScrollPosition position, bool animated);

  // --- Look.
  // The view's and the table's background.
  void setBackgroundColor(const ui::Color& color);
  // A picture behind the rows in place of the table's background view.
  void setBackgroundImage(const ui::ImagePtr& image);
  // The table's content and indicator insets: the top under the bars the view reaches under, the bottom the
  // given value.
  ui::EdgeInsets tableViewInsetsWithBottomValue(double bottom);
  void setTableViewInsetsWithBottomValue(double bottom);

  // --- The space below the bar.
  // The keyboard goes down; then, over 0.3 s, the current panel falls (hide) with the bar to the bottom, or the
  // current panel rises (the other one falls) with the bar on top of it; the table's bottom inset follows the
  // bar. Hiding leaves nothing below the bar when its animation ends.
  virtual void layoutOtherMenuViewHiden(bool hide);
  // The typed text's content height, rounded up to a whole point.
  double getTextViewContentH(XHMessageTextView& textView);
  // Grows or shrinks the bar to its text, up to the bar class's maxHeight; past it the text scrolls.
  void layoutAndAnimateMessageInputTextView(XHMessageTextView& textView);
  // After a text message (kind Text) empties the input text; other kinds change nothing.
  void finishSendMessageWithBubbleMessageType(XHMessageMediaKind mediaType);

  // --- Recording (the bar's hold-to-talk button).
  void prepareRecordWithCompletion(std::function<bool()> completion);
  void startRecord();
  // Stops the recording, converts it to AMR and sends it.
  void finishRecorded();
  // Stops the recording and deletes its file; nothing is sent.
  void cancelRecord();
  // The HUD's looks: recording (finger on the button) and cancel (finger off it); the recorder goes on.
  void pauseRecord();
  void resumeRecord();
  // New file paths in Caches named by the local time to the millisecond: the recording and its AMR copy.
  static std::string getRecorderPath();
  static std::string getAmrVoicePath();

  // --- Orientation: the chat screens stay upright.
  virtual bool shouldAutorotate() const { return false; }
  virtual ui::InterfaceOrientationMask supportedInterfaceOrientations() const {
    return ui::InterfaceOrientationMask::Portrait;
  }
  virtual ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return ui::InterfaceOrientation::Portrait;
  }

  // The kit's row height: the row's message measured with the timestamp the delegate asks for.
  double calculateCellHeightWithMessage(const XHMessageModel& message, const ui::IndexPath& indexPath);

  // --- Send funnels: each hands its message to the delegate's hook with the sender and the current time.
  void didSendMessageWithText(const std::string& text);
  void didSendMessageWithPhoto(const ui::ImagePtr& photo);
  void didSendMessageWithVideoConverPhoto(const ui::ImagePtr& videoConverPhoto, const std::string& videoPath);
  void didSendMessageWithVoice(const std::string& voicePath, const std::string& voiceDuration);
  void didSendEmotionMessageWithEmotionPath(const std::string& emotionPath);
  // With the bundle's "Fav_Cell_Loc" picture.
  void didSendGeolocationsMessageWithGeolocaltions(const std::string& geolocations,
                                                   const std::optional<platform::GeoCoordinate>& location);

  // --- Its own answers as delegate and data source.
  bool shouldPreventScrollToBottomWhileUserScrolling() override { return true; }
  std::shared_ptr<XHMessageModel> messageForRowAtIndexPath(const ui::IndexPath& indexPath) override;

  // --- The input bar's delegate.
  void inputTextViewWillBeginEditing(XHMessageTextView& textView) override;
  void inputTextViewDidBeginEditing(XHMessageTextView& textView) override;
  void didChangeSendVoiceAction(bool changed) override;
  void didSendTextAction(const std::string& text) override;
  void didSelectedMultipleMediaAction() override;
  void didSendFaceAction(bool sendFace) override;
  void prepareRecordingVoiceActionWithCompletion(std::function<bool()> completion) override;
  void didStartRecordingVoiceAction() override;
  void didCancelRecordingVoiceAction() override;
  void didFinishRecoingVoiceAction() override;
  void didDragOutsideAction() override;
  void didDragInsideAction() override;

  // --- The panels' delegates: 0 the photo library, 1 the camera, 2 the current place; the emotion panel's
  // picture, and its send button with the typed text. The kit has no emotion groups; a subclass gives them.
  void didSelecteShareMenuItem(const XHShareMenuItemPtr& shareMenuItem, long index) override;
  void didSelecteEmotion(const std::shared_ptr<XHEmotion>& emotion, const ui::IndexPath& indexPath) override;
  void didSelectEmotionStoreButton(ui::Button& storeButton) override;
  std::shared_ptr<XHEmotionManager> emotionManagerForColumn(long column) override;
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagersAtManager() override;
  long numberOfEmotionManagers() override;

  // --- The screen. Its view moves its subviews by their autoresizing masks when a container resizes it.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // --- The table's data source and delegate.
  long numberOfSectionsInTableView(ui::TableView&) override { return 1; }
  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;

 protected:
  // After rows came or went above the ones on screen: the cells that stayed answer for their new rows from now
  // on (a menu or tap on them names the row it shows).
  void relabelVisibleCells();
  // The switches' defaults.
  void setup();
  // The table, its header, the insets, the background, the keyboard blocks and the bar.
  void initilzer();

 private:
  std::shared_ptr<XHMessageTableViewController> self();
  // An edit between its two steps: built, or still building off the main thread.
  struct PendingEdit {
    bool built = false;
    std::function<void(XHMessageTableViewController&)> install;
  };
  // Installs the built edits at the front of the line; a later edit built first waits for those before it.
  void installBuiltEdits();
  bool displaysTimestamp(const std::shared_ptr<XHMessageTableViewControllerDelegate>& delegate,
                         const ui::IndexPath& indexPath);
  // The last steps of the view's set-up: the keyboard blocks on the table, then the bar.
  void setupKeyboardBlocksAndInputBar();
  void keyboardWillChange(ui::Rect endFrame, ui::AnimationOptions options, double duration, bool showing);
  void keyboardDidChange(bool showing);
  void moveInputBarToWindowPoint(ui::Point point);
  // The panel step and the bar step of layoutOtherMenuViewHiden on the shared panel rectangle.
  void layoutPanel(ui::View& panel, bool hide, ui::Rect& panelRect);
  void layoutInputBar(bool hide, const ui::Rect& panelRect);
  // The answer of the photo picker, and of the place lookup.
  void didFinishTakeMedia(const ui::ImagePtr& image, const std::optional<ui::ImagePickerInfo>& info);
  void didGetGeolocations(const std::vector<platform::location::ReverseGeoCodeResult>& places);
  bool textIsEditing() const;

  bool delegateSet_ = false;
  std::weak_ptr<XHMessageTableViewControllerDelegate> delegate_;
  bool dataSourceSet_ = false;
  std::weak_ptr<XHMessageTableViewControllerDataSource> dataSource_;
  Messages messages_;
  std::optional<std::string> messageSender_;
  std::weak_ptr<XHMessageTableView> messageTableView_;
  std::weak_ptr<XHMessageInputView> messageInputView_;
  std::vector<XHShareMenuItemPtr> shareMenuItems_;
  std::weak_ptr<XHShareMenuView> shareMenuView_;
  std::weak_ptr<XHEmotionManagerView> emotionManagerView_;
  std::shared_ptr<XHPhotographyHelper> photographyHelper_;
  std::unique_ptr<XHLocationHelper> locationHelper_;
  std::shared_ptr<XHVoiceRecordHelper> voiceRecordHelper_;
  std::shared_ptr<XHVoiceRecordHUD> voiceRecordHUD_;
  bool isMaxTimeStop_ = false;
  // The observation of the text's content size while the screen is shown.
  ui::ScrollView::Observation textContentSizeObservation_;
  // Whether the keyboard tracking is on, so that it is switched off exactly once.
  bool keyboardTracking_ = false;
  bool loadingMoreMessage_ = false;
  bool allowsPanToDismissKeyboard_ = false;
  bool allowsSendVoice_ = true;
  bool allowsSendMultiMedia_ = true;
  bool allowsSendFace_ = false;
  long inputViewStyle_ = 1;
  bool isUserScrolling_ = false;
  double previousTextViewContentHeight_ = 0;
  double keyboardViewHeight_ = 216;
  XHInputViewKind textViewInputViewType_ = XHInputViewKindNothing;
  std::shared_ptr<ui::View> headerContainerView_;
  std::shared_ptr<ui::ActivityIndicator> loadMoreActivityIndicatorView_;
  std::deque<std::shared_ptr<PendingEdit>> pendingEdits_;
};

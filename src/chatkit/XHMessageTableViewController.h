// The chat screens' base: one conversation as a table of message rows, oldest first, with the policies its
// subclass answers through the delegate and data source (the controller is both by default, so a subclass
// answers by overriding). Older messages are added above the rows without moving what the user reads, new ones
// below with a scroll to the end unless the user is dragging, and the top edge of the list asks for older
// messages while none are loading. Main thread, except where a method says otherwise.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chatkit/XHMessageModel.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "chatkit/XHMessageTableViewControllerProtocols.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

namespace ui {
class ActivityIndicator;
class Color;
class View;
}  // namespace ui

class XHMessageTableView;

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
                                     public XHMessageTableViewCellDelegate {
 public:
  using Messages = std::vector<std::shared_ptr<XHMessageModel>>;
  static constexpr const char* kCellIdentifier = XHMessageTableViewCell::kReuseIdentifier;
  // The height of the loading header, and so of the top window in which the list asks for older messages.
  static constexpr double kLoadMoreHeaderHeight = 44;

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
  // screen stay where they were.
  void insertOldMessages(Messages oldMessages);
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
  // The table's content and indicator insets, the bottom one the given value.
  void setTableViewInsetsWithBottomValue(double bottom);
  // Lowers the keyboard and panels (hide) or shows the current panel; this base only records that nothing
  // occupies the space below the bar when hiding.
  virtual void layoutOtherMenuViewHiden(bool hide);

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

  // --- The screen.
  void viewDidLoad() override;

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
  // The switches' defaults.
  void setup();
  // The table, its header, the insets and the background.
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

  bool delegateSet_ = false;
  std::weak_ptr<XHMessageTableViewControllerDelegate> delegate_;
  bool dataSourceSet_ = false;
  std::weak_ptr<XHMessageTableViewControllerDataSource> dataSource_;
  Messages messages_;
  std::optional<std::string> messageSender_;
  std::weak_ptr<XHMessageTableView> messageTableView_;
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

// The chat kit's message rows, one of each kind and side, on a screen of the program's own until the chat
// screens list real messages with them.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "platform/bundle/Bundle.h"
#include "platform/runtime/Process.h"
#include "platform/text/TerminalText.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "views/BaseViewController.h"

namespace velmo_app {

namespace {

// Keeps the list over whatever room the navigation stack gives the screen.
class MessageRowsDock : public ui::View {
 public:
  // Set by the screen's viewDidLoad; until then the dock lays out nothing.
  std::shared_ptr<ui::TableView> table;
  void layoutSubviews() override {
    if (table) table->setFrame(bounds());
  }
};

// The word printed for a message kind; any value outside the six cases prints "other".
const char* kindName(XHMessageMediaKind kind) {
  switch (kind) {
    case XHMessageMediaKind::Text:
      return "text";
    case XHMessageMediaKind::Photo:
      return "photo";
    case XHMessageMediaKind::Video:
      return "video";
    case XHMessageMediaKind::Voice:
      return "voice";
    case XHMessageMediaKind::Emotion:
      return "emotion";
    case XHMessageMediaKind::LocalPosition:
      return "location";
  }
  return "other";
}

}  // namespace

// A conversation of sample messages in the kit's rows, titled "消息气泡": what a row reports (a tap on a photo,
// voice or map, a double tap on a text, the avatar, the edit menu's choices) is printed as the chat screen
// would receive it.
class MessageRowsScreen : public BaseViewController,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate,
                          public ui::TableViewRowHeights,
                          public XHMessageTableViewCellDelegate {
 public:
  // Kept by reference, so the stream must outlive the screen; every row's report prints to it.
  explicit MessageRowsScreen(std::ostream& out) : out_(out) {}

  // The dock starts at the main screen's bounds; its layoutSubviews then fits the table to
  // whatever room the stack gives.
  void loadView() override {
    auto dock = std::make_shared<MessageRowsDock>();
    dock->setFrame(ui::Screen::mainBounds());
    setView(dock);
  }

  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle("消息气泡");
    // Set before any row is built, so every bubble below is measured and drawn with the same font.
    XHMessageBubbleView::setAppearanceFont(ui::Font::systemFont(16));
    // The messages exist before the table gets its data source, which counts and reads them.
    makeMessages();
    table_ = std::make_shared<ui::TableView>(view()->bounds());
    table_->setBackgroundColor(ui::Color{0.92, 0.92, 0.92, 1});
    table_->setAccessibilityIdentifier("messages.table");
    table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    auto self = std::static_pointer_cast<MessageRowsScreen>(shared_from_this());
    table_->setDataSource(self);
    table_->setDelegate(self);
    view()->addSubview(table_);
    // The dock gets the table only after it is a subview, so its next layout sizes it.
    std::static_pointer_cast<MessageRowsDock>(view())->table = table_;
  }

  // One row per sample message, whatever section is asked about.
  long numberOfRowsInSection(ui::TableView&, long) override { return static_cast<long>(messages_.size()); }

  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override {
    const auto& message = messages_[static_cast<size_t>(path.row)];
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(
        table.dequeueReusableCellWithIdentifier(XHMessageTableViewCell::kReuseIdentifier));
    // A new cell is made only when none can be reused, and only a new cell gets its delegate set.
    // Every cell, new or reused, is then set to this row's path and message.
    if (!cell) {
      cell = XHMessageTableViewCell::initWithMessage(message, displaysTimestamp(path),
                                                     XHMessageTableViewCell::kReuseIdentifier);
      cell->setDelegate(std::static_pointer_cast<MessageRowsScreen>(shared_from_this()));
    }
    cell->setIndexPath(path);
    cell->configureCellWithMessage(message, displaysTimestamp(path));
    cell->setBackgroundColor(table.backgroundColor());
    // Each row can be found by its number, e.g. row 3 is "message.3".
    cell->setAccessibilityIdentifier("message." + std::to_string(path.row));
    return cell;
  }

  // The height comes from the same message and timestamp flag the cell is configured with, so size
  // and content agree.
  double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override {
    return XHMessageTableViewCell::calculateCellHeightWithMessage(*messages_[static_cast<size_t>(path.row)],
                                                                  displaysTimestamp(path));
  }

  void multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& message, const ui::IndexPath& path,
                                             XHMessageTableViewCell&) override {
    out_ << "message " << path.row << ": " << kindName(message->messageMediaType()) << " tapped\n";
  }
  void didDoubleSelectedOnTextMessage(const std::shared_ptr<XHMessageModel>& message,
                                      const ui::IndexPath& path) override {
    out_ << "message " << path.row << ": text double-tapped: " << platform::terminal::printable(message->text())
         << "\n";
  }
  void didSelectedAvatarOnMessage(const std::shared_ptr<XHMessageModel>& message, const ui::IndexPath& path) override {
    out_ << "message " << path.row << ": avatar of " << platform::terminal::printable(message->sender()) << "\n";
  }
  void didSelectMenuItemWithBubbleMessageMediaType(XHMessageMediaKind kind, XHMenuActionKind action,
                                                   const ui::IndexPath& path) override {
    // The action's value picks the word: 0 is copy, 1 is transpond and 2 is delete.
    static const char* const kActions[] = {"copy", "transpond", "delete"};
    out_ << "message " << path.row << ": " << kindName(kind) << " " << kActions[action] << "\n";
  }

 private:
  // Only row 0 carries a timestamp. Making the cell, configuring it and measuring its height all
  // ask here, so they agree.
  static bool displaysTimestamp(const ui::IndexPath& path) { return path.row == 0; }

  // Builds eight rows that alternate sides, starting with a received one: text, text, voice,
  // voice, photo, video, place, emotion. The sender is set from the side.
  void makeMessages() {
    const auto now = platform::Process::current().clock().wallNow();
    auto add = [&](XHMessage message, XHBubbleSide side) {
      auto made = std::make_shared<XHMessage>(std::move(message));
      made->setBubbleMessageType(side);
      made->setSender(side == XHBubbleSide::Sending ? "我" : "小美");
      messages_.push_back(made);
    };
    const auto in = XHBubbleSide::Receiving;
    const auto mine = XHBubbleSide::Sending;
    add(XHMessage::initWithText("明天下午3:30在店里见，电话13800138000，菜单在 www.velmo.cn", "", now), in);
    add(XHMessage::initWithText("好的，到时候见！", "", now), mine);
    // Both voice messages have no file. Their durations are the texts "4" and "12".
    add(XHMessage::initWithVoicePath("", "", "4", "", now, false), in);
    add(XHMessage::initWithVoicePath("", "", "12", "", now), mine);
    // One picture serves as both the photo and the video's cover.
    const auto picture = ui::Image::named("guide568_1");
    add(XHMessage::initWithPhoto(picture, "", "", "", now), in);
    add(XHMessage::initWithVideoConverPhoto(picture, "", "", "", now), mine);
    // The map picture the kit's own place messages carry.
    add(XHMessage::initWithLocalPositionPhoto(ui::Image::named("Fav_Cell_Loc"), "深圳市南山区科技园", std::nullopt, "",
                                              now),
        in);
    // The emotion comes from the main bundle; when the bundle has none, the message gets an empty
    // path.
    const auto emotion = platform::Bundle::main().pathForResource("Demo0", "gif");
    add(XHMessage::initWithEmotionPath(emotion ? emotion->string() : std::string(), "", now), mine);
  }

  std::ostream& out_;
  std::vector<std::shared_ptr<XHMessage>> messages_;
  std::shared_ptr<ui::TableView> table_;
};

void Program::messages(std::istringstream& words) {
  // Any word after messages refuses the command before a screen is made.
  if (!rest(words).empty()) {
    fail() << "cannot: messages takes no words\n";
    return;
  }
  push(std::make_shared<MessageRowsScreen>(out_));
}

}  // namespace velmo_app

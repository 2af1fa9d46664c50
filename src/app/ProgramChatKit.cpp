// The chat kit's base chat screen on a screen of the program's own, without a conversation behind it: the
// input bar with its keyboard, multimedia menu and hold-to-talk recording, and what the user sends appended to
// the list as a chat screen shows it.
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chatkit/XHDisplayMediaViewController.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewController.h"
#include "chatkit/XHShareMenuItem.h"
#include "platform/runtime/Process.h"
#include "platform/text/TerminalText.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewQuery.h"

namespace velmo_app {

// "聊天": two messages from 小美, then whatever the user sends. Each message sent is printed as the chat screen
// would receive it from the kit.
class ChatKitScreen : public XHMessageTableViewController {
 public:
  // Kept by reference, so the stream must outlive the screen; every send and every opened photo or
  // video below prints to it.
  explicit ChatKitScreen(std::ostream& out) : out_(out) {}

  // The kit's own setup runs first; everything below reaches the table and the share menu through
  // it.
  void viewDidLoad() override {
    XHMessageTableViewController::viewDidLoad();
    setTitle("聊天");
    // A light grey: 245/255 is about 0.96 in each channel, fully opaque.
    messageTableView()->setBackgroundColor(ui::Color{245 / 255.0, 245 / 255.0, 245 / 255.0, 1});
    // The name by which a view query can find the list.
    messageTableView()->setAccessibilityIdentifier("chatkit.table");
    // The share menu's items, in the order the menu shows them; the reloadData after the list
    // makes the menu show the items just set.
    setShareMenuItems({std::make_shared<XHShareMenuItem>(ui::Image::named("icon_chatpanel_photo"), "相册"),
                       std::make_shared<XHShareMenuItem>(ui::Image::named("icon_chatpanel_camere"), "拍照"),
                       std::make_shared<XHShareMenuItem>(ui::Image::named("icon_chatpanel_location"), "位置")});
    shareMenuView()->reloadData();
    // One wall-clock time is read once, so both greetings carry the same date.
    const auto now = platform::Process::current().clock().wallNow();
    for (const char* text : {"欢迎来到维墨咖啡！", "按住下面的按钮可以发语音，＋里可以发照片和位置。"}) {
      auto message = std::make_shared<XHMessage>(XHMessage::initWithText(text, "小美", now));
      // Marked Receiving, so the greetings stand on the other side from what the user sends, which
      // append marks Sending.
      message->setBubbleMessageType(XHBubbleSide::Receiving);
      // The greetings go straight into messages(), not through addMessage; the single reloadData
      // after the loop then shows both.
      messages().push_back(std::move(message));
    }
    messageTableView()->reloadData();
  }

  // Only row 0 shows a timestamp, whatever the dates of the rows after it.
  bool shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath) override { return indexPath.row == 0; }

  // The text is printed through printable, so control characters in it cannot act on the terminal.
  // An empty text is still printed but is not appended. finishSendMessageWithBubbleMessageType
  // runs in both cases.
  void didSendText(const std::string& text, const std::optional<std::string>&, platform::WallTime date) override {
    out_ << "sent text: " << platform::terminal::printable(text) << "\n";
    if (!text.empty()) append(XHMessage::initWithText(text, "我", date));
    finishSendMessageWithBubbleMessageType(XHMessageMediaKind::Text);
  }
  // A null photo prints as 0 x 0 pixels and is still appended as a photo message.
  void didSendPhoto(const ui::ImagePtr& photo, const std::optional<std::string>&, platform::WallTime date) override {
    out_ << "sent photo: " << (photo ? photo->pixelWidth() : 0) << " x " << (photo ? photo->pixelHeight() : 0)
         << " pixels\n";
    append(XHMessage::initWithPhoto(photo, "", "", "我", date));
  }
  void didSendVideoConverPhoto(const ui::ImagePtr& cover, const std::string& videoPath,
                               const std::optional<std::string>&, platform::WallTime date) override {
    // Only the file name is printed, e.g. "/tmp/a/clip.mov" prints "clip.mov"; the full path goes
    // into the message.
    out_ << "sent video: " << std::filesystem::path(videoPath).filename().string();
    if (cover) {
      out_ << " with a " << cover->pixelWidth() << " x " << cover->pixelHeight() << " pixel cover\n";
    } else {
      out_ << " without a cover\n";
    }
    append(XHMessage::initWithVideoConverPhoto(cover, videoPath, "", "我", date));
  }
  void didSendVoice(const std::string& voicePath, const std::string& voiceDuration, const std::optional<std::string>&,
                    platform::WallTime date) override {
    // The duration is printed as the text it came as. The line names the file under Caches/,
    // whatever folder voicePath lies in.
    out_ << "sent voice: " << voiceDuration << " s in Caches/" << std::filesystem::path(voicePath).filename().string()
         << "\n";
    append(XHMessage::initWithVoicePath(voicePath, "", voiceDuration, "我", date));
  }
  void didSendEmotion(const std::string& emotionPath, const std::optional<std::string>&,
                      platform::WallTime date) override {
    out_ << "sent emotion: " << std::filesystem::path(emotionPath).filename().string() << "\n";
    append(XHMessage::initWithEmotionPath(emotionPath, "我", date));
  }
  void didSendGeoLocationsPhoto(const ui::ImagePtr& photo, const std::string& geolocations,
                                const std::optional<platform::GeoCoordinate>& location,
                                const std::optional<std::string>&, platform::WallTime date) override {
    // The place's words are printed as given; the photo and the optional coordinate go only into
    // the message.
    out_ << "sent place: " << geolocations << "\n";
    append(XHMessage::initWithLocalPositionPhoto(photo, geolocations, location, "我", date));
  }

  // A photo or a video opens on a screen of its own, where a video plays.
  void multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& message, const ui::IndexPath&,
                                             XHMessageTableViewCell&) override {
    // A null message, or any kind but a video or a photo, returns before anything is printed or
    // pushed.
    if (!message) return;
    const auto kind = message->messageMediaType();
    if (kind != XHMessageMediaKind::Video && kind != XHMessageMediaKind::Photo) return;
    out_ << "opened "
         << (kind == XHMessageMediaKind::Video
                 ? "video: " + std::filesystem::path(message->videoPath()).filename().string()
                 : std::string("photo"))
         << "\n";
    // The detail screen gets the message before it is pushed. With no navigation controller, the
    // "opened" line is already printed but no screen appears.
    auto detail = std::make_shared<XHDisplayMediaViewController>();
    detail->setMessage(message);
    if (auto navigation = navigationController()) navigation->pushViewController(detail, true);
  }

 private:
  // Every message the user sends passes through here. It is marked Sending and handed to the kit's
  // addMessage, unlike the greetings, which are put into messages() directly.
  void append(XHMessage message) {
    auto made = std::make_shared<XHMessage>(std::move(message));
    made->setBubbleMessageType(XHBubbleSide::Sending);
    addMessage(std::move(made));
  }

  std::ostream& out_;
};

void Program::chatKit(std::istringstream& words) {
  // Any word after chatkit refuses the command before a screen is made.
  if (!rest(words).empty()) {
    fail() << "cannot: chatkit takes no words\n";
    return;
  }
  // This is the push that takes a screen, not the one that takes a notice's text; the new screen
  // prints to the program's own output.
  push(std::make_shared<ChatKitScreen>(out_));
}

}  // namespace velmo_app

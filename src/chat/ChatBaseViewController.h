// The base of the chat screens: the kit's message list bound to one conversation of the messaging service and
// to the chat store. It shows the conversation's stored messages oldest first, appends each one as it is
// stored, marks the conversation read while it is on screen, works out the user's identity in a room, shows the
// session banner while the connection is down, and turns what the user sends into chat records: texts go out at
// once, photos and voice messages are kept in the conversation's attachment folders, uploaded, then sent with
// their address. A tap on a voice bubble plays it (fetched first when the phone has no file of it), on a photo
// opens the conversation's pictures in the image browser, on an avatar opens the user card; a bubble's menu
// deletes its message or forwards it to a friend's single chat, chosen in the friend picker. The concrete screen
// is ChatRoomViewController. Main thread, except where a method says otherwise.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chat/ImSessionStateView.h"
#include "chatkit/XHMessageTableViewController.h"
#include "chatkit/XHShareMenuItem.h"
#include "core/chat/MessageDataHelper.h"
#include "platform/runtime/NotificationCenter.h"

class DBMessageModel;
class UserInfoModel;
class XHMessageTableViewCell;
struct XHEmotionManager;
class XHMessage;
namespace platform::im {
class ImConversation;
}

class ChatBaseViewController : public XHMessageTableViewController,
                               public XHMessageTableViewControllerLoadMore,
                               public ImSessionStateViewDelegate {
 public:
  // The user's standing in a room, as outgoing room records carry it.
  static constexpr long kIdentityCreator = 1;
  static constexpr long kIdentityAssistant = 2;
  static constexpr long kIdentityConnected = 3;
  static constexpr long kIdentityOther = 4;

  // The attachment sub-folders of a conversation.
  static constexpr const char* kImagesFolder = "images";
  static constexpr const char* kAudioFolder = "audio";
  static constexpr const char* kVideoFolder = "video";
  static constexpr const char* kTempFolder = "temp";

  static constexpr const char* kServerFailureText = "服务端异常，请您稍后再试";
  static constexpr const char* kInvalidVoiceUrlText = "语音文件地址无效";
  static constexpr const char* kLoginToSendText = "请登录后再发送消息";
  static constexpr const char* kVoiceStillSendingText = "语音正在发送中，请稍后再试";
  static constexpr const char* kPhotoStillSendingText = "图片正在发送中，请稍后再试";
  // A photo the phone could not keep (its disk full, or its file-size limit met) is not sent.
  static constexpr const char* kPhotoNotKeptText = "图片保存失败";
  static constexpr const char* kPhotoBrowserTitleFormat = "共%@张图片";

  ChatBaseViewController();
  ~ChatBaseViewController() override;

  // --- Set by the opener before the screen is pushed.
  std::shared_ptr<platform::im::ImConversation> conversation;
  std::string name;  // the friend's nickname or the room's name
  std::string logo;  // the friend's avatar or the room's logo address
  long memberCount = 0;
  long chatType = 0;  // kConversationType...: 0 single chat, 1 room

  // --- What the view load set up.
  // The banner; in the view's tree only while the session is broken.
  const std::shared_ptr<ImSessionStateView>& sessionStateView() const { return stateView_; }
  bool isSessionStateViewVisible() const { return isSessionStateViewVisible_; }
  const std::vector<std::shared_ptr<XHEmotionManager>>& emotionManagers() const { return emotionManagers_; }
  // The logged-in user's profile as it was at the view load or the last rejoin; null for a guest.
  const std::shared_ptr<UserInfoModel>& currentUser() const { return currentUser_; }
  long identity() const { return identity_; }
  // The type of the record the last send hook began, also of the hooks that send nothing.
  const std::string& sendMsgType() const { return sendMsgType_; }
  // The row whose voice message is playing or being fetched; its bubble animates meanwhile.
  const std::shared_ptr<XHMessageTableViewCell>& currentSelectedCell() const { return currentSelectedCell_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // --- Set-up, once from the view load.
  void initSessionStateView();
  void initBottomMenus();
  void getUserIdentity();
  void loadMessageData();
  void addNotificatons();

  // --- History and display.
  // Who looks at the list, taken on the main thread for the work of other threads: the conversation and the
  // logged-in user as the session's profile has them.
  struct Viewer {
    std::string conversationId;
    std::string userId;
    std::string nickName;
    std::string logo;
  };
  Viewer viewer() const;
  // Every stored message of the conversation that is shown, oldest first. Any thread.
  static Messages getLocalCachedMessages(const Viewer& viewer);
  // How many messages that the list shows a page of history brings at least (fewer only at the oldest end).
  static constexpr size_t kHistoryPageSize = 50;
  // The next page of history older than the cursor that holds shown messages, oldest first, the cursor moved
  // past it. Any thread.
  static Messages getOlderCachedMessages(const Viewer& viewer, MessageDataHelper::HistoryCursor& cursor);
  // As loadMessageData and getLocalCachedMessages, but an empty local history is replaced by the messaging
  // service's latest page of the conversation (which the store keeps too). Nothing in the app calls them.
  void loadMessageWithRemote();
  // Any thread but the main one.
  static Messages getRemoteCachedMessages(const Viewer& viewer,
                                          const std::shared_ptr<platform::im::ImConversation>& conversation);
  // The display model of a message (`fromStore`: it came from the store, so its sender id is carried), or null
  // for a type the list does not show. The static one, for any thread, leaves the default avatar to the caller.
  std::shared_ptr<XHMessage> getXHMessageByMessage(const DBMessageModel& message, bool fromStore) const;
  // A photo message whose picture is already in memory (`photo`, stored as `photoFile`) shows that picture
  // rather than a second decoded copy of its file.
  static std::shared_ptr<XHMessage> getXHMessageByMessage(const DBMessageModel& message, bool fromStore,
                                                          const Viewer& viewer, const std::string& photoFile = {},
                                                          const ui::ImagePtr& photo = nullptr);

  // --- Notification handlers.
  void insertNewMessage(const platform::Notification& notification);
  void refreshMessageStatus(const platform::Notification& notification);
  void clearShownHistory(const platform::Notification& notification);
  void joinTalk(const platform::Notification& notification);

  // --- Answers to the kit.
  bool shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath) override;
  void configureCell(XHMessageTableViewCell& cell, const ui::IndexPath& indexPath) override;
  bool shouldPreventScrollToBottomWhileUserScrolling() override { return true; }
  void inputTextViewDidBeginEditing(XHMessageTextView& textView) override;
  // The emotion panel's groups: the ones the view load took.
  long numberOfEmotionManagers() override;
  std::shared_ptr<XHEmotionManager> emotionManagerForColumn(long column) override;
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagersAtManager() override;

  void sessionBrokenWithStateView(ImSessionStateView& view) override;
  void sessionFineWithStateView(ImSessionStateView& view) override;

  // --- Rows, menus and the player (ChatBaseViewControllerTaps.cpp).
  // A voice bubble plays or stops its message, a photo bubble opens the browser; other kinds do nothing.
  void multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                             const ui::IndexPath& indexPath, XHMessageTableViewCell& cell) override;
  void didDoubleSelectedOnTextMessage(const std::shared_ptr<XHMessageModel>& message,
                                      const ui::IndexPath& indexPath) override;
  // The user's own card at once; anyone else's after the server's lookup.
  void didSelectedAvatarOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                  const ui::IndexPath& indexPath) override;
  // A guest is told to log in; otherwise delete removes the message from the list and the store, forward opens
  // the friend picker. The row's message now, when the kit names only the row.
  void didSelectMenuItemWithBubbleMessageMediaType(XHMessageMediaKind mediaType, XHMenuActionKind actionType,
                                                   const ui::IndexPath& indexPath) override;
  // As above, on the message the menu was opened on, wherever a reload has moved it since.
  void didSelectMenuItemOnMessage(const std::shared_ptr<XHMessageModel>& message, XHMessageMediaKind mediaType,
                                  XHMenuActionKind actionType, const ui::IndexPath& indexPath) override;
  // Fetches the voice message's file into the audio folder, records it as fetched and plays it.
  void downloadAudioAndPlay(const std::shared_ptr<XHMessageModel>& message,
                            const std::shared_ptr<XHMessageTableViewCell>& cell);
  // The file of a fetched voice message, named by a digest of its sender and id: whatever either holds, it never
  // meets the file of another message nor names a path outside the audio folder. An empty sender (a row of the
  // remote history) has names of its own.
  static std::string fetchedVoiceFileName(const std::string& senderId, const std::string& msgId);
  void didAudioPlayerBeginPlay(const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer) override;
  void didAudioPlayerStopPlay(const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer) override;
  void didAudioPlayerPausePlay(const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer) override;
  // The history is read from the newest message back, a page at a time: the list asks for the next older page
  // when the user reaches its top, until the oldest message is shown.
  bool shouldLoadMoreMessagesScrollToTop() override { return !historyCursor_.exhausted; }
  void loadMoreMessagesScrollTotop() override;

  // --- Forwarding, on the screen of the chat the message goes to: a copy of the shown message, by its address
  // for a photo or voice message, sent from the logged-in user; nothing for other kinds, and a toast for a
  // photo or voice message whose upload has not ended yet.
  void transpondMessage(const std::shared_ptr<XHMessageModel>& message, XHMessageMediaKind mediaType);
  std::shared_ptr<DBMessageModel> configBaseMessageForTranspond();

  // --- Sending.
  void didSendText(const std::string& text, const std::optional<std::string>& sender, platform::WallTime date) override;
  void didSendPhoto(const ui::ImagePtr& photo, const std::optional<std::string>& sender,
                    platform::WallTime date) override;
  void didSendVoice(const std::string& voicePath, const std::string& voiceDuration,
                    const std::optional<std::string>& sender, platform::WallTime date) override;
  void didSendEmotion(const std::string& emotionPath, const std::optional<std::string>& sender,
                      platform::WallTime date) override;
  void didSendVideoConverPhoto(const ui::ImagePtr& videoConverPhoto, const std::string& videoPath,
                               const std::optional<std::string>& sender, platform::WallTime date) override;
  void didSendGeoLocationsPhoto(const ui::ImagePtr& geoLocationsPhoto, const std::string& geolocations,
                                const std::optional<platform::GeoCoordinate>& location,
                                const std::optional<std::string>& sender, platform::WallTime date) override;
  // The multimedia menu's entry: a guest is sent to log in; a user gets the kit's own handling (the photo
  // library or the camera, whose picture goes to the photo hook).
  void didSelecteShareMenuItem(const XHShareMenuItemPtr& item, long index) override;

  // A new outgoing record of the pending type, in this screen's conversation. For a single chat the store gets
  // the conversation's row first when it has none.
  std::shared_ptr<DBMessageModel> configBaseMessageWithDate(platform::WallTime date,
                                                            const std::optional<std::string>& text);

  // The conversation's attachment folder of that name under Library/Documentation/files, made when missing;
  // none when the conversation id or the name could leave the folder, or the folder cannot be made.
  std::optional<std::string> getFilesPath(const std::string& subFolder) const;
  std::optional<std::string> getImagePath() const;
  std::optional<std::string> getAudioPath() const;
  std::optional<std::string> getVideoPath() const;
  // The temp folder's path with "tmp" appended to it, no separator between.
  std::optional<std::string> tmpPath() const;
  // The conversation's attachment folders as they stand, looked at as its chat opens: each is its owner's alone
  // from then on, and a link or file in the place of one is kept aside; nothing is made. Any thread.
  static void lookAtFilesFolders(const std::string& conversationId);

  // Whether an id may name a file or folder: 1 to 64 letters, digits, "-", "_" and ".", and not "." or "..".
  static bool isSafeFileId(std::string_view id);

 private:
  std::shared_ptr<ChatBaseViewController> self();
  std::string conversationId() const;
  // The record's state after its upload failed: stored, never sent.
  static void uploadFailed(const std::shared_ptr<DBMessageModel>& message);
  void uploadAndSend(const std::shared_ptr<DBMessageModel>& message, const std::string& path, const char* contentType,
                     bool refreshWhateverTheSave);
  // The uploaded file's address, which the record has just taken, given to the record's row too: a photo sent a
  // moment ago opens in the browser, and a voice forwards, as they do once the chat is opened anew.
  void showUploadedAddress(const DBMessageModel& message);
  // Pushes the login screen that makes every open chat screen rejoin; true when it did (nobody logged in).
  bool pushLoginWhenLoggedOut();
  void installMessages(Messages messages);
  // A row at the end of the list, as a new message gets.
  void appendShownMessage(std::shared_ptr<XHMessage> shown);
  // An own message the chat store could not keep: shown, as failed, though no notification announces it.
  void showUnkeptMessage(const DBMessageModel& record);
  // The voice bubble tap, and the photo bubble tap.
  void playVoiceOfCell(const std::shared_ptr<XHMessageModel>& message,
                       const std::shared_ptr<XHMessageTableViewCell>& cell);
  void browsePhotos(const std::shared_ptr<XHMessageModel>& message);
  void stopSelectedCellAnimation();
  // Ends the voice downloads this screen started: a closed chat plays nothing, so nothing more is fetched.
  void cancelDownloads();
  void deleteShownMessage(const std::shared_ptr<XHMessageModel>& message);
  void forwardShownMessage(const std::shared_ptr<XHMessageModel>& message, XHMessageMediaKind mediaType);

  std::shared_ptr<ImSessionStateView> stateView_;
  bool isSessionStateViewVisible_ = false;
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagers_;
  std::shared_ptr<UserInfoModel> currentUser_;
  std::string sendMsgType_;
  long identity_ = kIdentityOther;
  std::shared_ptr<XHMessageTableViewCell> currentSelectedCell_;
  std::vector<uint64_t> downloads_;  // voice downloads under way (HttpServiceWrapper::DownloadId)
  // While a history read runs, the rows appended meanwhile: its result may have been read before they were
  // stored, and must not drop them when it is installed.
  int historyLoads_ = 0;
  Messages appendedDuringLoad_;
  // How far back the history shown has been read; each load of the newest page starts a new generation, and an
  // older page read for an earlier one is dropped.
  MessageDataHelper::HistoryCursor historyCursor_;
  int historyGeneration_ = 0;
  // The messages appended since the newest page was read ("msgId\nsenderId"): an older page never shows them
  // a second time, whatever time their sender's clock gave them.
  std::set<std::string> appendedKeys_;
  std::vector<platform::ObserverToken> observers_;
  // The picture being sent and the file name it is stored under, while its message is saved and shown.
  std::string sendingPhotoFile_;
  ui::ImagePtr sendingPhoto_;
};

// What the development server's route handlers share. Internal to the server.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devserver/ChatFileStore.h"
#include "devserver/CodeBook.h"
#include "devserver/DerivationQueue.h"
#include "devserver/DevServer.h"
#include "devserver/ExpiringEntries.h"
#include "devserver/KeptFile.h"
#include "devserver/KeptFileWriter.h"
#include "devserver/PointsHistory.h"
#include "devserver/PointsJournal.h"
#include "devserver/RouteTable.h"
#include "devserver/ServerClock.h"
#include "platform/device/TextMessageInbox.h"
#include "platform/json/Json.h"
#include "platform/runtime/Clock.h"

namespace platform::im {
class InProcessImService;
struct ImMessage;
}  // namespace platform::im

namespace devserver {

// The keys and secrets the server checks requests with, copied from the settings at start.
struct ServerKeys {
  std::string routerSecret;
  std::string requestSecret;
  std::string appKey;
  std::string clientKey;
};

// What a request waiting for a password's derivation waits on: its derivation's end, or the server stopping.
// Shared with the derivations' own threads, which may outlive the server.
struct DerivationSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
};

// Who sends a request: the phone of the Process the server started in (its network layer adds the phone's mark,
// platform/net/PhoneMark.h), or any other client, another process of the machine or another phone.
enum class Client { Phone, Elsewhere };

// A number's wrong passwords in a row, for slowing its logins, and its logins under way (PasswordHash.cpp): the one
// whose derivation the queue has, and the one waiting for it to end.
struct FailedLogins {
  int failures = 0;
  ServerTime slowedUntil{};
  ServerTime lastFailure{};
  std::shared_ptr<DerivationQueue::Work> current;
  std::shared_ptr<DerivationQueue::Work> next;
};

// What the server keeps for a while. Devices register their session at each launch and a device id is a UUID.
inline constexpr size_t kMostDevices = 1000;
inline constexpr std::chrono::seconds kDeviceLifetime = std::chrono::hours(24);
inline constexpr size_t kMaxDeviceIdBytes = 64;
// The sessions an account keeps: a phone logs in at the router and at the app server at each launch, and a
// person has a few phones. Past it the account's oldest session ends; with the accounts' bound, this bounds the
// sessions in all.
inline constexpr size_t kMaxSessionsPerAccount = 16;

// The server's mutable world. Every member is guarded by `mutex`, unless said; handlers run on the server's threads.
struct ServerState {
  std::mutex mutex;
  platform::Json world;  // the demo world with "{base}" filled in
  // Sessions, made by keepSession only: login token -> phone, and router login token -> the phone it went to.
  std::map<std::string, std::string, std::less<>> tokens;
  std::map<std::string, std::string, std::less<>> tokenEquipment;
  // phone -> its account's login tokens, oldest first
  std::map<std::string, std::deque<std::string>, std::less<>> sessionsOf;
  std::map<std::string, long, std::less<>> points;  // phone -> points total
  PointsHistory pointsHistory;                      // by phone
  // Where each point earned is kept (KeptPoints.cpp): none until the first is earned with a data directory. Made
  // under this lock and never replaced; its own lock guards it.
  std::unique_ptr<PointsJournal> pointsJournal;
  // The number of the journal's newest line, the points file's length when last written, and whether the journal's
  // lines are being written into the file now.
  uint64_t pointsLines = 0;
  size_t pointsFileBytes = 0;
  bool pointsFolding = false;
  // The devices that registered their session, and those bound to the demo router.
  ExpiringEntries<bool> registeredDevices{kMostDevices, kDeviceLifetime, kMaxDeviceIdBytes};
  ExpiringEntries<bool> boundDevices{kMostDevices, kDeviceLifetime, kMaxDeviceIdBytes};
  // The verification codes sent, and those accepted and not yet spent by a registration or new password: a code is
  // good for ten minutes, as a text message's is, and so is a code accepted until what it allows.
  CodeBook codes;
  // Draws each code sent (DevServer::setCodeMaker), and the phone the codes go to as text messages: nothing else
  // ever learns a code.
  std::function<std::optional<std::string>()> makeCode;
  platform::TextMessageInbox::Line phone;
  // The phone's mark, drawn for the run and held in memory only: the network layer of the phone's Process adds it to
  // the app's own requests (clientOf). Empty until the server starts, when no request carries it. Set before
  // serving; read without the lock.
  std::string phoneMark;
  // Whether every client may use the code flows (DevServer::setCodeFlowsOpen), or the phone alone. Set before
  // serving; read without the lock.
  bool codeFlowsOpen = false;
  // phone -> the merchant ids the user recommended ("Zan") and follows ("GuanZhu")
  std::map<std::string, std::map<std::string, std::set<std::string>, std::less<>>, std::less<>> marks;
  // How long the friends' file was when it was last made (none before), and at most how much the changes since may
  // have added: far from its bound a change is kept without making the file at once (FriendRoutes.cpp).
  std::optional<size_t> friendsFileBytes;
  size_t friendsGrowth = 0;
  // The friendships and open requests as the run's first change of them found them (friend lists, requests), until
  // the disk takes a text of them: what the changes are undone to should it refuse them all (FriendRoutes.cpp).
  std::optional<std::pair<platform::Json, platform::Json>> friendsBefore;
  // phone -> the merchant ids whose coupons the user claimed
  std::map<std::string, std::set<std::string>, std::less<>> claims;
  // The messaging service the server's own notices go out on (none: they are not sent), and its sender.
  std::shared_ptr<platform::im::InProcessImService> messaging;
  std::string systemSender;
  // The server's own address, for the addresses it hands out.
  std::string baseUrl;
  // The phone's time zone, which the times the server writes are written in (WorldTime.h): the device's, the host's
  // when the device names none, as the Process the server starts in has it. Set at start, before any request; read
  // without the lock.
  std::string timeZone;
  // The moment the demo world was first made (keepWorldMade), which its dates are fixed spans from. Set at start,
  // before any request; read without the lock.
  platform::WallTime worldMade{};
  // Where what people did to the world is kept across runs; empty: kept in memory only, and the uploads in the
  // private folder below.
  std::filesystem::path dataDirectory;
  // Writes the kept files requests rewrite, outside this lock; what the disk does not take it undoes under it.
  // Guarded by its own mutex.
  KeptFileWriter keptFiles{mutex};
  // user id of each account with an avatar (its file in the files folder) -> the number in the address of the one
  // kept, counted on from the kept file's address at each launch and by one with each new one kept, never the same
  // for two pictures: a picture cache keyed by address shows the new one, never an old one under a new address
  std::map<std::string, long, std::less<>> avatarVersions;
  // Where uploads are kept when there is no data directory. Guarded by its own mutex.
  PrivateFolder privateFolder;
  // The chat photos and voice messages people uploaded, in the files folder. Guarded by its own mutex.
  ChatFileStore chatFiles;
  // Guarded by its own mutex.
  std::shared_ptr<DerivationSignal> derivations = std::make_shared<DerivationSignal>();
  // Numbers whose password is a hash -> their failed logins, while they have any or a login under way (at most two
  // a number: one worked out, one waiting for it): at most one entry an account in each. The phone's logins and
  // every other client's are counted apart, so that wrong passwords from elsewhere slow only elsewhere's logins.
  std::map<std::string, FailedLogins, std::less<>> phoneLogins;
  std::map<std::string, FailedLogins, std::less<>> otherLogins;
};

// Who sent the request: the phone when it carries the phone's mark (compared in constant time), anyone else
// otherwise. Any thread; no lock.
Client clientOf(const ServerState& state, const httplib::Request& request);
// Whether the request may use the code flows: every client's may when they are open, else the phone's alone.
bool mayUseCodeFlows(const ServerState& state, const httplib::Request& request);
// The router methods of the code flows, of the app's screens and of the account service: the verification codes
// asked and answered, the registration and the new password they allow.
bool isCodeFlow(std::string_view method);
// The refusal of a code flow to a client that is not the phone, before its request touches anything.
inline constexpr const char* kOnlyThePhoneWords = "仅限本机应用获取验证码、注册或重置密码";
// The code flows' router methods; none for any other method. A request from a client that may not use them is
// refused before it comes here (mayUseCodeFlows).
std::optional<platform::Json> answerCodeFlows(ServerState& state, const httplib::Request& request,
                                              const std::string& method, const platform::Json& fields);

// The fields of a request whatever its encoding: a JSON object body, a form body or a multipart body's text
// parts; each value as text. A JSON body is read as every JSON the server reads is (platform::parseJson: nesting
// bounded), so that no body can make the server recurse without end.
platform::Json requestFields(const httplib::Request& request);
// Answers 400 to a request whose JSON body that reader refuses (too deep, not JSON); false for any other request.
bool refuseUnreadableBody(const httplib::Request& request, httplib::Response& response);
// A login token's phone, from "Authorization" with or without the word Bearer; none for an unknown token.
std::optional<std::string> tokenOwner(ServerState& state, const httplib::Request& request);
void replyJson(httplib::Response& response, const platform::Json& body, int status = 200);
// A new login token: 32 hexadecimal digits of the cryptographic generator (chanceHex), so that no token tells the
// next; none when the generator fails.
std::optional<std::string> newSessionToken();
// Keeps a new session of the account of `phone`, ending its oldest past kMaxSessionsPerAccount; the phone it went
// to (`equipment`, the app's device id) is kept when it names one within kMaxDeviceIdBytes. Call with the state's
// lock held.
void keepSession(ServerState& state, const std::string& token, const std::string& phone, const std::string& equipment);

// The text under `key` of a JSON object (a request's fields, an entry of the world); empty for a missing key or a
// value that is not text.
std::string fieldText(const platform::Json& object, const char* key);
// Who asks a router method that reads or changes a user's own records in the world, with the state's lock taken
// for the method's work: the user id of the account the request's login token belongs to; none without a valid
// token.
struct Asker {
  std::unique_lock<std::mutex> lock;
  std::optional<std::string> userId;
};
Asker askingUser(ServerState& state, const httplib::Request& request);
// Router replies: a success with the reply's own fields beside the envelope's, and a refusal with one error.
platform::Json routerSuccess(platform::Json fields = platform::Json::object());
platform::Json routerFailure(const std::string& code, const std::string& description);
// Where the router's signed form posts (the avatar's multipart upload too) come.
inline constexpr const char* kRouterPath = "/forward/api/rest/router";
// Words of a change the disk did not take.
inline constexpr const char* kUnwrittenWords = "服务器未能保存，请稍后再试";
// The replies of the business API ("/api/..."): its code, words and data.
platform::Json envelope(int code, const std::string& message, platform::Json data);
// Answers, in place of its route's answer, a request whose change of a kept file the disk did not take (full, or
// no longer writable), in its route's own form, so that the app says the change failed rather than showing it made.
void refuseUnwritten(const httplib::Request& request, httplib::Response& response);
// The smart scale's router methods ("tarka.steelyard." ...); none for any other method.
std::optional<platform::Json> scaleReply(ServerState& state, const std::string& method, const platform::Json& fields);
// Tells the user, on every client open under `userId`, that the account has logged in again with `token`: the
// service's logout notice, from its own sender, in the user's notice conversation. Call without the state's lock.
void sendLogoutNotice(ServerState& state, const std::string& userId, const std::string& token);

// The own-profile router methods (get and update, the update also as a multipart upload with the avatar);
// none for any other method.
std::optional<platform::Json> answerProfile(ServerState& state, const httplib::Request& request,
                                            const std::string& method, const platform::Json& fields);

// What the server keeps in its data directory (KeptWorld.cpp). The directory is made owner-only; each file is
// written whole (a reader never sees half of one) and owner-only. In `velmo` it is a folder of the app's
// container (`DevServer` in the home), and is reached as the container's own folders are (platform/fs): folder
// by folder, never through a link, whatever stands in a folder's place set aside.
void makeDataDirectory(const ServerState& state);
// At launch: whether the data directory is a folder; a link, a file or a FIFO in its place is set aside with a
// console line, so that nothing outside is read or changed.
bool checkDataDirectory(const ServerState& state);
// Where what people upload lives (the avatars, and the chat files in kChatFilesFolder below it): the data directory,
// made when missing, or without one the server's private folder, gone with the server; none when it could not be
// made. Never in memory: the server holds an upload only while it takes or serves it.
std::optional<std::filesystem::path> filesFolder(ServerState& state);
inline constexpr const char* kChatFilesFolder = "chat";
// The avatar of `userId` in the files folder.
std::filesystem::path avatarFile(const std::filesystem::path& folder, const std::string& userId);
// Where an uploaded avatar that takes the number `number` waits, written whole, until the account naming that number
// is kept; it then takes the account's avatar's place. A launch finding one puts it in that place when the kept
// account names its number (a kill came between the two) and removes it otherwise (the account was never kept
// naming it).
std::filesystem::path waitingAvatarFile(const std::filesystem::path& folder, const std::string& userId, long number);
// An avatar as the server writes it, opened to be served: a regular file of the folder, never one a link there
// points to, a picture (avatarKind) no larger than kMaxAvatarBytes; anything but a file in its place is set aside.
// Any thread.
std::optional<KeptFile> openAvatar(const std::filesystem::path& file);
// Whether bytes of that kind (chatFileKind) are a picture the server takes for an avatar: a JPEG or a PNG.
bool avatarKind(std::string_view kind);
// A kept file's JSON object; none when there is no file, or when it is damaged, which is then moved aside as
// "<name>.damaged" (with a console line) so that the next save does not write over what it held. Damaged is
// anything but a regular file (a link is not followed, a FIFO not waited on), a file past kMaxKeptFileBytes, and
// what the server's JSON reader refuses (nesting past its bound included).
std::optional<platform::Json> readKeptFile(const ServerState& state, const char* name);
// A kept file past this is none the server wrote: its writers write none past it (a change that would make one is
// refused). A thousand accounts with every text at the bound the server takes it at take 0.7 MB (2.5 MB were every
// byte a control character, which JSON writes as six); what fills it is friendships and open requests (about 24,000
// requests between accounts of the longest ids).
inline constexpr size_t kMaxKeptFileBytes = size_t{4} << 20;
// Keeps a kept file's new whole text, made now under the state's lock, and has it written by the state's writer
// outside the lock (written before the request that made it is answered: KeptFileWriter::Confirmed); nothing
// without a data directory. A writer writes only what its reader takes back (KeptFields.h): a file past
// kMaxKeptFileBytes is not written, the last good one staying, with a console line, and false is answered, so that
// the change that would have made it can be refused. `undo` takes the change back out of the state should the disk
// not take the text (KeptFileWriter::stage). Call with the state's lock held.
bool writeKeptFile(ServerState& state, const char* name, const platform::Json& content, KeptFileWriter::Undo undo = {});
// A kept file's whole text as its writer writes it; none, with a console line, past kMaxKeptFileBytes.
std::optional<std::string> keptFileText(const char* name, const platform::Json& content);
// Writes a kept file's text whole, now, on the calling thread, within the same bound; false, with a console line,
// when it could not be written.
bool writeKeptText(const ServerState& state, const char* name, const std::string& text);
// Says on the console why a kept file is not written, the last good one staying: false.
bool refuseKeptFile(const char* name, const char* why);
// The router's refusal of a change that the kept world cannot hold.
platform::Json keptWorldFull();
// Every account (the registered ones with their ids, every one's profile edits and the passwords set, as salted
// hashes) into "profiles.json"; false, with nothing written, when an account holds a field its reader would refuse
// or the file would pass its bound. `undo` takes the change back should the disk not take it. Call with the state's
// lock held.
bool saveAccounts(ServerState& state, KeptFileWriter::Undo undo);
// What puts the account of `phone` back as it is now (none: takes away the account it has then). Call with the
// state's lock held, and run the undo with it held.
KeptFileWriter::Undo restoreAccount(ServerState& state, const std::string& phone);
// The number in an avatar's address ("/avatar/<id>/<number>.jpg"); 0 for an address of no avatar.
long avatarNumber(std::string_view logo);
// The most an avatar's address counts to: the digits its route takes.
inline constexpr long kMostAvatarNumber = 999999999;
// The kept accounts, profile edits, passwords and avatars from the data directory, into the world. Before serving.
void loadSavedAccounts(ServerState& state);
// Passwords (PasswordHash.cpp). A password as the server keeps it: argon2id over a random salt, worked out on a
// thread of the derivation queue while the caller waits (tens of milliseconds), the phone's in the phone's lane;
// none when the queue has no room for it, the server stops meanwhile or no hash could be made. Call without the
// state's lock.
std::optional<platform::Json> hashPassword(ServerState& state, const std::string& password, Client client);
// What a login's password came to: it opens the account; it does not (or no account has that number, or the server
// stops meanwhile); the derivation queue has no room for it now; or the number is slowed (too many wrong passwords
// lately, or another of its logins under way), refused without a derivation.
enum class PasswordCheck { Opens, Refused, Busy, Slowed };
// Takes the state's lock only to look the account up and to count the login, so that working out the hash holds up
// no other request. A hash of an earlier scheme or other parameters is replaced by a current one once it opened.
// The phone's logins and others' are slowed apart, and the phone's derivations run in its lane of the queue.
PasswordCheck checkLogin(ServerState& state, const std::string& phone, const std::string& password, Client client);
// Whether `password` opens the account of that phone: checkLogin's Opens.
bool checkPassword(ServerState& state, const std::string& phone, const std::string& password, Client client);
// A kept hash as the server writes it, from a kept file's entry; none for anything else (a password in the clear,
// an unknown scheme, parameters past the bounds below, a salt or hash of the wrong size).
std::optional<platform::Json> keptPasswordHash(const platform::Json& kept);
// Wakes every request waiting for a derivation and lets none wait again: stop() never waits for one.
void stopDerivations(ServerState& state);
// What a kept hash may ask for: argon2id's memory (KiB), passes and lanes, and the rounds of the earlier
// PBKDF2-HMAC-SHA256 hashes; past these a hand-edited file could make a login allocate or run for minutes.
inline constexpr int64_t kMaxHashMemoryKiB = 64 * 1024;
inline constexpr int64_t kMaxHashPasses = 8;
inline constexpr int64_t kMaxHashLanes = 4;
inline constexpr int64_t kMaxPbkdf2Rounds = 1000000;
// The origins the server was served at in earlier runs on its data directory, newest last, none of them its own
// now; and its own origin kept with them ("origins.json": at most kMaxServedOrigins, its own the newest), so that
// what a phone stored from an earlier run's server reaches this one (platform/net/FormerOrigins.h). None without a
// data directory. After the data directory is checked; before serving.
std::vector<std::string> keepServedOrigin(ServerState& state);
// Every run on another port adds one (`--port 0` each run): the runs of a long while, each entry a few bytes.
inline constexpr size_t kMaxServedOrigins = 64;
// The id for a new account: one that no user of the demo world and no account has. Call with the state's lock held.
std::string newAccountId(const platform::Json& world);
// A phone's avatar is a small JPEG; anything much larger is no avatar.
inline constexpr size_t kMaxAvatarBytes = 2u << 20;
// The most accounts the server keeps: a script that registers in a loop gets a refusal, not a growing world.
inline constexpr size_t kMaxAccounts = 1000;
// The uploaded avatars.
void addAvatarRoutes(RouteTable& server, ServerState& state);

// The route tables, one per server kind.
void addRouterRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys);
void addAppServerRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys);
void addConfiguredRoutes(RouteTable& server, ServerState& state, const ServerKeys& keys);
// The moment the world was first made, kept in the data directory ("world.json"): the kept one, or now (the running
// app's clock) written there when there is none. After the data directory is checked; before the world is dated
// and before serving.
void keepWorldMade(ServerState& state);
// Each account's points records and total, kept in the data directory ("points.json" and the points earned since in
// "points.journal", which are written into the file now when there are any); without the file, the world's first
// launch, the demo account's history dated from the world's making, written with the first point earned. A file
// its reader does not take whole is set aside whole. After the accounts are loaded and the world's making is known;
// before serving.
void loadSavedPoints(ServerState& state);
// What came of a point: kept (on the disk, when there is a data directory), refused for the bounds (the account's
// total, or all accounts' records: "服务器存储已满"), or not kept by the disk; its worth and the account's total then.
struct Earned {
  enum Outcome { Kept, Full, Unwritten } outcome;
  long value;
  long total;
};
// Adds the account's record (its type, worth and texts; the total is filled in) and its points, and keeps them: the
// record appended to the journal under the state's lock, and the disk asked to keep it outside it, with every point
// earned meanwhile. What is refused or not kept is not made. Call without the state's lock.
Earned earnPoints(ServerState& state, const std::string& phone, PointsHistory::Record record);
// The merchants each account recommended and follows, kept in the data directory ("marks.json"), with the counts
// they add to. After the accounts are loaded; before serving.
void loadSavedMarks(ServerState& state);
// Writes every account's marks, `undo` taking the change back should the disk not take it. Call with the state's
// lock held.
void saveMarks(ServerState& state, KeptFileWriter::Undo undo);
// Sets or takes away a user's mark of a merchant ("Zan" recommends, "GuanZhu" follows), moving the merchant's count
// by one when the mark changed and keeping the marks: the count afterwards, none for a merchant the world does not
// have. Call with the state's lock held.
std::optional<long> changeMark(ServerState& state, const std::string& phone, const std::string& id,
                               std::string_view list, bool set);
// The account of a phone number; none for a number no account has. Call with the state's lock held.
platform::Json* accountWithPhone(platform::Json& world, const std::string& phone);
// The demo world's friends, added to the world before its addresses are filled in.
void addDemoFriends(platform::Json& world);
// The friendships and open friend requests kept in the data directory, in place of the demo world's. After the
// accounts are loaded; before serving.
void loadSavedFriends(ServerState& state);
// A friend request that went out on the messaging service as a message of its own ("action/friend", state "0",
// from the sender the service knows, in the single chat of the two), recorded as one asked through the server:
// the phone-contacts matching sends its requests only so. Takes the state's lock; call without it.
void noteFriendRequestSent(ServerState& state, const platform::im::InProcessImService& messaging,
                           const platform::im::ImMessage& sent);
// What another user's phone tells the server of a friendship (DevServer::actOnFriendship). Takes the state's lock.
std::optional<std::string> actOnFriendship(ServerState& state, const std::string& userId, const std::string& otherId,
                                           DevServer::FriendAction action);
// The router methods of friends and collected rooms; none for any other method.
std::optional<platform::Json> answerFriends(ServerState& state, const httplib::Request& request,
                                            const std::string& method, const platform::Json& fields);
// How far the user of that id is from a logged-in asker at the place the request's fields give (as the searches
// take it), as the user's card says it ("0.3km"); empty for an asker with no login, and for a user with no place or
// none of that id. Call with the state's lock held.
std::string distanceToUser(const platform::Json& world, const std::string& userId,
                           const std::optional<std::string>& asker, const platform::Json& fields);
// The demo world's room members and the people behind them, added after the friends.
void addDemoRooms(platform::Json& world);
// The router methods of a room's active members and of saving and removing a collected room; none for any other
// method.
std::optional<platform::Json> answerRooms(ServerState& state, const httplib::Request& request,
                                          const std::string& method, const platform::Json& fields);
// The router method of a conversation's latest messages ("tarka.velmo.chat.log.get"); none for any other method.
std::optional<platform::Json> answerChatLog(ServerState& state, const httplib::Request& request,
                                            const std::string& method, const platform::Json& fields);
// The merchant web site's pages.
void addPageRoutes(RouteTable& server, ServerState& state);
// The demo data's pictures.
void addPictureRoutes(RouteTable& server);
// The PNG drawn for a demo picture's name: the same picture for the same name every time; empty when it could
// not be coded.
std::string drawnPicture(const std::string& name);
// The chat file upload router method; none for any other method.
std::optional<platform::Json> answerChatFiles(ServerState& state, const httplib::Request& request,
                                              const std::string& method);
// The uploaded chat files, the demo voice message and the demo chat photos, under "/files/chat/".
void addChatFileRoutes(RouteTable& server, ServerState& state);

// How many members a store's hot-chat room has, as text: the members its room has on the messaging service, so
// every list and the room's own title agree; the world's "peopleNum" for a room the service does not hold (or a
// server without one). Call with the state's lock held.
std::string roomMemberCount(const ServerState& state, const platform::Json& store);

// The hot-chat room categories and the category each demo room is filed under, added to the world.
void addDemoHotChatTypes(platform::Json& world);
// The router methods of hot-chat discovery (the categories, a category's rooms); none for any other method.
std::optional<platform::Json> answerHotChats(ServerState& state, const std::string& method,
                                             const platform::Json& fields);

}  // namespace devserver

// What the development server keeps across runs in its data directory: the accounts registered (under ids no
// demo user has), the passwords people set (as salted hashes only, in an owner-only file), and what a damaged or
// hand-edited file comes to. Each "run" is a new server on the same directory, asked over loopback as the app
// asks it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptHashes.h"
#include "devserver/KeptRuns.h"
#include "devserver/RoutesTest.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "support/FieldPosts.h"
#include "support/HeldDerivation.h"
#include "support/TestProcess.h"

using platform::Json;

namespace {

using velmo_test::keptArgon2;
using velmo_test::keptHash;

class KeptWorldTest : public velmo_test::KeptRunsTest {
 protected:
  // A kept world of one registered account, with that password hash.
  void keepOneAccount(const char* phone, const char* userId, const Json& password) {
    const Json entry = {{"userId", userId}, {"nickName", "留下"}, {"password", password}};
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", Json{{phone, entry}}.dump()));
  }

  // A change the disk may refuse, made in the kept file it names.
  struct ChangeCase {
    const char* what;
    const char* file;
    // The change made the first time (0) and the second (1): the refusal's words, empty when it is confirmed.
    std::function<std::string(int)> change;
    // What the server answers of what the change changes.
    std::function<std::string()> shown;
  };
};

TEST_F(KeptWorldTest, RegistrationsAndNewPasswordsOutliveTheServerAsSaltedHashes) {
  nextRun();
  const Json registered = registerAs("13900000001", "新朋友", "secret1");
  ASSERT_EQ(refusal(registered), "");
  const std::string newId = registered.value("userId", "");
  EXPECT_EQ(newId, "u-5001") << "no demo user's id";
  EXPECT_EQ(nameOf("u-2002"), "Mia") << "the demo world's Mia keeps her id";
  EXPECT_EQ(nameOf(newId), "新朋友");
  // The registration saved every account, the demo account with its shipped password among them.
  const auto file = data / "profiles.json";
  auto text = platform::fs::readFile(file);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("velmo2026"), std::string::npos) << *text;
  EXPECT_FALSE(Json::parse(*text)["13800000000"].contains("password"));
  ASSERT_EQ(refusal(resetPassword("13800000000", "fresh-pass")), "");

  // The kept file holds hashes, never a password, and is the owner's alone.
  text = platform::fs::readFile(file);
  ASSERT_TRUE(text);
  for (const char* secret : {"secret1", "fresh-pass", "velmo2026"}) {
    EXPECT_EQ(text->find(secret), std::string::npos) << secret << " in\n" << *text;
  }
  const Json kept = Json::parse(*text);
  EXPECT_NE(kept["13900000001"]["password"].value("salt", ""), kept["13800000000"]["password"].value("salt", ""))
      << "each hash has its own salt";
  // Each hash is argon2id of the password with 7 MiB, five passes and one lane over 16 random bytes: worked out
  // again here from what the file says, it is the hash the file holds.
  for (const auto& [phone, password] : {std::pair{"13900000001", "secret1"}, {"13800000000", "fresh-pass"}}) {
    SCOPED_TRACE(phone);
    const Json& hash = kept[phone]["password"];
    EXPECT_EQ(hash.value("scheme", ""), "argon2id");
    EXPECT_EQ(hash.value("m", 0), 7168);
    EXPECT_EQ(hash.value("t", 0), 5);
    EXPECT_EQ(hash.value("p", 0), 1);
    EXPECT_EQ(hash.value("salt", "").size(), 32u);
    EXPECT_EQ(hash, keptArgon2(password, 7168, 5, 1, hash.value("salt", "")));
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // The next run: both log in with the passwords set, by either login, and the old password is refused.
  nextRun();
  const Json again = login("13900000001", "secret1");
  EXPECT_EQ(refusal(again), "");
  EXPECT_EQ(again.value("userId", ""), newId) << "the id stays the account's";
  EXPECT_EQ(again["dbUserInfo"].value("nickName", ""), "新朋友");
  EXPECT_EQ(refusal(login("13800000000", "fresh-pass")), "");
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "手机号或密码错误");
  EXPECT_EQ(refusal(login("13900000001", "secret2")), "手机号或密码错误");
  EXPECT_TRUE(tokenLogin("13800000000", "fresh-pass"));
  EXPECT_FALSE(tokenLogin("13800000000", "velmo2026"));
  EXPECT_TRUE(tokenLogin("13900000001", "secret1"));
  EXPECT_EQ(refusal(send(kRequestTypeRegister,
                         {{"phone", "13900000001"}, {"pwd", "secret1"}, {"nickName", "又一个"}, {"isLogin", "1"}})),
            "请先验证手机号");
  // The next account takes the next id nobody has.
  EXPECT_EQ(registerAs("13900000002", "第二个", "secret2").value("userId", ""), "u-5002");
  EXPECT_EQ(nameOf("u-5001"), "新朋友");

  // A number registered before registers again with its code, as the same account with what was typed now; the
  // shipped account's number stays taken.
  const Json again2 = registerAs("13900000001", "又一个", "secret3");
  EXPECT_EQ(refusal(again2), "");
  EXPECT_EQ(again2.value("userId", ""), newId);
  EXPECT_EQ(nameOf(newId), "又一个");
  EXPECT_EQ(refusal(login("13900000001", "secret1")), "手机号或密码错误");
  EXPECT_EQ(refusal(login("13900000001", "secret3")), "");
  EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                         {{"userPhone", "13800000000"}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "该手机号已注册");
}

// A hash kept under the earlier scheme, or argon2id at other parameters than the current ones, still opens its
// account, and its first login replaces it with a current one, which the next run reads; a wrong password replaces
// nothing.
TEST_F(KeptWorldTest, AHashOfTheEarlierSchemeOpensItsAccountAndItsLoginReplacesIt) {
  const std::pair<const char*, Json> earlier[] = {
      {"13900000061", keptHash("secret1", 1000)},          // the earlier scheme
      {"13900000064", keptArgon2("secret1", 8192, 5, 1)},  // argon2id of other memory
      {"13900000065", keptArgon2("secret1", 7168, 4, 1)},  // other passes
      {"13900000066", keptArgon2("secret1", 7168, 5, 2)},  // other lanes
  };
  Json file = Json::object();
  for (size_t i = 0; i < std::size(earlier); ++i) {
    file[earlier[i].first] = {
        {"userId", "u-706" + std::to_string(i)}, {"nickName", "旧的"}, {"password", earlier[i].second}};
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump()));
  nextRun();
  const auto keptPassword = [&](const char* phone) {
    return Json::parse(platform::fs::readFile(data / "profiles.json").value_or("{}"))[phone].value("password", Json());
  };
  std::vector<Json> current;
  for (const auto& [phone, old] : earlier) {
    SCOPED_TRACE(phone);
    EXPECT_EQ(refusal(login(phone, "secret2")), "手机号或密码错误");
    EXPECT_EQ(keptPassword(phone), old) << "a refused login changes nothing";
    EXPECT_EQ(refusal(login(phone, "secret1")), "");
    current.push_back(keptPassword(phone));
    EXPECT_EQ(current.back().value("scheme", ""), "argon2id");
    EXPECT_EQ(current.back(), keptArgon2("secret1", 7168, 5, 1, current.back().value("salt", "")));
  }
  nextRun();
  for (size_t i = 0; i < std::size(earlier); ++i) {
    const char* phone = earlier[i].first;
    SCOPED_TRACE(phone);
    EXPECT_EQ(refusal(login(phone, "secret1")), "");
    EXPECT_EQ(refusal(login(phone, "secret2")), "手机号或密码错误");
    EXPECT_EQ(keptPassword(phone), current[i]) << "a current hash stays";
  }
}

// A login that replaces an earlier hash does not put back a password reset while it worked the new hash out: the
// login's rehash is held until the reset is done, and then the new password opens the account and the old one
// does not, in this run and the next.
TEST_F(KeptWorldTest, ALoginsRehashDoesNotUndoAPasswordResetMeanwhile) {
  keepOneAccount("13900000063", "u-7063", keptHash("secret1", 1));
  nextRun();
  std::optional<bool> given;
  {
    // The login's first derivation checks the password and goes through; its second, the rehash, is held.
    velmo_test::HeldDerivation held({.after = 1, .count = 1});
    InterfaceManager::userLoginWith("13900000063", "secret1",
                                    [&](bool ok, const auto&, const ReplyObject&) { given = ok; });
    ASSERT_TRUE(held.waitUntilHeld());
    const bool resetFirst = held.whileHeld([&] { EXPECT_EQ(refusal(resetPassword("13900000063", "fresh-pass")), ""); });
    EXPECT_TRUE(resetFirst) << "the reset waited for the login's rehash";
    ASSERT_TRUE(app.runUntil([&] { return given.has_value(); }));
  }
  EXPECT_EQ(given, true);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    if (run == 1) nextRun();
    EXPECT_EQ(refusal(login("13900000063", "fresh-pass")), "");
    EXPECT_EQ(refusal(login("13900000063", "secret1")), "手机号或密码错误");
  }
}

// A stopping server waits for no password's derivation: a login whose derivation is held when the server is told to
// stop is given up, and the stop returns while the derivation is still held.
TEST_F(KeptWorldTest, AServerStopsWhileAPasswordsDerivationIsHeld) {
  keepOneAccount("13900000062", "u-7062", keptHash("secret1", 1));
  nextRun();
  velmo_test::HeldDerivation held;
  std::optional<bool> given;
  InterfaceManager::userLoginWith("13900000062", "secret1",
                                  [&](bool ok, const auto&, const ReplyObject&) { given = ok; });
  ASSERT_TRUE(held.waitUntilHeld());
  const bool stillHeld = held.whileHeld([&] { server->stop(); });
  EXPECT_TRUE(stillHeld) << "the stop waited for the derivation";
  EXPECT_TRUE(app.runUntil([&] { return given.has_value(); }));
  EXPECT_EQ(given, false);
}

// Entries the server would never have written make no account, and a shipped account keeps its password; what a
// kept hash may ask for (PBKDF2's rounds, argon2id's memory, passes and lanes) is bounded, so no file can make a
// login allocate or run without end.
TEST_F(KeptWorldTest, AHandEditedFileMakesNoAccountTheServerWouldNotHaveMade) {
  const Json good = keptHash("secret1", 1000);
  const std::string goodHash = good.value("hash", "");
  const auto withHashHex = [](Json hash, std::string hex) {
    hash["hash"] = std::move(hex);
    return hash;
  };
  auto with = [&good](std::string key, Json value) {
    Json entry = {{"userId", "u-7001"}, {"nickName", "手写"}, {"password", good}};
    entry[key] = std::move(value);
    return entry;
  };
  Json file = {
      {"13900000011", with("userId", "u-2002")},                        // Mia's id
      {"13900000012", with("userId", "../../etc")},                     // no plain id
      {"13900000013", with("password", "secret1")},                     // a password in the clear
      {"13900000014", with("nickName", "")},                            // no nickname
      {"13900000015", with("password", keptHash("secret1", 1000001))},  // just past the rounds allowed
      {"13900000016", with("password", Json{{"scheme", "md5"}, {"rounds", 1}, {"salt", "00"}, {"hash", "00"}})},
      {"13900000017", with("userId", "u-7002")},       // made
      {"13900000018", with("userId", "u-7002")},       // the same id again
      {"1390000001x", with("userId", "u-7003")},       // no phone number
      {"13800000000", Json{{"password", "letmein"}}},  // the shipped account in the clear
      {"13900000019", "not an entry"},
      {"13900000021", with("password", keptHash("secret1", 1000, ""))},                                // no salt
      {"13900000022", with("password", keptHash("secret1", 1000, "00112233445566778899aabbccddee"))},  // 15 bytes
      {"13900000023", with("nickName", std::string(33, 'n'))},  // past the nickname's bound
      {"13900000101", with("userId", "u-7005")},                // 李雷's phone: a second user with his number
      // argon2id just past what a kept hash may ask for: memory, passes, lanes, and less memory than the lanes need
      {"13900000025", with("password", keptArgon2("secret1", 65537, 1, 1))},
      {"13900000026", with("password", keptArgon2("secret1", 8, 9, 1))},
      {"13900000027", with("password", keptArgon2("secret1", 40, 1, 5))},
      {"13900000028", with("password", keptArgon2("secret1", 31, 1, 4))},
      // a salt just past its greatest length (64 bytes), a hash a byte short of its 32 and one a byte long
      {"13900000032", with("password", keptHash("secret1", 1000, std::string(130, 'a')))},
      {"13900000033", with("password", withHashHex(good, goodHash.substr(0, 62)))},
      {"13900000034", with("password", withHashHex(good, goodHash + "00"))},
  };
  // ... and at each bound.
  const std::pair<const char*, Json> atBounds[] = {{"13900000029", keptArgon2("secret1", 65536, 1, 1)},
                                                   {"13900000030", keptArgon2("secret1", 8, 8, 1)},
                                                   {"13900000031", keptArgon2("secret1", 32, 1, 4)},
                                                   {"13900000035", keptHash("secret1", 1000, std::string(128, 'a'))}};
  for (size_t i = 0; i < std::size(atBounds); ++i) {
    file[atBounds[i].first] = with("userId", "u-708" + std::to_string(i));
    file[atBounds[i].first]["password"] = atBounds[i].second;
  }
  file["13900000020"] = with("userId", "u-7004");
  file["13900000020"]["password"] = keptHash("secret1", 1000000);  // the most rounds allowed
  file["13900000024"] = with("userId", "u-7006");
  file["13900000024"]["nickName"] = std::string(32, 'n');  // at the nickname's bound
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump()));
  nextRun();
  for (const char* phone :
       {"13900000011", "13900000012", "13900000013", "13900000014", "13900000015", "13900000016", "13900000019",
        "1390000001x", "13900000021", "13900000022", "13900000023", "13900000101", "13900000025", "13900000026",
        "13900000027", "13900000028", "13900000032", "13900000033", "13900000034"}) {
    EXPECT_EQ(refusal(login(phone, "secret1")), "手机号或密码错误") << phone;
  }
  // Each of those would have been an account under the id they share.
  EXPECT_EQ(nameOf("u-7001"), "(nobody)");
  for (const auto& [phone, hash] : atBounds) EXPECT_EQ(refusal(login(phone, "secret1")), "") << phone;
  EXPECT_EQ(refusal(login("13900000024", "secret1")), "");
  EXPECT_EQ(nameOf("u-7005"), "(nobody)");
  for (const auto& user : server->users()) {
    if (user.phone == "13900000101") {
      EXPECT_EQ(user.userId, "u-3001") << "one user with 李雷's number";
    }
  }
  // Nor can anyone register it now.
  EXPECT_EQ(refusal(send(kRequestTypeGetSMSCode,
                         {{"userPhone", "13900000101"}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
            "该手机号已注册");
  EXPECT_EQ(refusal(login("13900000017", "secret1")), "");
  EXPECT_EQ(nameOf("u-7002"), "手写");
  const bool sameIdAgain = refusal(login("13900000018", "secret1")).empty();
  EXPECT_FALSE(sameIdAgain) << "one id, one account";
  EXPECT_EQ(refusal(login("13900000020", "secret1")), "");
  EXPECT_EQ(nameOf("u-2002"), "Mia");
  EXPECT_EQ(refusal(login("13800000000", "letmein")), "手机号或密码错误");
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "");
  // The shipped password opens its account alone, not one that starts or ends like it.
  for (const char* near : {"velmo2026x", "velmo202", "", "velmo2026 "}) {
    EXPECT_EQ(refusal(login("13800000000", near)), "手机号或密码错误") << near;
  }
}

// A file that is not the server's JSON is set aside, not written over: the server starts from the world as it
// ships, and what the file held is still there to read.
TEST_F(KeptWorldTest, ADamagedFileIsSetAsideAndTheServerStartsAsShipped) {
  // A value nested 100,000 deep crashed every launch; the server reads its files as it reads request bodies.
  const std::string deep = "{\"13800000000\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
  auto& console = app.process().console();
  for (const std::string& damage :
       {std::string("{not json"), std::string("[]"), std::string("\"text\""), std::string(), deep}) {
    SCOPED_TRACE(damage.substr(0, 20));
    std::filesystem::remove_all(data);
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", damage));
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "friends.json", damage));
    console.startCapture();
    nextRun();
    console.stopCapture();
    const auto lines = console.captured();
    for (const char* name : {"profiles.json", "friends.json"}) {
      const std::string said = std::string("the development server's ") + name + " is damaged; kept as " + name +
                               ".damaged, starting from the demo world as it ships";
      EXPECT_NE(std::find(lines.begin(), lines.end(), said), lines.end()) << said;
    }
    const Json shipped = login("13800000000", "velmo2026");
    EXPECT_EQ(shipped["dbUserInfo"].value("nickName", ""), "小维");
    EXPECT_EQ(platform::fs::readFile(data / "profiles.json.damaged"), damage);
    EXPECT_EQ(platform::fs::readFile(data / "friends.json.damaged"), damage);
    // The next change writes a new file beside the one set aside.
    AppDataService::instance().saveToken(shipped.value("token", ""));
    ASSERT_EQ(refusal(send(kRequestTypeUpdateUserInfo, {{"nickName", "改过"}})), "");
    EXPECT_EQ(platform::fs::readFile(data / "profiles.json.damaged"), damage);
    nextRun();
    EXPECT_EQ(login("13800000000", "velmo2026")["dbUserInfo"].value("nickName", ""), "改过");
  }
  // A folder in the file's place is damage too.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data / "profiles.json");
  nextRun();
  EXPECT_EQ(refusal(login("13800000000", "velmo2026")), "");
  EXPECT_TRUE(std::filesystem::is_directory(data / "profiles.json.damaged"));
}

// A kept file is read whole only up to a bound well past what the server writes; one larger is set aside.
TEST_F(KeptWorldTest, AKeptFileIsReadUpToItsSizeBoundAndSetAsideJustPastIt) {
  constexpr size_t kBound = size_t{4} << 20;
  Json entry = {{"userId", "u-7001"}, {"nickName", "大文件"}, {"password", keptHash("secret1", 1000)}};
  const std::string text = Json{{"13900000031", entry}}.dump();
  for (const size_t size : {kBound, kBound + 1}) {
    SCOPED_TRACE(size);
    std::filesystem::remove_all(data);
    // The same entry, padded with the white space JSON allows after it.
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", text + std::string(size - text.size(), ' ')));
    nextRun();
    const bool read = size <= kBound;
    EXPECT_EQ(refusal(login("13900000031", "secret1")), read ? "" : "手机号或密码错误");
    EXPECT_EQ(platform::fs::exists(data / "profiles.json.damaged"), !read);
  }
}

// Open friend requests by the ten thousand are read as they were kept (each compared with every one before it,
// 30,000 took 19 s to read).
TEST_F(KeptWorldTest, ThirtyThousandOpenRequestsAreReadAsTheyWereKept) {
  Json profiles = Json::object();
  const Json hash = keptHash("secret1", 1);
  constexpr int kUsers = 250;
  const auto id = [](int i) { return "u-" + std::to_string(7000 + i); };
  for (int i = 0; i < kUsers; ++i) {
    profiles["1390002" + std::to_string(1000 + i)] = {{"userId", id(i)}, {"nickName", "用户"}, {"password", hash}};
  }
  Json requests = Json::array();
  for (int from = 0; from < kUsers && requests.size() < 30000; ++from) {
    for (int to = 0; to < kUsers && requests.size() < 30000; ++to) {
      if (from != to) requests.push_back({{"from", id(from)}, {"to", id(to)}});
    }
  }
  // The same request again, and one between a user and someone nobody knows, are left out.
  requests.push_back({{"from", id(0)}, {"to", id(1)}});
  requests.push_back({{"from", id(0)}, {"to", "u-9999"}});
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", profiles.dump()));
  ASSERT_TRUE(platform::fs::writeFileAtomically(
      data / "friends.json", Json{{"friendLists", Json::object()}, {"friendRequests", requests}}.dump(2)));
  nextRun();
  using Action = devserver::DevServer::FriendAction;
  const std::string lastFrom = requests[29999]["from"].get<std::string>();
  const std::string lastTo = requests[29999]["to"].get<std::string>();
  // The last request kept is open: its answer makes the two friends, after which it is closed.
  EXPECT_FALSE(server->actOnFriendship(lastTo, lastFrom, Action::Accept).has_value());
  EXPECT_EQ(server->actOnFriendship(lastTo, lastFrom, Action::Accept), "好友请求不存在");
  // The first one is open once: refused, it is gone.
  EXPECT_FALSE(server->actOnFriendship(id(1), id(0), Action::Refuse).has_value());
  EXPECT_EQ(server->actOnFriendship(id(1), id(0), Action::Refuse), "好友请求不存在");
  // A request the file did not hold is not open.
  EXPECT_EQ(server->actOnFriendship(id(249), id(248), Action::Accept), "好友请求不存在");
  // What was kept is written back: 30,000 less the two answered and the two the other way, which each answer
  // closes too.
  const auto kept = platform::parseJson(platform::fs::readFile(data / "friends.json").value_or(""));
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["friendRequests"].size(), 29996u);
}

// The server's folder and files are reached as the container's own: a link, a file or a FIFO where its folder
// belongs is set aside at launch, a kept file or avatar that is a link is never read through, a FIFO never
// waited on, and nothing outside is read, served or changed.
TEST_F(KeptWorldTest, LinksAndFifosInTheKeptWorldAreSetAsideAndNothingOutsideIsTouched) {
  const auto outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  const Json hash = keptHash("secret1", 1000);
  const std::string outsideProfiles =
      Json{{"13900000041", {{"userId", "u-7777"}, {"nickName", "外面"}, {"password", hash}}}}.dump();
  const std::string outsideFriends = Json{{"friendLists", {{"u-1001", Json::array()}}}}.dump();
  const std::string outsidePicture = "\xFF\xD8 the outside file";
  // What is outside, as it was: every file's bytes and every mode.
  const auto lookOutside = [&] {
    struct stat folder {};
    ::lstat(outside.c_str(), &folder);
    std::string seen = std::to_string(folder.st_mode & 07777) + "\n";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside)) {
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      seen += entry.path().filename().string() + " " + std::to_string(info.st_mode & 07777) + " " +
              platform::fs::readFile(entry.path()).value_or("") + "\n";
    }
    return seen;
  };
  const auto link = [](const std::filesystem::path& target, const std::filesystem::path& at) {
    std::filesystem::create_symlink(target, at);
  };
  const auto fifo = [](const std::filesystem::path&, const std::filesystem::path& at) {
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
  };
  struct Case {
    const char* name;
    // What stands where, and the name it is set aside under.
    std::function<void()> lay;
    const char* setAside;
  };
  const Case cases[] = {
      {"the folder a link to one outside", [&] { link(outside, data); }, "server-data.damaged"},
      {"the folder a file", [&] { ASSERT_TRUE(platform::fs::writeFileAtomically(data, outsideProfiles)); },
       "server-data.damaged"},
      {"the folder a FIFO", [&] { fifo({}, data); }, "server-data.damaged"},
      {"profiles.json a link",
       [&] {
         std::filesystem::create_directories(data);
         link(outside / "profiles.json", data / "profiles.json");
       },
       "server-data/profiles.json.damaged"},
      {"profiles.json a FIFO",
       [&] {
         std::filesystem::create_directories(data);
         fifo({}, data / "profiles.json");
       },
       "server-data/profiles.json.damaged"},
      {"friends.json a link",
       [&] {
         std::filesystem::create_directories(data);
         link(outside / "friends.json", data / "friends.json");
       },
       "server-data/friends.json.damaged"},
      {"an avatar a link",
       [&] {
         ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", outsideProfiles));
         link(outside / "picture.jpg", data / "avatar-u-7777.jpg");
       },
       "server-data/avatar-u-7777.jpg.damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.reset();
    std::filesystem::remove_all(outside);
    std::filesystem::remove_all(data);
    std::filesystem::remove_all(app.container() / "server-data.damaged");
    std::filesystem::create_directories(outside);
    std::filesystem::permissions(outside, std::filesystem::perms(0755));
    for (const auto& [name, bytes] : {std::pair{"profiles.json", outsideProfiles},
                                      {"friends.json", outsideFriends},
                                      {"picture.jpg", outsidePicture}}) {
      std::ofstream(outside / name) << bytes;
      std::filesystem::permissions(outside / name, std::filesystem::perms(0644));
    }
    const std::string before = lookOutside();
    c.lay();
    nextRun();
    EXPECT_TRUE(platform::fs::entryKind(app.container() / c.setAside) != platform::fs::EntryKind::None);
    // The account outside is not taken unless the server's own file holds it; its avatar is not served.
    const bool ownProfiles = std::string(c.name) == "an avatar a link";
    EXPECT_EQ(refusal(login("13900000041", "secret1")), ownProfiles ? "" : "手机号或密码错误");
    httplib::Client plain("127.0.0.1", server->port());
    const auto avatar = plain.Get("/avatar/u-7777/1.jpg");
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->status, 404);
    EXPECT_EQ(avatar->body.find("outside"), std::string::npos);
    // A change is kept in a folder of the server's own.
    const Json shipped = login("13800000000", "velmo2026");
    AppDataService::instance().saveToken(shipped.value("token", ""));
    ASSERT_EQ(refusal(send(kRequestTypeUpdateUserInfo, {{"nickName", "改过"}})), "");
    EXPECT_EQ(platform::fs::entryKind(data / "profiles.json"), platform::fs::EntryKind::File);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(data)));
    EXPECT_EQ(lookOutside(), before);
  }
  std::filesystem::remove_all(outside);
}

}  // namespace

using velmo_test::keptConversation;
using velmo_test::keptMessage;

// The messaging service's conversations outlive the server: a single chat keeps its id and members, a room what was
// said in it. A hand-edited file puts back only what the server would have written, up to its bounds (a thousand
// conversations, fifty messages a room), and a next run reads what the last one wrote.
TEST_F(KeptWorldTest, TheMessagingFilePutsBackOnlyWhatTheServerWouldHaveKept) {
  Json conversations = Json::array();
  conversations.push_back(keptConversation("c-1", {"u-1001", "u-2002"}, 0));
  // Ids and members are the service's own, never text that could name a path or break a line.
  conversations.push_back(keptConversation("../c-2", {"u-1001"}, 0));
  conversations.push_back(keptConversation("c-3", {"u-1001", "u 2002"}, 0));
  conversations.push_back(keptConversation("c-1", {"u-3007"}, 0));
  Json said = Json::array();
  for (int i = 1; i <= 51; ++i)
    said.push_back(keptMessage("m-" + std::to_string(i), "u-2002", "第" + std::to_string(i)));
  conversations.push_back(keptConversation("g-9", {"u-2002"}, 1, said));
  conversations.push_back(keptConversation("g-8", {"u-2002"}, 1,
                                           {keptMessage("n-1", "u-2002", "一"), keptMessage("n-1", "u-2002", "二"),
                                            keptMessage("n-2", "u\n2002", "a writer that is no id")}));
  // One past the thousand the file keeps: the last is left out.
  for (int i = 0; i < 997; ++i) conversations.push_back(keptConversation("f-" + std::to_string(i), {"u-1001"}, 0));
  conversations.push_back(keptConversation("f-last", {"u-1001"}, 0));
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(data / "messaging.json", Json{{"conversations", conversations}}.dump()));

  auto messaging = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(messaging));
  EXPECT_EQ(messaging->conversationIds().size(), 1000u);
  ASSERT_TRUE(messaging->conversation("c-1"));
  EXPECT_EQ(messaging->conversation("c-1")->members, (std::vector<std::string>{"u-1001", "u-2002"}));
  for (const char* left : {"../c-2", "c-3", "f-last"}) EXPECT_FALSE(messaging->conversation(left)) << left;
  const auto room = messaging->conversation("g-9");
  ASSERT_TRUE(room);
  std::vector<std::string> contents;
  for (const auto& message : room->messages) contents.push_back(message.content);
  ASSERT_EQ(contents.size(), 50u) << "the newest fifty of the room";
  EXPECT_EQ(contents.front(), "第2");
  EXPECT_EQ(contents.back(), "第51");
  const auto other = messaging->conversation("g-8");
  ASSERT_TRUE(other);
  ASSERT_EQ(other->messages.size(), 1u) << "one message an id, each from a writer that is an id";
  EXPECT_EQ(other->messages[0].content, "一");

  // What this run says in the room is there in the next one, under the same ids.
  const auto sent = messaging->deliverMessage("g-9", "u-2002", "下一轮见");
  ASSERT_TRUE(sent);
  auto next = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(next));
  const auto again = next->conversation("g-9");
  ASSERT_TRUE(again);
  ASSERT_FALSE(again->messages.empty());
  EXPECT_EQ(again->messages.back().messageId, sent->messageId);
  EXPECT_EQ(again->messages.back().content, "下一轮见");
  EXPECT_TRUE(next->conversation("c-1"));
  struct stat info {};
  ASSERT_EQ(::stat((data / "messaging.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A peer's text that is not UTF-8 is kept with U+FFFD in the byte's place: the file is written and read back, where
// writing it threw on the writer's thread and ended the program.
TEST_F(KeptWorldTest, ATextThatIsNotUtf8IsKeptWithAReplacementCharacter) {
  auto messaging = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(messaging));
  ASSERT_TRUE(messaging->createConversationWithId("g-7", "Room", {"u-2002"}, {{"type", 1}}));
  const auto sent = messaging->deliverMessage("g-7", "u-2002", "坏\xff字节");
  ASSERT_TRUE(sent);
  server.reset();

  auto next = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(next));
  const auto room = next->conversation("g-7");
  ASSERT_TRUE(room);
  ASSERT_EQ(room->messages.size(), 1u);
  EXPECT_EQ(room->messages[0].messageId, sent->messageId);
  EXPECT_EQ(room->messages[0].content, "坏\xEF\xBF\xBD字节");
}

// A change made while the writer is about to make the friends' file is in the text it makes, and is confirmed by its
// write: never taken as still waiting, so that a later write the disk refuses cannot refuse (and undo) a change the
// file on disk already holds. The writer is held before its first write until the second change is made; its second
// write, should it come, finds a folder in the file's place.
TEST_F(KeptWorldTest, AChangeMadeWhileTheWriterIsAboutToWriteIsConfirmedByTheTextThatHoldsIt) {
  nextRun();
  const std::string token = login("13800000000", "velmo2026").value("token", "");
  ASSERT_FALSE(token.empty());
  AppDataService::instance().saveToken(token);
  const auto remark = [&, port = server->port()](const char* friendId, const char* words) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(90, 0);
    const auto reply = velmo_test::postFields(
        client, "/forward/api/rest/router",
        velmo_test::routerFields("tarka.velmo.friend.remark.update", {{"friendId", friendId}, {"remark", words}}),
        velmo_test::Body::Form, token);
    return reply ? refusal(platform::parseJson(reply->body).value_or(Json())) : std::string("(no answer)");
  };
  const auto remarkOf = [&](const char* id) {
    const Json friends = send(kRequestTypeGetFriendList, Json::object()).value("userInfoList", Json::array());
    for (const auto& user : friends) {
      if (user.value("userId", "") == id) return user.value("remark", "");
    }
    return std::string("(no friend)");
  };
  // The first change makes the file under the lock; those after it are made by the writer when it writes.
  ASSERT_EQ(remark("u-3001", "先"), "");

  const auto file = data / "friends.json";
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int writes = 0;
    bool secondMade = false;
  };
  auto gate = std::make_shared<Gate>();
  devserver::DevServer::setKeptFileGate([gate, file](const std::string& name) {
    if (name != "friends.json") return;
    std::unique_lock lock(gate->mutex);
    const int write = gate->writes++;
    gate->changed.notify_all();
    if (write == 0) {
      gate->changed.wait(lock, [&] { return gate->secondMade; });
    } else if (write == 1) {
      std::filesystem::rename(file, file.string() + ".aside");
      std::filesystem::create_directories(file);
    }
  });
  std::string first = "(not answered)";
  std::string second = "(not answered)";
  {
    std::jthread one([&] { first = remark("u-3002", "甲"); });
    {
      std::unique_lock lock(gate->mutex);
      gate->changed.wait(lock, [&] { return gate->writes > 0; });
    }
    std::jthread two([&] { second = remark("u-3003", "乙"); });
    // The second change is made (the server answers it, not yet confirmed) before the writer goes on.
    for (int asked = 0; asked < 10000 && remarkOf("u-3003") != "乙"; ++asked) {
    }
    EXPECT_EQ(remarkOf("u-3003"), "乙");
    {
      std::lock_guard lock(gate->mutex);
      gate->secondMade = true;
    }
    gate->changed.notify_all();
  }
  devserver::DevServer::setKeptFileGate({});
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "") << "the write that holds it confirms it";
  if (std::filesystem::is_directory(file)) {
    std::filesystem::remove_all(file);
    std::filesystem::rename(file.string() + ".aside", file);
  }

  nextRun();
  AppDataService::instance().saveToken(login("13800000000", "velmo2026").value("token", ""));
  EXPECT_EQ(remarkOf("u-3002"), "甲");
  EXPECT_EQ(remarkOf("u-3003"), second.empty() ? "乙" : "") << "what the next run holds is what was confirmed";
}

// A change to a kept file is written outside the lock every request takes: while the file's write is held, the
// request that made the change waits for its answer (what the server confirms is written) and a request that needs
// the server's state is answered; more changes come meanwhile and wait too. Once the write goes every change is
// answered, and the next run holds them all. Six remarks for the friends' file, five profile fields for the
// accounts' file.
TEST_F(KeptWorldTest, AKeptFileIsWrittenOutsideTheLockRequestsWaitOnAndWhatItConfirmsIsKept) {
  nextRun();
  const std::string token = login("13800000000", "velmo2026").value("token", "");
  ASSERT_FALSE(token.empty());
  AppDataService::instance().saveToken(token);
  struct Case {
    const char* file;
    const char* method;
    std::vector<Json> changes;
    // A request that takes the server's state, answered while the write is held: its refusal's words.
    std::function<std::string()> meanwhile;
  };
  const Case cases[] = {
      {"friends.json",
       "tarka.velmo.friend.remark.update",
       {{{"friendId", "u-3001"}, {"remark", "一号"}},
        {{"friendId", "u-3002"}, {"remark", "二号"}},
        {{"friendId", "u-3003"}, {"remark", "三号"}},
        {{"friendId", "u-3004"}, {"remark", "四号"}},
        {{"friendId", "u-3005"}, {"remark", "五号"}},
        {{"friendId", "u-3006"}, {"remark", "六号"}}},
       [&] { return refusal(send(kRequestTypeGetFriendList, Json::object())); }},
      {"profiles.json",
       "tarka.velmo.user.info.update",
       {{{"nickName", "新名字"}},
        {{"introduction", "新签名"}},
        {{"gender", "0"}},
        {{"birth", "1990-01-02"}},
        {{"area", "广东 广州"}}},
       [&] { return refusal(login("13800000000", "velmo2026")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> said(c.changes.size(), "(not answered)");
    std::atomic<size_t> answered{0};
    // Joined however the case ends, once the writes are let go (the holder goes first).
    std::vector<std::jthread> changes;
    velmo_test::HeldKeptWrites held(c.file);
    const auto change = [&, port = server->port()](size_t i) {
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(90, 0);
      const auto reply =
          velmo_test::postFields(client, "/forward/api/rest/router", velmo_test::routerFields(c.method, c.changes[i]),
                                 velmo_test::Body::Form, token);
      said[i] = reply ? refusal(platform::parseJson(reply->body).value_or(Json())) : "(no answer)";
      ++answered;
    };
    changes.emplace_back(change, 0);
    ASSERT_TRUE(held.waitUntilHeld(1));
    const bool answeredWhileHeld = held.whileHeld([&] {
      EXPECT_EQ(c.meanwhile(), "");
      for (size_t i = 1; i < c.changes.size(); ++i) changes.emplace_back(change, i);
      EXPECT_EQ(answered, 0u) << "no change is answered before it is written";
    });
    EXPECT_TRUE(answeredWhileHeld) << "the request waited for the write";
    held.release();
    for (auto& thread : changes) thread.join();
    for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i], "") << i;
  }

  nextRun();
  AppDataService::instance().saveToken(login("13800000000", "velmo2026").value("token", ""));
  const Json friends = send(kRequestTypeGetFriendList, Json::object()).value("userInfoList", Json::array());
  for (const auto& remark : cases[0].changes) {
    const auto kept = std::find_if(friends.begin(), friends.end(),
                                   [&](const Json& user) { return user.value("userId", "") == remark["friendId"]; });
    ASSERT_NE(kept, friends.end()) << remark.dump();
    EXPECT_EQ(kept->value("remark", ""), remark["remark"]);
  }
  const Json profile = login("13800000000", "velmo2026")["dbUserInfo"];
  for (const auto& field : cases[1].changes) {
    for (const auto& [key, value] : field.items()) EXPECT_EQ(profile.value(key, ""), value) << key;
  }
}

// A change whose kept file the disk does not take (a folder stands in the file's place) is refused in its route's own
// words, not confirmed; once the disk takes the file again the next change is confirmed, and the next run holds it
// and the refused one, which stayed in the running server. The accounts' and friends' files through the router, the
// friends' file through a phone's friend request, the marks' file through the business API. A login whose newer hash
// the disk does not take still opens the account.
// An avatar is numbered on from the one kept, in the run and across runs, so that an address never names two
// pictures; one the disk does not take leaves the account's avatar, its address and its bytes as they were, in this
// run and the next, and its address is no picture's.
TEST_F(KeptWorldTest, EachNewAvatarTakesTheNextNumberAndOneTheDiskDoesNotTakeLeavesTheOldOne) {
  nextRun();
  std::string token = login("13800000000", "velmo2026").value("token", "");
  const auto update = [&](const Json& fields, const std::string& picture) {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = velmo_test::postFields(client, "/forward/api/rest/router",
                                              velmo_test::routerFields("tarka.velmo.user.info.update", fields),
                                              velmo_test::Body::Multipart, token, picture, "logo");
    return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
  };
  const auto shownLogo = [&] {
    httplib::Client client("127.0.0.1", server->port());
    const Json reply =
        velmo_test::routerReply(client, "tarka.velmo.user.info.get", Json::object(), velmo_test::Body::Form, token);
    return reply["userInfo"].value("logo", "");
  };
  // The picture an address answers; "(404)" for none.
  const auto picture = [&](const std::string& address) {
    const std::string prefix = server->baseUrl();
    if (address.rfind(prefix, 0) != 0) return std::string("(elsewhere: ") + address + ")";
    httplib::Client client("127.0.0.1", server->port());
    const auto got = client.Get(address.substr(prefix.size()));
    if (!got) return std::string("(no answer)");
    return got->status == 200 ? got->body : "(" + std::to_string(got->status) + ")";
  };
  const auto numbered = [&](long number) {
    return server->baseUrl() + "/avatar/u-1001/" + std::to_string(number) + ".jpg";
  };
  const std::string pictures[] = {"\xFF\xD8 first", "\xFF\xD8 second", "\xFF\xD8 not kept", "\xFF\xD8 fourth"};

  ASSERT_EQ(refusal(update(Json::object(), pictures[0])), "");
  const long first = devserver::avatarNumber(shownLogo());
  ASSERT_GT(first, 0) << shownLogo();
  ASSERT_EQ(refusal(update(Json::object(), pictures[1])), "");
  EXPECT_EQ(shownLogo(), numbered(first + 1));
  EXPECT_EQ(picture(numbered(first + 1)), pictures[1]);

  // The kept file moved out of the way while a folder stands in its place, and back once the disk takes it again.
  const auto place = data / "profiles.json";
  std::filesystem::rename(place, data / "profiles.json.aside");
  ASSERT_TRUE(std::filesystem::create_directories(place));
  EXPECT_EQ(refusal(update({{"nickName", "没写下"}}, pictures[2])), "服务器未能保存，请稍后再试");
  EXPECT_EQ(shownLogo(), numbered(first + 1));
  EXPECT_EQ(picture(numbered(first + 1)), pictures[1]) << "the kept avatar stays";
  EXPECT_EQ(picture(numbered(first + 2)), "(404)") << "the refused one's address names no picture";
  std::filesystem::remove(place);
  std::filesystem::rename(data / "profiles.json.aside", place);

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    nextRun();
    const Json again = login("13800000000", "velmo2026");
    token = again.value("token", "");
    EXPECT_NE(again["dbUserInfo"].value("nickName", ""), "没写下");
    const long kept = first + 1 + run;
    EXPECT_EQ(again["dbUserInfo"].value("logo", ""), numbered(kept)) << "the number it was kept under";
    EXPECT_EQ(picture(numbered(kept)), pictures[1 + run * 2]);
    if (run == 0) {
      ASSERT_EQ(refusal(update(Json::object(), pictures[3])), "");
      EXPECT_EQ(shownLogo(), numbered(kept + 1)) << "a number no phone saw with another picture";
      EXPECT_EQ(picture(numbered(kept + 1)), pictures[3]);
    }
  }
}

// A change the disk does not take (a folder in its file's place) is refused and not made: the running server answers
// as it did before the request, and so does the next run; the next change the disk takes is confirmed and kept.
TEST_F(KeptWorldTest, AChangeTheDiskDoesNotTakeIsRefusedAndTheNextItTakesIsConfirmed) {
  using Action = devserver::DevServer::FriendAction;
  keepOneAccount("13900000061", "u-7060", keptHash("secret1", 1000));
  nextRun();
  // A login asks for no change: its newer hash of the password, which the disk does not take, does not refuse it.
  ASSERT_TRUE(std::filesystem::remove(data / "profiles.json"));
  ASSERT_TRUE(std::filesystem::create_directories(data / "profiles.json"));
  EXPECT_EQ(refusal(login("13900000061", "secret1")), "");
  std::filesystem::remove(data / "profiles.json");
  const std::string token = login("13800000000", "velmo2026").value("token", "");
  ASSERT_FALSE(token.empty());
  AppDataService::instance().saveToken(token);
  const auto router = [&](const char* method, const Json& fields) {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = velmo_test::postFields(client, "/forward/api/rest/router",
                                              velmo_test::routerFields(method, fields), velmo_test::Body::Form, token);
    return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
  };
  const auto follow = [&](const char* merchant) {
    const Json reply = send(kRequestTypeAttentionBusiness, {{"BusinessID", merchant}, {"nosign", "1"}});
    return reply.value("Code", 0) == 200 ? std::string() : reply.value("Message", "(no words)");
  };
  const auto remarkOf = [&](const char* id) {
    const Json friends = send(kRequestTypeGetFriendList, Json::object()).value("userInfoList", Json::array());
    for (const auto& user : friends) {
      if (user.value("userId", "") == id) return user.value("remark", "");
    }
    return std::string("(no friend)");
  };
  const auto logins = [&](const char* phone, std::initializer_list<const char*> passwords) {
    std::string opened;
    for (const char* password : passwords) opened += refusal(login(phone, password)).empty() ? "opens " : "refused ";
    return opened;
  };
  // Each change is made first while the disk refuses its file, then once it takes it again.
  const ChangeCase cases[] = {
      {"a nickname", "profiles.json",
       [&](int i) {
         return refusal(
             router("tarka.velmo.user.info.update", i == 0 ? Json{{"nickName", "没写下"}} : Json{{"area", "写下了"}}));
       },
       [&] { return router("tarka.velmo.user.info.get", Json::object())["userInfo"].value("nickName", ""); }},
      {"a new password", "profiles.json",
       [&](int i) {
         // A number is sent a new code a minute after the one before.
         if (i == 1) app.advance(std::chrono::minutes(1));
         return refusal(resetPassword("13900000061", i == 0 ? "not-kept" : "kept-one"));
       },
       [&] {
         return logins("13900000061", {"secret1", "not-kept"});
       }},
      {"a registration", "profiles.json",
       [&](int i) { return refusal(registerAs(i == 0 ? "13900000062" : "13900000063", "新人", "secret2")); },
       [&] { return logins("13900000062", {"secret2"}) + nameOf("u-5001"); }},
      {"a remark", "friends.json",
       [&](int i) {
         return refusal(router("tarka.velmo.friend.remark.update",
                               {{"friendId", i == 0 ? "u-3001" : "u-3003"}, {"remark", i == 0 ? "没写下" : "写下了"}}));
       },
       [&] { return remarkOf("u-3001"); }},
      {"a friend request", "friends.json",
       [&](int i) { return server->actOnFriendship("u-1001", i == 0 ? "u-3007" : "u-2002", Action::Ask).value_or(""); },
       // Answered as a request none made: its acceptance is refused, and changes nothing.
       [&] { return server->actOnFriendship("u-3007", "u-1001", Action::Accept).value_or("(accepted)"); }},
      {"a follow", "marks.json", [&](int i) { return follow(i == 0 ? "1001" : "1003"); },
       [&] {
         // The account's follows, and the followers the WiFi tab shows of the merchant it followed.
         const Json merchant = send(kRequestTypeGetBusinessInfo, {{"RMac", devserver::DemoData::kRouterBssid}});
         return send(kRequestTypeGetPraiseAttentionInfo, {{"nosign", "1"}})["Data"]["GuanZhu"].dump() + " " +
                merchant["Data"].value("Attention", "(none)");
       }},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto place = data / c.file;
    const std::string before = c.shown();
    std::filesystem::remove(place);
    ASSERT_TRUE(std::filesystem::create_directories(place));
    EXPECT_EQ(c.change(0), "服务器未能保存，请稍后再试");
    EXPECT_EQ(refusal(send(kRequestTypeGetFriendList, Json::object())), "") << "the server still answers";
    EXPECT_EQ(c.shown(), before) << "the refused change is not made";
    std::filesystem::remove(place);
    EXPECT_EQ(c.change(1), "");
  }

  nextRun();
  const Json again = login("13800000000", "velmo2026");
  AppDataService::instance().saveToken(again.value("token", ""));
  const Json& profile = again["dbUserInfo"];
  EXPECT_NE(profile.value("nickName", ""), "没写下");
  EXPECT_EQ(profile.value("area", ""), "写下了");
  EXPECT_EQ(logins("13900000061", {"secret1", "not-kept", "kept-one"}), "refused refused opens ");
  EXPECT_EQ(logins("13900000062", {"secret2"}), "refused ");
  EXPECT_EQ(logins("13900000063", {"secret2"}), "opens ");
  EXPECT_NE(remarkOf("u-3001"), "没写下");
  EXPECT_EQ(remarkOf("u-3003"), "写下了");
  EXPECT_NE(server->actOnFriendship("u-3007", "u-1001", Action::Accept), std::nullopt) << "no request of u-1001's";
  EXPECT_EQ(server->actOnFriendship("u-2002", "u-1001", Action::Accept), std::nullopt) << "u-1001's request is open";
  const Json marks = send(kRequestTypeGetPraiseAttentionInfo, {{"nosign", "1"}});
  EXPECT_EQ(marks["Data"]["GuanZhu"], Json::array({"1003"}));
}

// Changes refused together, because the disk did not take the text that held the first, are taken back the newest
// first, so that what the server answers is what it answered before the first: two nicknames one after the other,
// and a follow of the demo merchant and its end (its followers counted up and down again). The writer is held before
// its first write until the second change is made, and then finds a folder in the file's place.
TEST_F(KeptWorldTest, ChangesRefusedTogetherAreTakenBackTheNewestFirst) {
  nextRun();
  const std::string token = login("13800000000", "velmo2026").value("token", "");
  ASSERT_FALSE(token.empty());
  AppDataService::instance().saveToken(token);
  const int port = server->port();
  const auto nickname = [&, port](const char* name) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(90, 0);
    const auto reply = velmo_test::postFields(
        client, "/forward/api/rest/router",
        velmo_test::routerFields("tarka.velmo.user.info.update", {{"nickName", name}}), velmo_test::Body::Form, token);
    return reply ? refusal(platform::parseJson(reply->body).value_or(Json())) : std::string("(no answer)");
  };
  const auto mark = [&, port](const char* path) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(90, 0);
    const auto reply = client.Post(
        path, {{"ClientId", platform::Settings::shared().value("API_APP_KEY")}, {"Authorization", "Bearer " + token}},
        httplib::Params{{"BusinessID", "1001"}});
    if (!reply) return std::string("(no answer)");
    const Json answer = platform::parseJson(reply->body).value_or(Json());
    return answer.value("Code", 0) == 200 ? std::string() : answer.value("Message", "(no words)");
  };
  const ChangeCase cases[] = {
      {"two nicknames", "profiles.json", [&](int i) { return nickname(i == 0 ? "第一个" : "第二个"); },
       [&] {
         httplib::Client client("127.0.0.1", port);
         return velmo_test::routerReply(client, "tarka.velmo.user.info.get", Json::object(), velmo_test::Body::Form,
                                        token)["userInfo"]
             .value("nickName", "(none)");
       }},
      {"a follow and its end", "marks.json",
       [&](int i) { return mark(i == 0 ? "/api/business/attention" : "/api/business/attention/cancel"); },
       [&] {
         const Json merchant = send(kRequestTypeGetBusinessInfo, {{"RMac", devserver::DemoData::kRouterBssid}});
         return send(kRequestTypeGetPraiseAttentionInfo, {{"nosign", "1"}})["Data"]["GuanZhu"].dump() + " " +
                merchant["Data"].value("Attention", "(none)");
       }},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.shown();
    std::string said[2] = {"(not answered)", "(not answered)"};
    std::string bothMade;
    {
      // Joined however the case ends, once the writes are let go (the holder goes first).
      std::vector<std::jthread> changes;
      velmo_test::HeldKeptWrites held(c.file);
      changes.emplace_back([&] { said[0] = c.change(0); });
      ASSERT_TRUE(held.waitUntilHeld(1));
      const std::string firstMade = c.shown();
      changes.emplace_back([&] { said[1] = c.change(1); });
      // The second change shows as soon as it is made, before its write: the first cannot be taken back meanwhile.
      const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
      do {
        bothMade = c.shown();
      } while (bothMade == firstMade && std::chrono::steady_clock::now() < until);
      ASSERT_NE(bothMade, firstMade) << "the second change was not made";
      const auto place = data / c.file;
      if (std::filesystem::exists(place)) std::filesystem::rename(place, place.string() + ".aside");
      ASSERT_TRUE(std::filesystem::create_directories(place));
    }
    EXPECT_EQ(said[0], "服务器未能保存，请稍后再试");
    EXPECT_EQ(said[1], "服务器未能保存，请稍后再试");
    EXPECT_EQ(c.shown(), before) << "after " << bothMade;
    const auto place = data / c.file;
    std::filesystem::remove(place);
    if (std::filesystem::exists(place.string() + ".aside")) std::filesystem::rename(place.string() + ".aside", place);
  }
}

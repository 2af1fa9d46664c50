// An account's avatar as a kill during its upload leaves it: the next launch on the same data directory finds the
// kept account naming a picture it serves, or naming none as before, never an address that answers nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/DevServerState.h"
#include "devserver/KeptRuns.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/FieldPosts.h"
#include "support/HeldDerivation.h"

using platform::Json;

namespace {

constexpr const char* kAvatarPhone = "13912345678";
constexpr const char* kAvatarPassword = "secret-2026";

class KeptAvatarTest : public velmo_test::KeptRunsTest {
 protected:
  // The profile edit with `picture` as the avatar, as the profile screen uploads one: the router's reply.
  Json uploadAvatar(const std::string& token, const std::string& picture) {
    httplib::Client client("127.0.0.1", server->port());
    const auto reply = velmo_test::postFields(client, "/forward/api/rest/router",
                                              velmo_test::routerFields("tarka.velmo.user.info.update", Json::object()),
                                              velmo_test::Body::Multipart, token, picture, "logo");
    return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
  }
  // The address of the avatar the account's profile names now.
  std::string shownLogo(const std::string& token) {
    httplib::Client client("127.0.0.1", server->port());
    const Json reply =
        velmo_test::routerReply(client, "tarka.velmo.user.info.get", Json::object(), velmo_test::Body::Form, token);
    return reply["userInfo"].value("logo", "");
  }
  // The picture an address of this run's server answers; "(404)" for none.
  std::string picture(const std::string& address) {
    const std::string prefix = server->baseUrl();
    if (address.rfind(prefix, 0) != 0) return "(elsewhere: " + address + ")";
    httplib::Client client("127.0.0.1", server->port());
    const auto got = client.Get(address.substr(prefix.size()));
    if (!got) return "(no answer)";
    return got->status == 200 ? got->body : "(" + std::to_string(got->status) + ")";
  }
  // The avatar files of the data directory, by name.
  std::vector<std::string> avatarFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("avatar-", 0) == 0) names.push_back(name);
    }
    return names;
  }
};

// A new account's first avatar, the program killed at one of two moments of its upload (the data directory copied as
// the kill leaves it): before the account naming the picture is written, the next launch's account is as it was,
// with no avatar, and the picture's address names nothing; once the account is written but before the picture took
// its place, the next launch's account names the picture and its address answers it. Nothing the upload wrote is
// left waiting after the launch.
TEST_F(KeptAvatarTest, AKillDuringAFirstAvatarLeavesTheKeptAccountNamingAPictureThatIsThere) {
  const std::string uploaded = "\xFF\xD8 the first avatar";
  struct Case {
    const char* when;
    bool accountWritten;
  };
  const Case cases[] = {{"before the account is written", false},
                        {"once the account is written, before the picture takes its place", true}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.when);
    server.reset();
    data = app.container() / ("server-data-" + std::to_string(i));
    nextRun();
    ASSERT_EQ(refusal(registerAs(kAvatarPhone, "新人", kAvatarPassword)), "");
    const std::string token = login(kAvatarPhone, kAvatarPassword).value("token", "");
    ASSERT_FALSE(token.empty());

    const auto killed = app.container() / ("as-a-kill-left-it-" + std::to_string(i));
    bool copied = false;
    const auto copy = [&](const std::string& name) {
      if (name != "profiles.json" || copied) return;
      copied = true;
      std::filesystem::copy(data, killed, std::filesystem::copy_options::recursive);
    };
    if (c.accountWritten) {
      devserver::DevServer::setKeptFileWrittenGate(copy);
    } else {
      devserver::DevServer::setKeptFileGate(copy);
    }
    const Json reply = uploadAvatar(token, uploaded);
    devserver::DevServer::setKeptFileWrittenGate({});
    devserver::DevServer::setKeptFileGate({});
    ASSERT_TRUE(copied);
    ASSERT_EQ(refusal(reply), "");
    const long number = devserver::avatarNumber(reply.value("logoUrl", ""));
    ASSERT_GT(number, 0) << reply.dump();

    data = killed;
    nextRun();
    const std::string logo = login(kAvatarPhone, kAvatarPassword)["dbUserInfo"].value("logo", "");
    if (c.accountWritten) {
      EXPECT_EQ(devserver::avatarNumber(logo), number) << logo;
      EXPECT_EQ(picture(logo), uploaded);
      EXPECT_EQ(avatarFiles(), std::vector<std::string>{"avatar-u-5001.jpg"});
    } else {
      EXPECT_EQ(logo, "") << "the account as it was";
      EXPECT_EQ(picture(server->baseUrl() + "/avatar/u-5001/" + std::to_string(number) + ".jpg"), "(404)");
      EXPECT_EQ(avatarFiles(), std::vector<std::string>{});
    }
  }
}

// Two avatars of one account on their way together, the older (the lower number) held once its account was kept and
// before its picture took its place, while the newer is kept and takes it: the older, let go, leaves the newer in its
// place. The profile names the newer, whose address answers it, in this run and the next.
TEST_F(KeptAvatarTest, ANewerAvatarKeptFirstKeepsItsPlaceWhenAnOlderOneComesAfter) {
  nextRun();
  ASSERT_EQ(refusal(registerAs(kAvatarPhone, "新人", kAvatarPassword)), "");
  const std::string token = login(kAvatarPhone, kAvatarPassword).value("token", "");
  ASSERT_FALSE(token.empty());
  const std::string older = "\xFF\xD8 the older avatar";
  const std::string newer = "\xFF\xD8 the newer avatar";

  velmo_test::HeldGate held(velmo_test::HeldGate::Which{0, 1});
  devserver::DevServer::setAvatarGate(held.gate());
  Json olderReply;
  std::thread first([&] { olderReply = uploadAvatar(token, older); });
  ASSERT_TRUE(held.waitUntilHeld());
  const Json newerReply = uploadAvatar(token, newer);
  held.release();
  first.join();
  devserver::DevServer::setAvatarGate({});
  ASSERT_EQ(refusal(olderReply), "");
  ASSERT_EQ(refusal(newerReply), "");
  const std::string newerLogo = newerReply.value("logoUrl", "");
  ASSERT_GT(devserver::avatarNumber(newerLogo), devserver::avatarNumber(olderReply.value("logoUrl", "")));

  EXPECT_EQ(shownLogo(token), newerLogo);
  EXPECT_EQ(picture(newerLogo), newer);
  nextRun();
  const std::string kept = login(kAvatarPhone, kAvatarPassword)["dbUserInfo"].value("logo", "");
  EXPECT_EQ(devserver::avatarNumber(kept), devserver::avatarNumber(newerLogo));
  EXPECT_EQ(picture(kept), newer);
}

}  // namespace

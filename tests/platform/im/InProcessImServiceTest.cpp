/*
 * Tests the in-process IM service through the client API. Each operation's completion is queued to
 * the loop of the process that made the client and runs only when that loop runs, so the tests
 * call runUntilIdle before they check. Answer turns each completion into fields. Delegates record
 * what a client hears as text events such as "invited <id> by <client>". The service side also
 * creates rooms, delivers messages, injects failures, drops connections and restores saved
 * conversations. SharedImServiceTest puts two or three TestProcesses on one service to check which
 * loop gets each delivery. The last test checks that each process has its own current service.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/Dispatch.h"
#include "support/ImTestDelegate.h"
#include "support/TestProcess.h"

namespace im = platform::im;
using im::ImClientStatus;
using platform::Json;
using velmo_test::ImTestDelegate;
using velmo_test::TestProcess;

namespace {

// What one completion reported.
struct Answer {
  // Counts completions, so a test can tell a call that never completed (0) from one that completed
  // more than once.
  int calls = 0;
  bool succeeded = false;
  std::optional<im::ImError> error;
  std::shared_ptr<im::ImConversation> conversation;
  std::vector<std::shared_ptr<im::ImConversation>> conversations;
  std::vector<im::ImMessage> messages;

  // Each callback captures `this`, so the Answer must stay alive until its completion has run or
  // can no longer run; every use here keeps it in scope across runUntilIdle.
  im::ImBooleanCallback boolean() {
    return [this](bool ok, const std::optional<im::ImError>& e) {
      ++calls;
      succeeded = ok;
      error = e;
    };
  }
  im::ImConversationCallback one() {
    return [this](std::shared_ptr<im::ImConversation> c, const std::optional<im::ImError>& e) {
      ++calls;
      conversation = std::move(c);
      error = e;
    };
  }
  im::ImConversationsCallback many() {
    return [this](std::vector<std::shared_ptr<im::ImConversation>> c, const std::optional<im::ImError>& e) {
      ++calls;
      conversations = std::move(c);
      error = e;
    };
  }
  im::ImMessagesCallback history() {
    return [this](std::vector<im::ImMessage> m, const std::optional<im::ImError>& e) {
      ++calls;
      messages = std::move(m);
      error = e;
    };
  }
  // Returns 0 when no error came back, so a code of 0 here cannot be told apart from success.
  long errorCode() const { return error ? error->code : 0; }
  std::vector<std::string> ids() const {
    std::vector<std::string> found;
    // Keeps the order the service returned, which the query cases compare against.
    for (const auto& c : conversations) found.push_back(c->conversationId());
    return found;
  }
  std::vector<std::string> contents() const {
    std::vector<std::string> found;
    for (const auto& m : messages) found.push_back(m.content);
    return found;
  }
};

class InProcessImServiceTest : public velmo_test::ProcessTest {
 protected:
  // A null delegate is allowed; the loop runs before returning, so `opened` is still alive when
  // its completion runs.
  std::shared_ptr<im::ImClient> openClient(const std::string& id, ImTestDelegate* delegate = nullptr) {
    auto client = service->createClient();
    client->setDelegate(delegate);
    Answer opened;
    client->open(id, opened.boolean());
    app.runUntilIdle();
    EXPECT_TRUE(opened.succeeded) << id;
    return client;
  }

  // Returns the first match, or nullptr when nothing matched or the find failed, since a failure
  // also leaves the list empty.
  std::shared_ptr<im::ImConversation> findById(im::ImClient& client, const std::string& id) {
    im::ImConversationQuery query;
    query.whereKeyEqualTo("objectId", id);
    Answer found;
    client.findConversations(query, found.many());
    app.runUntilIdle();
    return found.conversations.empty() ? nullptr : found.conversations.front();
  }

  // Each test gets a fresh service; a test may reassign it, and later openClient calls then use
  // the new one.
  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
};

TEST_F(InProcessImServiceTest, StatusFollowsOpenAndCloseAndCompletionsComeAfterTheCall) {
  auto client = service->createClient();
  EXPECT_EQ(client->status(), ImClientStatus::None);

  Answer opened;
  client->open("u1", opened.boolean());
  // The status changes at once to Opening while the completion waits for the loop, so calls stays
  // 0 until runUntilIdle.
  EXPECT_EQ(client->status(), ImClientStatus::Opening);
  EXPECT_EQ(opened.calls, 0);
  app.runUntilIdle();
  EXPECT_EQ(opened.calls, 1);
  EXPECT_TRUE(opened.succeeded);
  EXPECT_EQ(client->status(), ImClientStatus::Opened);
  EXPECT_EQ(client->clientId(), "u1");

  Answer closed;
  client->close(closed.boolean());
  EXPECT_EQ(client->status(), ImClientStatus::Closing);
  app.runUntilIdle();
  EXPECT_TRUE(closed.succeeded);
  EXPECT_EQ(client->status(), ImClientStatus::Closed);

  // Closing a client that is already closed still completes with success and leaves it Closed.
  Answer closedAgain;
  client->close(closedAgain.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(closedAgain.succeeded);
  EXPECT_EQ(client->status(), ImClientStatus::Closed);

  Answer noId;
  // An empty id is refused with kInvalidArgument and the status stays Closed rather than moving to
  // Opening.
  client->open("", noId.boolean());
  app.runUntilIdle();
  EXPECT_EQ(noId.errorCode(), im::im_error::kInvalidArgument);
  EXPECT_EQ(client->status(), ImClientStatus::Closed);
}

TEST_F(InProcessImServiceTest, AnInjectedFailureHitsTheNamedClientOnceAndLeavesItAsItWas) {
  auto target = openClient("u1");
  auto bystander = openClient("u2");
  // The failure is bound to u1: the bystander's close is issued first but succeeds, and u1's close
  // takes the failure.
  service->failNextOperation(im::ImError{"TestDomain", 7, "refused"}, "u1");

  Answer bystanderClosed;
  bystander->close(bystanderClosed.boolean());
  Answer refused;
  target->close(refused.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(bystanderClosed.succeeded);
  EXPECT_FALSE(refused.succeeded);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->domain, "TestDomain");
  EXPECT_EQ(refused.error->code, 7);
  // A refused close leaves the client Opened, and the injected failure is used up, so the retry
  // below succeeds.
  EXPECT_EQ(target->status(), ImClientStatus::Opened);

  Answer closed;
  target->close(closed.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(closed.succeeded);

  // Without a client id the next operation of any client fails; a failed open leaves the client unopened.
  service->failNextOperation(im::ImError::make(im::im_error::kServiceFailure));
  auto fresh = service->createClient();
  Answer notOpened;
  fresh->open("u3", notOpened.boolean());
  app.runUntilIdle();
  EXPECT_EQ(notOpened.errorCode(), im::im_error::kServiceFailure);
  // A failed open puts the client back to None, the status it had before the open, not Closed.
  EXPECT_EQ(fresh->status(), ImClientStatus::None);
}

TEST_F(InProcessImServiceTest, ConversationsAreReachedOnlyThroughAnOpenClient) {
  // Service-side creation needs no client; it is the single conversation counted at the end.
  service->createConversation("Room", {"u1"}, Json::object());
  auto client = service->createClient();
  Answer found;
  client->findConversations(im::ImConversationQuery(), found.many());
  Answer made;
  client->createConversation("", {"u2"}, Json::object(), made.one());
  app.runUntilIdle();
  EXPECT_EQ(found.errorCode(), im::im_error::kNotOpened);
  EXPECT_TRUE(found.conversations.empty());
  // Creation through an unopened client fails with no conversation, and the service's count stays
  // at one.
  EXPECT_EQ(made.errorCode(), im::im_error::kNotOpened);
  EXPECT_EQ(made.conversation, nullptr);
  EXPECT_EQ(service->conversationIds().size(), 1u);
}

TEST_F(InProcessImServiceTest, AConversationMadeUnderAGivenIdIsFoundByItAndTheIdIsNotTakenTwice) {
  // Attributes here are a JSON object; the creator list seeds the members, to which a joiner is
  // appended.
  EXPECT_TRUE(service->createConversationWithId("g-1001", "Velmo咖啡", {"owner"}, {{"type", 1}}));
  EXPECT_FALSE(service->createConversationWithId("g-1001", "another", {}, Json::object()))
      << "a taken id would make two rooms answer to one id";
  // An empty id is refused, as a taken one is.
  EXPECT_FALSE(service->createConversationWithId("", "nameless", {}, Json::object()));
  const auto generated = service->createConversation("Generated", {}, Json::object());
  EXPECT_NE(generated, "g-1001");
  ASSERT_EQ(service->conversationIds().size(), 2u);
  EXPECT_EQ(service->conversation("g-1001")->name, "Velmo咖啡");

  auto client = openClient("guest");
  Answer found;
  im::ImConversationQuery query;
  query.whereKeyEqualTo("objectId", "g-1001");
  client->findConversations(query, found.many());
  app.runUntilIdle();
  ASSERT_EQ(found.conversations.size(), 1u);
  EXPECT_EQ(found.conversations[0]->conversationId(), "g-1001");
  Answer joined;
  found.conversations[0]->join(joined.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(joined.succeeded);
  // The joiner is appended after the existing member, not sorted.
  EXPECT_EQ(service->conversation("g-1001")->members, (std::vector<std::string>{"owner", "guest"}));
}

TEST_F(InProcessImServiceTest, QueriesMatchAttributesMembersNamesAndIds) {
  // The three rooms differ in type (0, 1, 0.0), members and name, so each case below matches a
  // different subset.
  const auto single = service->createConversation("", {"a", "b"}, {{"type", 0}});
  const auto group = service->createConversation("Group", {"a", "b", "c"}, {{"type", 1}, {"logo", "l.png"}});
  const auto other = service->createConversation("", {"a", "c"}, {{"type", 0.0}});
  auto client = openClient("a");

  struct Case {
    const char* what;
    std::function<void(im::ImConversationQuery&)> build;
    std::vector<std::string> expected;
  };
  // Expected ids are listed in creation order, which is the order the results come back in.
  const std::vector<Case> cases = {
      {"type 0, numbers compare by value", [](auto& q) { q.whereKeyEqualTo("attr.type", 0); }, {single, other}},
      {"both members",
       [](auto& q) {
         // Containment ignores order and allows extra members: {b, a} matches the two-member and
         // the three-member rooms.
         q.whereKeyContainsAllObjectsIn("m", {"b", "a"});
       },
       {single, group}},
      {"single chat of a and b",
       [](auto& q) {
         // Conditions on one query must all hold: type 0 and both a and b leave only `single`,
         // since `other` lacks b.
         q.whereKeyEqualTo("attr.type", 0);
         q.whereKeyContainsAllObjectsIn("m", {"a", "b"});
       },
       {single}},
      {"by id", [&](auto& q) { q.whereKeyEqualTo("objectId", group); }, {group}},
      {"unknown id", [](auto& q) { q.whereKeyEqualTo("objectId", "nope"); }, {}},
      {"exact member list",
       [](auto& q) {
         // Equality on the member list compares the whole list, so the three-member group does not
         // match.
         q.whereKeyEqualTo("m", Json::array({"a", "b"}));
       },
       {single}},
      {"by name", [](auto& q) { q.whereKeyEqualTo("name", "Group"); }, {group}},
      {"attribute value", [](auto& q) { q.whereKeyEqualTo("attr.logo", "l.png"); }, {group}},
      {"attribute nobody has", [](auto& q) { q.whereKeyEqualTo("attr.mac", "x"); }, {}},
      {"unknown key", [](auto& q) { q.whereKeyEqualTo("colour", "a"); }, {}},
      {"containment on a text", [](auto& q) { q.whereKeyContainsAllObjectsIn("name", {"Group"}); }, {}},
  };
  for (const auto& c : cases) {
    im::ImConversationQuery query;
    c.build(query);
    Answer found;
    client->findConversations(query, found.many());
    app.runUntilIdle();
    // An unknown key, a missing attribute or containment on a text field match nothing but are not
    // errors.
    EXPECT_FALSE(found.error) << c.what;
    EXPECT_EQ(found.ids(), c.expected) << c.what;
  }
}

TEST_F(InProcessImServiceTest, TheCreatorComesFirstAndTheOthersHearTheyWereInvited) {
  ImTestDelegate bobHears;
  auto alice = openClient("alice");
  auto bob = openClient("bob", &bobHears);

  Answer made;
  // Duplicates and empty ids are dropped and the creator goes first: {bob, alice, bob, ""} becomes
  // {alice, bob}.
  alice->createConversation("", {"bob", "alice", "bob", ""}, {{"type", 0}}, made.one());
  app.runUntilIdle();
  ASSERT_TRUE(made.conversation);
  const std::string id = made.conversation->conversationId();
  EXPECT_EQ(made.conversation->members(), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(made.conversation->attributes(), (Json{{"type", 0}}));
  EXPECT_EQ(made.conversation->name(), "");
  EXPECT_EQ(service->conversation(id)->creator, "alice");
  // Only the other members hear an invitation; alice, the creator, is not told of her own room.
  EXPECT_EQ(bobHears.events, (std::vector<std::string>{"invited " + id + " by alice"}));

  Answer refused;
  // Attributes that are not an object are refused with kInvalidArgument, and no conversation is
  // created.
  alice->createConversation("", {"bob"}, Json::array({1}), refused.one());
  app.runUntilIdle();
  EXPECT_EQ(refused.errorCode(), im::im_error::kInvalidArgument);
  EXPECT_EQ(service->conversationIds().size(), 1u);
}

TEST_F(InProcessImServiceTest, MembersJoinQuitMuteAndUpdate) {
  const auto roomId = service->createConversation("Room", {"alice"}, {{"type", 1}, {"logo", "l.png"}});
  ImTestDelegate aliceHears;
  ImTestDelegate bobHears;
  auto alice = openClient("alice", &aliceHears);
  auto bob = openClient("bob", &bobHears);
  auto aliceRoom = findById(*alice, roomId);
  auto bobRoom = findById(*bob, roomId);
  ASSERT_TRUE(aliceRoom && bobRoom);

  // Outsiders may not change or write in it.
  Answer muteAsOutsider, updateAsOutsider, sendAsOutsider;
  // Bob is not a member yet, so mute, update and send all fail with kNotMember and change nothing.
  bobRoom->mute(muteAsOutsider.boolean());
  bobRoom->update({{"name", "Mine"}}, updateAsOutsider.boolean());
  bobRoom->sendMessage(im::ImMessage::messageWithContent("hi"), sendAsOutsider.boolean());
  app.runUntilIdle();
  for (const Answer* answer : {&muteAsOutsider, &updateAsOutsider, &sendAsOutsider}) {
    EXPECT_EQ(answer->errorCode(), im::im_error::kNotMember);
  }
  EXPECT_EQ(aliceRoom->name(), "Room");

  Answer joined, joinedAgain;
  bobRoom->join(joined.boolean());
  // A second join by a member succeeds but does not add him again, and only one "added" event
  // reaches alice.
  bobRoom->join(joinedAgain.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(joined.succeeded && joinedAgain.succeeded);
  EXPECT_EQ(aliceRoom->members(), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(aliceHears.events, (std::vector<std::string>{"added " + roomId + " bob by bob"}));
  // The joiner hears nothing of his own join; only the other members are told.
  EXPECT_TRUE(bobHears.events.empty());

  // Muting is each member's own.
  Answer muted;
  // Muting is stored per member, so alice's view of the same room stays unmuted.
  bobRoom->mute(muted.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(muted.succeeded);
  EXPECT_TRUE(bobRoom->muted());
  EXPECT_FALSE(aliceRoom->muted());

  Answer updated;
  // The unknown key "colour" is ignored, not an error; name and attrs are applied and attrs
  // replaces the old attributes, so logo is gone.
  bobRoom->update({{"name", "New"}, {"attrs", {{"type", 1}}}, {"colour", "red"}}, updated.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(updated.succeeded);
  EXPECT_EQ(aliceRoom->name(), "New");
  EXPECT_EQ(aliceRoom->attributes(), (Json{{"type", 1}}));

  Answer badName, badAttributes;
  bobRoom->update({{"name", 5}}, badName.boolean());
  // An update with any bad field changes nothing: this one's valid name "Other" is not applied
  // either.
  bobRoom->update({{"name", "Other"}, {"attrs", "x"}}, badAttributes.boolean());
  app.runUntilIdle();
  EXPECT_EQ(badName.errorCode(), im::im_error::kInvalidArgument);
  EXPECT_EQ(badAttributes.errorCode(), im::im_error::kInvalidArgument);
  EXPECT_EQ(aliceRoom->name(), "New");

  Answer unmuted;
  bobRoom->unmute(unmuted.boolean());
  app.runUntilIdle();
  EXPECT_FALSE(bobRoom->muted());

  Answer quitted;
  // Quitting is announced to the remaining members as "removed … by bob"; bob himself hears
  // nothing.
  bobRoom->quit(quitted.boolean());
  app.runUntilIdle();
  EXPECT_TRUE(quitted.succeeded);
  EXPECT_EQ(aliceRoom->members(), (std::vector<std::string>{"alice"}));
  EXPECT_EQ(aliceHears.events.back(), "removed " + roomId + " bob by bob");
  EXPECT_TRUE(bobHears.events.empty());
}

// A member who joins hears what the room said lately: its newest messages, oldest first, after the join's answer;
// one more than that is older than what is handed on. Joining again hands nothing.
TEST_F(InProcessImServiceTest, AJoiningMemberHearsTheRoomsNewestMessagesOnce) {
  const auto roomId = service->createConversation("Room", {"alice"}, {{"type", 1}});
  // One more message than the join hands on, so m1 is left out: with K = kMessagesOnJoin, bob
  // hears m2 through m(K+1).
  const size_t said = im::InProcessImService::kMessagesOnJoin + 1;
  for (size_t i = 1; i <= said; ++i) ASSERT_TRUE(service->deliverMessage(roomId, "alice", "m" + std::to_string(i)));
  ImTestDelegate bobHears;
  auto bob = openClient("bob", &bobHears);
  auto bobRoom = findById(*bob, roomId);
  ASSERT_TRUE(bobRoom);
  std::vector<std::string> heard;
  Answer joined;
  // Wraps the completion so that "joined" goes into the same list as the delegate events, which
  // shows the messages come after the answer.
  bobRoom->join([&](bool ok, const std::optional<im::ImError>& error) {
    heard.push_back("joined");
    joined.boolean()(ok, error);
  });
  app.runUntilIdle();
  ASSERT_TRUE(joined.succeeded);
  for (const auto& event : bobHears.events) heard.push_back(event);
  std::vector<std::string> expected{"joined"};
  for (size_t i = 2; i <= said; ++i) expected.push_back("message " + roomId + " alice m" + std::to_string(i));
  EXPECT_EQ(heard, expected);

  bobHears.events.clear();
  // A null completion is accepted, and a repeated join hands on no messages.
  bobRoom->join(nullptr);
  app.runUntilIdle();
  EXPECT_TRUE(bobHears.events.empty());
}

// What one service held, read whole and put back into another (the next run's), is found there under the same
// ids with its members, attributes, muting and messages; nothing is announced, new ids are new, and an id the
// service already has is not put back twice.
TEST_F(InProcessImServiceTest, ConversationsPutBackKeepTheirIdsAndEverythingTheyHeld) {
  ImTestDelegate aliceHears;
  auto alice = openClient("alice", &aliceHears);
  Answer made;
  alice->createConversation("", {"bob"}, {{"type", 0}}, made.one());
  app.runUntilIdle();
  ASSERT_TRUE(made.conversation);
  const std::string chatId = made.conversation->conversationId();
  Answer muted, sent;
  made.conversation->mute(muted.boolean());
  made.conversation->sendMessage(im::ImMessage::messageWithContent("hello"), sent.boolean());
  app.runUntilIdle();
  ASSERT_TRUE(muted.succeeded && sent.succeeded);
  ASSERT_TRUE(service->createConversationWithId("g-1", "Room", {"carol"}, {{"type", 1}, {"mac", "d4:ee"}}));
  std::vector<im::ImConversationRecord> kept;
  // readConversations gives one record per conversation; the test relies on kept[0] being alice's
  // chat, since its first message is compared below.
  service->readConversations([&](const im::ImConversationRecord& record) { kept.push_back(record); });
  ASSERT_EQ(kept.size(), 2u);

  auto next = im::InProcessImService::create();
  // Restoring returns how many were put back; the second call returns 0 because every id is
  // already there.
  EXPECT_EQ(next->restoreConversations(kept), 2u);
  EXPECT_EQ(next->restoreConversations(kept), 0u);
  // Reassigning the fixture's service makes openClient below open on the restored one.
  service = next;
  ImTestDelegate again;
  auto aliceAgain = openClient("alice", &again);
  auto chat = findById(*aliceAgain, chatId);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->members(), (std::vector<std::string>{"alice", "bob"}));
  EXPECT_EQ(chat->attributes(), (Json{{"type", 0}}));
  EXPECT_TRUE(chat->muted());
  Answer history;
  // An empty id and time 0 ask for the newest messages, here at most 10.
  chat->queryMessagesBeforeId("", 0, 10, history.history());
  app.runUntilIdle();
  EXPECT_EQ(history.contents(), (std::vector<std::string>{"hello"}));
  ASSERT_EQ(history.messages.size(), 1u);
  EXPECT_EQ(history.messages[0].messageId, kept[0].messages[0].messageId);
  EXPECT_EQ(next->conversation("g-1")->attributes, (Json{{"type", 1}, {"mac", "d4:ee"}}));
  // Restoring announces nothing to the clients that open afterwards.
  EXPECT_TRUE(again.events.empty());

  const std::string newId = next->createConversation("", {"alice"}, {{"type", 1}});
  EXPECT_NE(newId, chatId);
  // A new id must not reuse any restored conversation id or message id.
  EXPECT_NE(newId, kept[0].messages[0].messageId);
}

TEST_F(InProcessImServiceTest, MembershipChangesOnTheServiceSideAreAnnounced) {
  // The last argument names alice as the creator of a room made on the service side.
  const auto roomId = service->createConversation("Room", {"alice"}, {{"type", 1}}, "alice");
  ImTestDelegate aliceHears;
  ImTestDelegate bobHears;
  auto alice = openClient("alice", &aliceHears);
  auto bob = openClient("bob", &bobHears);

  // The named actor appears in both events: the invitee hears "invited … by alice" and members
  // hear "added … bob by alice".
  EXPECT_TRUE(service->addMembers(roomId, {"bob"}, "alice"));
  app.runUntilIdle();
  EXPECT_EQ(bobHears.events, (std::vector<std::string>{"invited " + roomId + " by alice"}));
  EXPECT_EQ(aliceHears.events, (std::vector<std::string>{"added " + roomId + " bob by alice"}));

  // A removal is heard as "kicked" by the removed member and as "removed" by the remaining ones.
  EXPECT_TRUE(service->removeMembers(roomId, {"bob"}, "alice"));
  app.runUntilIdle();
  EXPECT_EQ(bobHears.events.back(), "kicked " + roomId + " by alice");
  EXPECT_EQ(aliceHears.events.back(), "removed " + roomId + " bob by alice");
  EXPECT_EQ(service->conversation(roomId)->members, (std::vector<std::string>{"alice"}));

  // An unknown room makes both calls fail instead of creating it.
  EXPECT_FALSE(service->addMembers("nope", {"bob"}, "alice"));
  EXPECT_FALSE(service->deliverMessage("nope", "alice", "hi"));
}

TEST_F(InProcessImServiceTest, ADroppedConnectionPausesTheClientAndItsMessagesWaitForTheResumption) {
  const auto roomId = service->createConversation("Room", {"u1", "u2"}, {{"type", 1}});
  ImTestDelegate hears;
  auto client = openClient("u1", &hears);

  // The status changes to Paused at once; the "paused" event waits for the loop.
  service->dropConnection("u1");
  EXPECT_EQ(client->status(), ImClientStatus::Paused);
  app.runUntilIdle();
  EXPECT_EQ(hears.events, (std::vector<std::string>{"paused"}));

  Answer found;
  client->findConversations(im::ImConversationQuery(), found.many());
  auto another = service->createClient();
  Answer reopened;
  // While u1's connection is down even a fresh client opening as u1 fails with kNotConnected, and
  // the delivered message is held back.
  another->open("u1", reopened.boolean());
  ASSERT_TRUE(service->deliverMessage(roomId, "u2", "while away"));
  app.runUntilIdle();
  EXPECT_EQ(found.errorCode(), im::im_error::kNotConnected);
  EXPECT_EQ(reopened.errorCode(), im::im_error::kNotConnected);
  EXPECT_EQ(hears.events.size(), 1u);

  // Resuming is set at once; running the loop gives resuming, resumed, and then the held message,
  // in that order.
  service->restoreConnection("u1");
  EXPECT_EQ(client->status(), ImClientStatus::Resuming);
  app.runUntilIdle();
  EXPECT_EQ(client->status(), ImClientStatus::Opened);
  EXPECT_EQ(hears.events,
            (std::vector<std::string>{"paused", "resuming", "resumed", "message " + roomId + " u2 while away"}));
}

TEST_F(InProcessImServiceTest, AClientMadeAndOpenedOnABackgroundThreadCompletesOnTheMainLoop) {
  std::shared_ptr<im::ImClient> client;
  bool succeeded = false;
  bool onMainThread = false;
  // The client is made and opened on a pool thread, yet its completion is queued to the main loop,
  // so after the pool finishes nothing has run yet.
  app.process().backgroundPool().async([&] {
    client = service->createClient();
    client->open("device", [&](bool ok, const std::optional<im::ImError>&) {
      succeeded = ok;
      onMainThread = platform::dispatch::isMainThread();
    });
  });
  app.process().waitForBackgroundWork();
  EXPECT_FALSE(succeeded);
  app.runUntilIdle();
  EXPECT_TRUE(succeeded);
  EXPECT_TRUE(onMainThread);
}

// Two devices, one service.
class SharedImServiceTest : public ::testing::Test {
 protected:
  // The client is created while the phone's process is entered, so its completions and delegate
  // calls go to that phone's loop; open is called after leaving the scope.
  std::shared_ptr<im::ImClient> openOn(TestProcess& phone, const std::string& id, ImTestDelegate& delegate) {
    std::shared_ptr<im::ImClient> client;
    {
      auto in = phone.enter();
      im::ImService::setCurrent(service);
      client = im::ImService::current()->createClient();
    }
    client->setDelegate(&delegate);
    Answer opened;
    client->open(id, opened.boolean());
    phone.runUntilIdle();
    EXPECT_TRUE(opened.succeeded);
    return client;
  }

  // Declared before the phones, so the service outlives both TestProcesses when the fixture is
  // destroyed.
  std::shared_ptr<im::InProcessImService> service = im::InProcessImService::create();
  TestProcess alicePhone;
  TestProcess bobPhone;
  ImTestDelegate aliceHears;
  ImTestDelegate bobHears;
};

TEST_F(SharedImServiceTest, MessagesArriveOnTheReceiversLoopWithTheSendersServiceId) {
  auto alice = openOn(alicePhone, "alice", aliceHears);
  auto bob = openOn(bobPhone, "bob", bobHears);

  Answer made;
  alice->createConversation("", {"bob"}, {{"type", 0}}, made.one());
  alicePhone.runUntilIdle();
  ASSERT_TRUE(made.conversation);
  // Bob's invitation event is delivered here and cleared, so the checks below see only messages.
  bobPhone.runUntilIdle();
  bobHears.events.clear();

  // What the content claims does not change who the service says sent it.
  Answer sent;
  // The content claims another sender; the service still reports the sender as alice, the sending
  // client's id.
  made.conversation->sendMessage(im::ImMessage::messageWithContent("<from>carol</from>"), sent.boolean());
  alicePhone.runUntilIdle();
  EXPECT_TRUE(sent.succeeded);
  // Nothing reaches bob until his own phone's loop runs.
  EXPECT_TRUE(bobHears.messages.empty());
  bobPhone.runUntilIdle();
  ASSERT_EQ(bobHears.messages.size(), 1u);
  EXPECT_EQ(bobHears.messages[0].clientId, "alice");
  EXPECT_EQ(bobHears.messages[0].content, "<from>carol</from>");
  EXPECT_EQ(bobHears.messages[0].conversationId, made.conversation->conversationId());
  // ranIn records the process each delegate call ran in, which shows the delivery ran on bob's
  // loop.
  EXPECT_EQ(bobHears.ranIn.back(), &bobPhone.process());

  Answer replied;
  bobHears.lastConversation->sendMessage(im::ImMessage::messageWithContent("hello"), replied.boolean());
  bobPhone.runUntilIdle();
  alicePhone.runUntilIdle();
  EXPECT_TRUE(replied.succeeded);
  ASSERT_EQ(aliceHears.messages.size(), 1u);
  EXPECT_EQ(aliceHears.messages[0].clientId, "bob");
  EXPECT_EQ(aliceHears.ranIn.back(), &alicePhone.process());

  // The sender's own messages are not echoed back to it, and history keeps both, oldest first.
  EXPECT_EQ(bobHears.messages.size(), 1u);
  Answer all, before, newest;
  made.conversation->queryMessagesBeforeId("", 0, 10, all.history());
  // Given a known message id, the page holds only messages older than it, so "hello" itself is
  // left out.
  made.conversation->queryMessagesBeforeId(aliceHears.messages[0].messageId, 0, 10, before.history());
  // A limit of 1 keeps the newest message, not the oldest.
  made.conversation->queryMessagesBeforeId("", 0, 1, newest.history());
  alicePhone.runUntilIdle();
  EXPECT_EQ(all.contents(), (std::vector<std::string>{"<from>carol</from>", "hello"}));
  EXPECT_EQ(before.contents(), (std::vector<std::string>{"<from>carol</from>"}));
  EXPECT_EQ(newest.contents(), (std::vector<std::string>{"hello"}));

  // By time, when the id is not one of the conversation's: strictly before it, so that the next page never
  // repeats the message the last one began with.
  const int64_t helloTime = aliceHears.messages[0].sendTimestamp;
  Answer atHello, pastHello;
  // With an id the conversation does not have, the time decides: at exactly helloTime "hello" is
  // excluded, and one past it is included as the newest.
  made.conversation->queryMessagesBeforeId("unknown", helloTime, 10, atHello.history());
  made.conversation->queryMessagesBeforeId("unknown", helloTime + 1, 10, pastHello.history());
  alicePhone.runUntilIdle();
  for (const auto& content : atHello.contents()) EXPECT_NE(content, "hello") << "the message at the boundary";
  ASSERT_FALSE(pastHello.contents().empty());
  EXPECT_EQ(pastHello.contents().back(), "hello");
}

TEST_F(SharedImServiceTest, AServiceMessageAsAnotherClientCarriesThatId) {
  auto alice = openOn(alicePhone, "alice", aliceHears);
  auto bob = openOn(bobPhone, "bob", bobHears);
  const auto roomId = service->createConversation("Room", {"alice", "bob"}, {{"type", 1}});
  alicePhone.runUntilIdle();
  bobPhone.runUntilIdle();

  // The sender id need not be a member or an open client; the returned message carries it and the
  // same message id that members receive.
  auto delivered = service->deliverMessage(roomId, "server", "notice");
  ASSERT_TRUE(delivered);
  EXPECT_EQ(delivered->clientId, "server");
  alicePhone.runUntilIdle();
  bobPhone.runUntilIdle();
  ASSERT_EQ(aliceHears.messages.size(), 1u);
  ASSERT_EQ(bobHears.messages.size(), 1u);
  EXPECT_EQ(aliceHears.events.back(), "message " + roomId + " server notice");
  EXPECT_EQ(bobHears.messages[0].messageId, delivered->messageId);
}

TEST_F(SharedImServiceTest, AProcessThatEndsLeavesTheOthersRunning) {
  auto alice = openOn(alicePhone, "alice", aliceHears);
  auto carolPhone = std::make_unique<TestProcess>();
  ImTestDelegate carolHears;
  auto carol = openOn(*carolPhone, "carol", carolHears);
  const auto roomId = service->createConversation("Room", {"alice", "carol"}, {{"type", 1}});
  auto aliceRoom = [&] {
    im::ImConversationQuery query;
    query.whereKeyEqualTo("objectId", roomId);
    Answer found;
    alice->findConversations(query, found.many());
    alicePhone.runUntilIdle();
    return found.conversations.at(0);
  }();

  // Carol's phone ends with work for her still coming; her client object outlives it.
  service->deliverMessage(roomId, "alice", "pending for carol");
  // Ending carol's process with a delivery still queued for her must not stall the service:
  // alice's send below still completes.
  carolPhone.reset();
  Answer sent;
  aliceRoom->sendMessage(im::ImMessage::messageWithContent("after carol left"), sent.boolean());
  // Dropping and restoring carol's connection after her process is gone delivers nothing to her
  // delegate.
  service->dropConnection("carol");
  service->restoreConnection("carol");
  alicePhone.runUntilIdle();
  EXPECT_TRUE(sent.succeeded);
  EXPECT_TRUE(carolHears.events.empty());

  Answer neverAnswered;
  // The completion would run on the ended process's loop, so it never runs; the room keeps both
  // messages.
  carol->close(neverAnswered.boolean());
  carol.reset();
  EXPECT_EQ(neverAnswered.calls, 0);
  EXPECT_EQ(service->conversation(roomId)->messages.size(), 2u);
}

TEST(ImServiceTest, EachProcessHasAServiceOfItsOwnUnlessGivenOne) {
  TestProcess first;
  TestProcess second;
  // Outside any enter() scope current() returns the same service on each call, and an
  // InProcessImService is made when none was set.
  auto firstService = im::ImService::current();
  EXPECT_EQ(firstService, im::ImService::current());
  EXPECT_NE(dynamic_cast<im::InProcessImService*>(firstService.get()), nullptr);
  std::shared_ptr<im::ImService> secondService;
  {
    auto in = second.enter();
    secondService = im::ImService::current();
  }
  EXPECT_NE(firstService, secondService);

  auto shared = im::InProcessImService::create();
  // setCurrent applies to the process it is called in, so the second process must be given the
  // shared service inside its own scope.
  im::ImService::setCurrent(shared);
  {
    auto in = second.enter();
    im::ImService::setCurrent(shared);
    EXPECT_EQ(im::ImService::current(), shared);
  }
  EXPECT_EQ(im::ImService::current(), shared);
}

}  // namespace

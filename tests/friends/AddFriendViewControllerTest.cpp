// Adding a friend: the search by phone number as typed, the user card it opens (as a friend or not), the
// toast for a number nobody has, a failed search, and the way on to the address book.
#include <gtest/gtest.h>

#include <string>

#include "accounts/AccountForms.h"
#include "friends/AddFriendViewController.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendScreenTest.h"
#include "friends/UploadAddressViewController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ProgressHUD.h"
#include "views/ScreenRegistry.h"

namespace {

// Each test starts with the add-friend screen pushed onto the fixture's navigation, leaving two
// controllers on the stack; that is why a pushed card or entry screen is awaited as the third.
class AddFriendViewControllerTest : public velmo_test::FriendScreenTest {
 protected:
  AddFriendViewControllerTest() {
    screen = std::make_shared<AddFriendViewController>();
    push(screen);
  }

  // The given user objects go inside the `friendInfoDtos` array of a successful reply, so an empty
  // string yields an empty array, which is the "nobody has this number" answer.
  void answerUsers(const std::string& users) {
    answer(kFindByPhone, routerSuccess(R"("friendInfoDtos":[)" + users + "]"));
  }
  void search(const std::string& phone) {
    // The field is cleared first because `ui::type` adds to whatever is already there, and the
    // loop in the first test searches repeatedly on the same screen.
    screen->accountField()->setText("");
    ASSERT_ACTS(ui::type(*screen->accountField(), phone));
    ASSERT_ACTS(ui::tapText("查找"));
    app.runUntilIdle();
  }
  std::shared_ptr<FriendInfoViewController> shownCard() {
    // Waits for the stack to reach three controllers. The cast yields null if the top is not a
    // card, and callers catch that with `ASSERT_TRUE`.
    app.runUntil([&] { return navigation->viewControllers().size() == 3; });
    return std::dynamic_pointer_cast<FriendInfoViewController>(navigation->topViewController());
  }

  std::shared_ptr<AddFriendViewController> screen;
};

TEST_F(AddFriendViewControllerTest, AFoundUserOpensTheCardAsTheReplySaysWhetherAFriend) {
  struct Case {
    const char* isFriend;
    bool friendCard;
  };
  // A quoted `"1"` and a bare `1` both count as a friend. A quoted `"0"`, `null` and any other
  // string such as `"yes"` do not.
  const Case cases[] = {{R"("1")", true}, {"1", true}, {R"("0")", false}, {"null", false}, {R"("yes")", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isFriend);
    // The reply holds two users, and the checks below show that only the first, `u-7`, opens the
    // card.
    answerUsers(R"({"id":"u-7","nickName":"王芳","remark":"芳芳","area":"深圳","isFriend":)" + std::string(c.isFriend) +
                R"(},{"id":"u-8","nickName":"second"})");
    search("13900000107");
    // The spinner is fetched right after the search, while it is still up with the searching
    // label. It must be hidden by the time the card is on top.
    auto spinner = account_forms::spinner();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->labelText(), AddFriendViewController::kSearchingText);
    auto card = shownCard();
    ASSERT_TRUE(card);
    EXPECT_FALSE(spinner->isShowing());
    EXPECT_EQ(card->friendInfo().userId, "u-7");
    EXPECT_EQ(card->friendInfo().nickName, "王芳");
    EXPECT_EQ(card->friendInfo().area, "深圳");
    EXPECT_EQ(card->isFriend(), c.friendCard);
    ASSERT_TRUE(screen->friendInfo());
    EXPECT_EQ(screen->friendInfo()->id, "u-7");
    // Popping the card returns the stack to two controllers, so the next case's `shownCard` waits
    // for a fresh push.
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
  // Only the first request is checked, since every case searched the same number. Longitude and
  // latitude only need to be present.
  const auto sent = routerCalls(kFindByPhone);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].formValue("phone"), "13900000107");
  EXPECT_TRUE(sent[0].formValue("longitude"));
  EXPECT_TRUE(sent[0].formValue("latitude"));
}

TEST_F(AddFriendViewControllerTest, ANumberNobodyHasSaysSoAndTheScreenStays) {
  answerUsers("");
  search("13912345678");
  waitForToast(AddFriendViewController::kNotFoundText);
  EXPECT_EQ(navigation->topViewController(), screen);
  EXPECT_FALSE(screen->friendInfo());
}

TEST_F(AddFriendViewControllerTest, AFailedSearchShowsTheServersMessage) {
  answer(kFindByPhone, routerFailure("查询过于频繁"));
  search("13900000107");
  waitForToast("查询过于频繁");
  EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(AddFriendViewControllerTest, TheTextGoesAsTypedByTheReturnKeyAndAnEmptyFieldSendsNothing) {
  ASSERT_ACTS(ui::tapText("查找"));
  app.runUntilIdle();
  EXPECT_TRUE(routerCalls(kFindByPhone).empty());
  auto spinner = account_forms::spinner();
  EXPECT_FALSE(spinner && spinner->isShowing());

  answerUsers("");
  // The trailing newline acts as the return key and starts the search without tapping the button.
  // The text is sent untrimmed, leading space and inner spaces included, and the field gives up
  // focus.
  ASSERT_ACTS(ui::type(*screen->accountField(), " 139 0000 0107\n"));
  waitForToast(AddFriendViewController::kNotFoundText);
  ASSERT_EQ(routerCalls(kFindByPhone).size(), 1u);
  EXPECT_EQ(routerCalls(kFindByPhone)[0].formValue("phone"), " 139 0000 0107");
  EXPECT_FALSE(screen->accountField()->isFirstResponder());
}

TEST_F(AddFriendViewControllerTest, TheAddressBookButtonLeadsToTheContactsEntry) {
  EXPECT_EQ(screen->title(), "添加好友");
  ASSERT_ACTS(ui::tapText("添加手机通讯录好友"));
  app.runUntil([&] { return navigation->viewControllers().size() == 3; });
  auto entry = std::dynamic_pointer_cast<UploadAddressViewController>(navigation->topViewController());
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->title(), "手机通讯录");
  EXPECT_EQ(entry->bindPhoneLabel()->text(), "绑定的手机号：13800000000");
  // All three screen classes this flow uses must be registered by name with the shared registry.
  for (const char* name : {"AddFriendViewController", "FriendInfoViewController", "UploadAddressViewController"}) {
    EXPECT_TRUE(ScreenRegistry::shared().knows(name)) << name;
  }
}

}  // namespace

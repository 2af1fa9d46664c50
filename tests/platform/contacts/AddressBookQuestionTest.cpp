// The address book's access question as the person meets it: the system's alert on the key window, naming the
// app by its display name, answered by a tap on 好 or 不允许 (or by a scripted answer, which takes it away); one
// question for every request waiting, and none once the answer holds or when the device's profile gives it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/contacts/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"
#include "support/UiTest.h"

namespace {

using platform::AddressBookAuthorization;
using platform::contacts::AddressBook;

constexpr auto kDelay = std::chrono::milliseconds(300);
constexpr const char* kQuestion = "“Velmo”想访问您的通讯录";

class AddressBookQuestionTest : public velmo_test::UiTest {
 protected:
  void setAccess(AddressBookAuthorization access) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& profile) {
      profile.addressBook.authorization = access;
      profile.addressBook.answerDelay = kDelay;
    });
  }
  void request() {
    AddressBook::current().requestAccess([this](bool granted) {
      std::lock_guard lock(mutex_);
      answers_.push_back(granted);
    });
  }
  std::vector<bool> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  // Lets the system's answers come, after their delay, from their thread.
  void settle() {
    app.runUntilIdle();
    app.advance(kDelay);
    app.process().waitForBackgroundWork();
    app.runUntilIdle();
  }
  // The alerts on the window: the question is one of them while it is shown.
  std::vector<ui::AlertView*> alerts() const {
    std::vector<ui::AlertView*> found;
    for (const auto& view : window->subviews()) {
      if (auto* alert = dynamic_cast<ui::AlertView*>(view.get())) found.push_back(alert);
    }
    return found;
  }

 private:
  std::mutex mutex_;
  std::vector<bool> answers_;
};

TEST_F(AddressBookQuestionTest, TheQuestionIsTheSystemsAlertAndATapOnItAnswersEveryWaitingRequest) {
  const struct {
    const char* tapped;
    bool granted;
    AddressBookAuthorization holds;
  } cases[] = {
      {AddressBook::kAllowTitle, true, AddressBookAuthorization::Authorized},
      {AddressBook::kDenyTitle, false, AddressBookAuthorization::Denied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tapped);
    setAccess(AddressBookAuthorization::NotDetermined);
    const size_t before = answers().size();
    request();
    request();
    app.runUntilIdle();
    // One question for both requests, on the window, naming the app.
    ASSERT_EQ(alerts().size(), 1u);
    ui::AlertView& question = *alerts().front();
    EXPECT_EQ(AddressBook::current().accessQuestion().get(), &question);
    EXPECT_EQ(question.title(), kQuestion);
    ASSERT_EQ(question.numberOfButtons(), 2);
    EXPECT_EQ(question.buttonTitleAtIndex(0), AddressBook::kDenyTitle);
    EXPECT_EQ(question.buttonTitleAtIndex(1), AddressBook::kAllowTitle);

    // Drawn: the panel's light ground with the question's words on it.
    const auto picture = ui::render(*window, 2);
    ASSERT_TRUE(picture);
    const auto title = ui::findByText(kQuestion);
    ASSERT_TRUE(title);
    const ui::Rect words = title->convertRect(title->bounds(), nullptr);
    EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::darkerThan(0.3)), 100);
    EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::lighterThan(0.9)), 100);
    EXPECT_TRUE(answers().size() == before) << "nothing is answered before the person taps";

    ASSERT_ACTS(ui::tapText(c.tapped));
    EXPECT_TRUE(alerts().empty());
    EXPECT_FALSE(AddressBook::current().accessQuestion());
    EXPECT_EQ(AddressBook::current().authorizationStatus(), c.holds);
    settle();
    ASSERT_EQ(answers().size(), before + 2);
    EXPECT_EQ(answers()[before], c.granted);
    EXPECT_EQ(answers()[before + 1], c.granted);

    // The answer holds: a later request asks nobody.
    request();
    app.runUntilIdle();
    EXPECT_TRUE(alerts().empty());
    settle();
    ASSERT_EQ(answers().size(), before + 3);
    EXPECT_EQ(answers().back(), c.granted);
  }
}

TEST_F(AddressBookQuestionTest, AScriptedAnswerTakesTheQuestionAwayAndAPresetAnswerAsksNobody) {
  setAccess(AddressBookAuthorization::NotDetermined);
  request();
  app.runUntilIdle();
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(AddressBook::current().answerAccessRequest(true), 1u);
  EXPECT_TRUE(alerts().empty());
  EXPECT_FALSE(AddressBook::current().accessQuestion());
  settle();
  ASSERT_EQ(answers(), std::vector<bool>{true});

  // Answered by a script before the main loop came round to asking: nothing is shown afterwards.
  setAccess(AddressBookAuthorization::NotDetermined);
  request();
  EXPECT_EQ(AddressBook::current().answerAccessRequest(false), 1u);
  app.runUntilIdle();
  EXPECT_TRUE(alerts().empty());
  settle();
  ASSERT_EQ(answers(), (std::vector<bool>{true, false}));

  for (auto preset :
       {AddressBookAuthorization::Authorized, AddressBookAuthorization::Denied, AddressBookAuthorization::Restricted}) {
    SCOPED_TRACE(static_cast<int>(preset));
    setAccess(preset);
    request();
    app.runUntilIdle();
    EXPECT_TRUE(alerts().empty());
    settle();
    EXPECT_EQ(answers().back(), preset == AddressBookAuthorization::Authorized);
  }
}

}  // namespace

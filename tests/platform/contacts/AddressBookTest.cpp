// The address book: access is answered on a background thread after the profile's delay, a request made while
// access is not determined waits for the person's answer (which then holds), and only granted access sees the
// people, with their record ids and photos within the size limit.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/contacts/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

namespace {

using platform::AddressBookAuthorization;
using platform::contacts::AddressBook;

// Collects access answers, which arrive on another thread, behind a mutex that the test thread
// also takes when it reads them.
class AddressBookTest : public velmo_test::ProcessTest {
 protected:
  // One callback result: whether access was granted, and whether the callback ran on the main
  // thread.
  struct Answer {
    bool granted = false;
    bool onMainThread = true;
  };

  // Rewrites the profile's address book with the access state, a fixed 300 ms answer delay and the
  // people. Each call replaces the people set before, and none are kept when people is omitted.
  void setBook(AddressBookAuthorization access, std::vector<platform::AddressBookPerson> people = {}) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& profile) {
      profile.addressBook.authorization = access;
      profile.addressBook.answerDelay = std::chrono::milliseconds(300);
      profile.addressBook.people = std::move(people);
    });
  }
  void request() {
    AddressBook::current().requestAccess([this](bool granted) {
      std::lock_guard lock(mutex_);
      // The lock is needed because this callback runs on a background thread while the test thread
      // reads answers().
      answers_.push_back({granted, platform::dispatch::isMainThread()});
    });
  }
  // Moves the clock on and lets the background work finish.
  void advance(std::chrono::milliseconds step) {
    app.advance(step);
    // Advancing the clock only makes a delayed answer due; waiting for background work lets its
    // callback actually run before the test looks.
    app.process().waitForBackgroundWork();
  }
  // Returns a copy taken under the lock, so callers read a stable snapshot.
  std::vector<Answer> answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  std::mutex mutex_;
  std::vector<Answer> answers_;
};

TEST_F(AddressBookTest, ADeterminedAccessIsAnsweredAfterTheDelayOnABackgroundThread) {
  for (auto access :
       {AddressBookAuthorization::Authorized, AddressBookAuthorization::Denied, AddressBookAuthorization::Restricted}) {
    SCOPED_TRACE(static_cast<int>(access));
    const size_t before = answers().size();
    setBook(access);
    request();
    // A determined access is answered by the delay alone, so no request is left waiting for a
    // person.
    EXPECT_EQ(AddressBook::current().pendingRequests(), 0u);
    // The 299 ms and then 1 ms steps bracket the 300 ms delay from setBook: the answer must be
    // absent one millisecond early and present exactly on time.
    advance(std::chrono::milliseconds(299));
    EXPECT_EQ(answers().size(), before) << "answered before the delay";
    advance(std::chrono::milliseconds(1));
    ASSERT_EQ(answers().size(), before + 1);
    EXPECT_EQ(answers().back().granted, access == AddressBookAuthorization::Authorized);
    EXPECT_FALSE(answers().back().onMainThread);
  }
}

TEST_F(AddressBookTest, AnUndeterminedRequestWaitsForThePersonAndTheAnswerHolds) {
  setBook(AddressBookAuthorization::NotDetermined);
  request();
  request();
  // Even after a minute there is no answer, because an undetermined request waits for
  // answerAccessRequest, not for the clock.
  advance(std::chrono::seconds(60));
  EXPECT_TRUE(answers().empty());
  EXPECT_EQ(AddressBook::current().pendingRequests(), 2u);

  // Returns how many waiting requests it answered, here both; the denial also becomes the held
  // status.
  EXPECT_EQ(AddressBook::current().answerAccessRequest(false), 2u);
  EXPECT_EQ(AddressBook::current().authorizationStatus(), AddressBookAuthorization::Denied);
  // Once given, the answers still arrive only after the profile's 300 ms delay.
  advance(std::chrono::milliseconds(300));
  ASSERT_EQ(answers().size(), 2u);
  EXPECT_FALSE(answers()[0].granted);
  EXPECT_FALSE(answers()[1].granted);

  // A later request meets the answer given, until the person changes it.
  request();
  advance(std::chrono::milliseconds(300));
  ASSERT_EQ(answers().size(), 3u);
  EXPECT_FALSE(answers()[2].granted);
  // With no request waiting, the call returns 0, yet it still changes the held status to granted,
  // as the next request shows.
  EXPECT_EQ(AddressBook::current().answerAccessRequest(true), 0u);
  request();
  advance(std::chrono::milliseconds(300));
  ASSERT_EQ(answers().size(), 4u);
  EXPECT_TRUE(answers()[3].granted);
}

TEST_F(AddressBookTest, OnlyGrantedAccessSeesThePeopleWithTheirIdsAndPhotos) {
  const auto photo = app.container() / "face.png";
  ASSERT_TRUE(platform::fs::writeFileAtomically(photo, "picture bytes"));
  const auto huge = app.container() / "huge.png";
  // The file is one byte over kMaxPhotoBytes, so the second person is listed without image data.
  ASSERT_TRUE(platform::fs::writeFileAtomically(huge, std::string(AddressBook::kMaxPhotoBytes + 1, 'x')));
  const std::vector<platform::AddressBookPerson> people = {
      {"曾晓", std::nullopt, std::nullopt, {"137 1234 5601", "0755-1234"}, photo.string()},
      {std::nullopt, "Tom", "Smith", {}, huge.string()},
      {std::nullopt, std::nullopt, std::nullopt, {}, (app.container() / "missing.png").string()},
  };
  // Any state but Authorized yields an empty list, even though the profile has people.
  for (auto access : {AddressBookAuthorization::NotDetermined, AddressBookAuthorization::Denied,
                      AddressBookAuthorization::Restricted}) {
    setBook(access, people);
    EXPECT_TRUE(AddressBook::current().allPeople().empty()) << static_cast<int>(access);
  }
  setBook(AddressBookAuthorization::Authorized, people);
  const auto read = AddressBook::current().allPeople();
  ASSERT_EQ(read.size(), 3u);
  // Record ids run 1, 2, 3 in the profile's order.
  EXPECT_EQ(read[0].recordID, 1);
  EXPECT_EQ(read[0].compositeName, "曾晓");
  EXPECT_EQ(read[0].phones, (std::vector<std::string>{"137 1234 5601", "0755-1234"}));
  EXPECT_EQ(read[0].imageData, "picture bytes");
  EXPECT_EQ(read[1].recordID, 2);
  EXPECT_FALSE(read[1].compositeName);
  EXPECT_EQ(read[1].firstName, "Tom");
  EXPECT_EQ(read[1].lastName, "Smith");
  EXPECT_FALSE(read[1].imageData) << "a photo over the limit is not read";
  EXPECT_EQ(read[2].recordID, 3);
  // A photo path that does not exist gives no image data, and the person is still returned.
  EXPECT_FALSE(read[2].imageData);
}

}  // namespace

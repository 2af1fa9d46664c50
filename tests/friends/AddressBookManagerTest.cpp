// Reading the address book for matching: numbers cleaned to their digits, only people whose first number is a
// mobile number kept, names composed from the parts when the book has none, refused access read as nobody, and
// the main thread left running while the system thinks about access.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "friends/AddressBookManager.h"
#include "platform/contacts/AddressBook.h"
#include "platform/device/Device.h"
#include "platform/runtime/Dispatch.h"
#include "support/TestProcess.h"

namespace {

using platform::AddressBookAuthorization;
using platform::AddressBookPerson;

class AddressBookManagerTest : public velmo_test::ProcessTest {
 protected:
  // Sets the device's address book access, its people, and a 500 ms delay before it answers;
  // `read` and the last test advance the clock by that same 500 ms.
  void setBook(AddressBookAuthorization access, std::vector<AddressBookPerson> people) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& profile) {
      profile.addressBook.authorization = access;
      profile.addressBook.answerDelay = std::chrono::milliseconds(500);
      profile.addressBook.people = std::move(people);
    });
  }
  static AddressBookPerson withPhones(std::optional<std::string> name, std::vector<std::string> phones) {
    AddressBookPerson person;
    person.compositeName = std::move(name);
    person.phones = std::move(phones);
    return person;
  }
  // Starts a reading and runs the app until it completes.
  std::shared_ptr<AddressBookContacts> read() {
    std::shared_ptr<AddressBookContacts> got;
    bool onMain = false;
    // The callback stores the list and records whether it ran on the main thread. The
    // `EXPECT_TRUE(onMain)` below requires delivery on main.
    AddressBookManager::instance().getPersonInfo([&](const std::shared_ptr<AddressBookContacts>& contacts) {
      got = contacts;
      onMain = platform::dispatch::isMainThread();
    });
    app.advance(std::chrono::milliseconds(500));
    EXPECT_TRUE(app.runUntil([&] { return got != nullptr; }));
    EXPECT_TRUE(onMain);
    return got;
  }
};

TEST_F(AddressBookManagerTest, NumbersAreCleanedToTheirDigits) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"139 0000-0101", "13900000101"},
      {"(139) 0000 0101", "13900000101"},
      {"+86 139 0000 0101", "8613900000101"},
      {"139.0000.0101 ext", "13900000101"},
      {"１３９", ""},
      {"", ""},
      {std::nullopt, ""},
  };
  for (const auto& [phone, digits] : cases) {
    // Only ASCII digits survive. Full-width `１３９` becomes empty, `+86 139 0000 0101` keeps the
    // country code as `8613900000101`, and an empty or absent number gives `""`.
    EXPECT_EQ(AddressBookManager::getPhoneNumberFomat(phone), digits) << phone.value_or("(none)");
  }
  EXPECT_TRUE(AddressBookManager::doesStringContain("曾晓-1", "晓"));
  EXPECT_TRUE(AddressBookManager::doesStringContain("a-b", "-"));
  EXPECT_FALSE(AddressBookManager::doesStringContain("曾晓", "-"));
  // An empty needle counts as not contained.
  EXPECT_FALSE(AddressBookManager::doesStringContain("abc", ""));
}

TEST_F(AddressBookManagerTest, OnlyAFirstNumberThatIsAMobileNumberKeepsThePerson) {
  struct Case {
    std::vector<std::string> phones;
    std::optional<std::string> tel;  // none: left out
  } cases[] = {
      {{"139 0000-0101", "0755-26881234"}, "13900000101"},
      {{"0755-26881234", "13900000101"}, std::nullopt},
      {{"+86 139 0000 0101"}, std::nullopt},
      {{}, std::nullopt},
      {{"154 0000 0101"}, std::nullopt},
      {{"1390000010"}, std::nullopt},
      {{"147-1234-5678"}, "14712345678"},
      {{"(170) 1234 5678"}, "17012345678"},
  };
  // Each case gets its own increasing ID, so the check below shows the contact carries its
  // person's record ID.
  int32_t id = 0;
  for (const Case& c : cases) {
    platform::contacts::Person person;
    person.recordID = ++id;
    person.compositeName = "某人";
    person.phones = c.phones;
    auto contact = AddressBookManager::contactFromPerson(person);
    SCOPED_TRACE(c.phones.empty() ? "no phone" : c.phones.front());
    ASSERT_EQ(contact != nullptr, c.tel.has_value());
    if (!contact) continue;
    EXPECT_EQ(contact->tel, *c.tel);
    EXPECT_EQ(contact->recordID, id);
    EXPECT_EQ(contact->name, "某人");
    EXPECT_EQ(contact->email, "");
  }
}

TEST_F(AddressBookManagerTest, ANameIsComposedFromItsPartsWhenTheBookHasNone) {
  struct Case {
    // A composite name wins when present. Otherwise the first and last names are joined with one
    // space, a missing part is left out without a stray space, and no parts at all give an empty
    // name.
    std::optional<std::string> composite, first, last;
    std::string name;
  } cases[] = {
      {"曾晓", "晓", "曾", "曾晓"},
      {std::nullopt, "Tom", "Smith", "Tom Smith"},
      {std::nullopt, "Tom", std::nullopt, "Tom"},
      {std::nullopt, std::nullopt, "Smith", "Smith"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    platform::contacts::Person person;
    person.compositeName = c.composite;
    person.firstName = c.first;
    person.lastName = c.last;
    // A valid mobile number is given so that a contact is always produced and only the name is
    // under test.
    person.phones = {"13900000101"};
    auto contact = AddressBookManager::contactFromPerson(person);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->name, c.name);
  }
}

TEST_F(AddressBookManagerTest, AReadingKeepsTheMobileContactsInBookOrder) {
  // Of four people, `前台` (landline first) and `快递柜` (no number) are dropped. The expected record
  // IDs 1 and 3 match the kept people's places in the book.
  setBook(AddressBookAuthorization::Authorized,
          {withPhones("李雷", {"139 0000 0101"}), withPhones("前台", {"0755-2688 1234", "13712345607"}),
           withPhones("曾晓", {"137-1234-5601"}), withPhones("快递柜", {})});
  auto contacts = read();
  ASSERT_TRUE(contacts);
  EXPECT_EQ(contacts, AddressBookManager::instance().dataArray()) << "the reading's list is the shared one";
  ASSERT_EQ(contacts->size(), 2u);
  EXPECT_EQ((*contacts)[0]->name, "李雷");
  EXPECT_EQ((*contacts)[0]->recordID, 1);
  EXPECT_EQ((*contacts)[1]->name, "曾晓");
  EXPECT_EQ((*contacts)[1]->tel, "13712345601");
  EXPECT_EQ((*contacts)[1]->recordID, 3);
}

TEST_F(AddressBookManagerTest, RefusedAccessReadsAsNobody) {
  // Refused access still calls back with a non-null list, just an empty one.
  setBook(AddressBookAuthorization::Denied, {withPhones("李雷", {"13900000101"})});
  auto contacts = read();
  ASSERT_TRUE(contacts);
  EXPECT_TRUE(contacts->empty());
}

TEST_F(AddressBookManagerTest, TheMainThreadRunsOnWhileAccessIsAsked) {
  setBook(AddressBookAuthorization::NotDetermined, {withPhones("李雷", {"13900000101"})});
  // The starting list is captured so the test can show that `getPersonInfo` swaps in a new, empty
  // shared list at once, before access is settled.
  auto before = AddressBookManager::instance().dataArray();
  bool done = false;
  AddressBookManager::instance().getPersonInfo([&](const std::shared_ptr<AddressBookContacts>&) { done = true; });
  EXPECT_NE(AddressBookManager::instance().dataArray(), before) << "a reading starts with a new list";
  EXPECT_TRUE(AddressBookManager::instance().dataArray()->empty());

  bool timerFired = false;
  platform::dispatch::main().asyncAfter(std::chrono::seconds(1), [&] { timerFired = true; });
  // Five seconds pass with access undecided; the one-second main-queue timer must fire, while the
  // reading's callback must not yet run.
  app.advance(std::chrono::seconds(5));
  // Background work is drained first, so `done` still being false means the reading is really
  // waiting on the access answer.
  app.process().waitForBackgroundWork();
  app.runUntilIdle();
  EXPECT_TRUE(timerFired) << "the main loop kept running";
  EXPECT_FALSE(done);

  platform::contacts::AddressBook::current().answerAccessRequest(true);
  // After access is granted, the book's 500 ms answer delay has to elapse before the callback can
  // run.
  app.advance(std::chrono::milliseconds(500));
  ASSERT_TRUE(app.runUntil([&] { return done; }));
  ASSERT_EQ(AddressBookManager::instance().dataArray()->size(), 1u);
  EXPECT_EQ(AddressBookManager::instance().dataArray()->front()->tel, "13900000101");
}

}  // namespace

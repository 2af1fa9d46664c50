// Reads the device's address book for phone-contact matching: asks for access and, once the system has
// answered, keeps every person whose first phone number is a mainland mobile number. The answer comes on
// another thread; the reading and its completion happen on the main thread, which never waits for the answer.
// One per Process. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "friends/AddressBookModel.h"

namespace platform {
class Process;
}
namespace platform::contacts {
struct Person;
}

class AddressBookManager {
 public:
  // Runs on the main thread with the reading's list, which is `dataArray()` unless a later reading began.
  using Completion = std::function<void(const std::shared_ptr<AddressBookContacts>& contacts)>;

  static AddressBookManager& instance();

  // Starts a reading: `dataArray()` becomes a new empty list at once and is filled when access is answered
  // (refused access leaves it empty); then `completion` runs.
  void getPersonInfo(Completion completion);
  // The contacts of the last reading, in address-book order: the list itself, which its readers share.
  const std::shared_ptr<AddressBookContacts>& dataArray() const { return dataArray_; }

  // The text with every character but the ASCII digits removed; empty for none.
  static std::string getPhoneNumberFomat(const std::optional<std::string>& phone);
  // Whether one of the text's characters is `character` (one UTF-8 character).
  static bool doesStringContain(std::string_view text, std::string_view character);
  // The contact of one person, or none when the person's first number is not a mobile number.
  static std::shared_ptr<AddressBookModel> contactFromPerson(const platform::contacts::Person& person);

 private:
  friend class platform::Process;
  AddressBookManager() = default;
  void fill(AddressBookContacts& contacts) const;

  std::shared_ptr<AddressBookContacts> dataArray_ = std::make_shared<AddressBookContacts>();
};

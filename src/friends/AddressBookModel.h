// One contact of the address book that phone-contact matching works with: a person whose first phone number is
// a mobile number. Shared between the reader's list and the matching screen, which files it by `sortOrder`.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"

class AddressBookModel {
 public:
  // What matching found the number to be.
  static constexpr long kSortRegistered = 1;  // a registered user who is not a friend yet
  static constexpr long kSortUnregistered = 2;
  static constexpr long kSortFriend = 3;

  long sectionNumber = 0;
  int32_t recordID = 0;
  std::string name;
  std::string email;
  std::string tel;  // the first phone number, digits only
  std::string type;
  ui::ImagePtr photoImage;  // null without a photo
  long sortOrder = 0;
};

using AddressBookContacts = std::vector<std::shared_ptr<AddressBookModel>>;

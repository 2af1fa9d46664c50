/*
 * Sets up the friend side in three steps: the account library it builds on, then the friend reply
 * models, then one factory per friend screen in the shared screen registry, keyed by the
 * controller's class name, so a screen can be made by name. Each factory builds a new controller
 * with std::make_shared on every call.
 */
#include "friends/FriendLibrary.h"

#include <memory>

#include "accounts/AccountLibrary.h"
#include "friends/AddFriendViewController.h"
#include "friends/AddressListViewController.h"
#include "friends/FriendInfoViewController.h"
#include "friends/FriendListViewController.h"
#include "friends/FriendReplyModels.h"
#include "friends/NewFriendMsgViewController.h"
#include "friends/PhoneContactsViewController.h"
#include "friends/UploadAddressViewController.h"
#include "views/ScreenRegistry.h"

void setUpFriendLibrary() {
  setUpAccountLibrary();
  // The friend models are added only once, however often this function runs, because
  // registerFriendReplyModels guards its own additions with a once flag.
  registerFriendReplyModels();
  auto& screens = ScreenRegistry::shared();
  screens.add("FriendListViewController", [] { return std::make_shared<FriendListViewController>(); });
  screens.add("AddFriendViewController", [] { return std::make_shared<AddFriendViewController>(); });
  screens.add("FriendInfoViewController", [] { return std::make_shared<FriendInfoViewController>(); });
  screens.add("NewFriendMsgViewController", [] { return std::make_shared<NewFriendMsgViewController>(); });
  screens.add("UploadAddressViewController", [] { return std::make_shared<UploadAddressViewController>(); });
  screens.add("PhoneContactsViewController", [] { return std::make_shared<PhoneContactsViewController>(); });
  // No screen opens the plain address-book list; by name it can still be seen.
  screens.add("AddressListViewController", [] { return std::make_shared<AddressListViewController>(); });
}

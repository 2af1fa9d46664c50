/*
 * Shows the address-book list screen: a table of every person the book returns, with name and
 * first phone number. Loading the view asks for contacts access. The system answers on its own
 * thread, and the answer is moved to the main thread before the screen is touched. A grant reads
 * all people into `addressList_` and reloads the table. A refusal pops the screen, but only if it
 * is still on top. The table's data source, delegate and row heights all read `addressList_`.
 */
#include "friends/AddressListViewController.h"

#include "friends/AddressCell.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/NavigationController.h"

void AddressListViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  // The table keeps the screen as its data source and delegate through this shared pointer.
  auto me = std::static_pointer_cast<AddressListViewController>(shared_from_this());
  const ui::Rect bounds = view()->bounds();
  // 64 points are left for the navigation bar and the status bar.
  listTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, bounds.width(), bounds.height() - 64));
  listTableView_->setAccessibilityIdentifier("addressList.table");
  listTableView_->setDataSource(me);
  listTableView_->setDelegate(me);
  listTableView_->registerClass(AddressCell::kIdentifier, [] { return std::make_shared<AddressCell>(); });
  view()->addSubview(listTableView_);

  // A weak pointer, so a pending answer does not keep a closed screen alive; if the screen is
  // gone, the answer is dropped.
  std::weak_ptr<AddressListViewController> weak = me;
  platform::contacts::AddressBook::current().requestAccess([weak](bool granted) {
    // The answer comes on the system's thread; the screen is the main thread's.
    platform::dispatch::onMainThread([weak, granted] {
      if (auto screen = weak.lock()) screen->accessAnswered(granted);
    });
  });
}

void AddressListViewController::accessAnswered(bool granted) {
  if (!granted) {
    // Pops only while this screen is the top one, so a refusal that arrives after the user left
    // does not pop some other screen.
    if (auto navigation = navigationController(); navigation && navigation->topViewController().get() == this) {
      navigation->popViewControllerAnimated(true);
    }
    return;
  }
  platform::consoleLog("取得授权");
  // Each granted answer replaces the whole list with a fresh read of the book.
  addressList_ = platform::contacts::AddressBook::current().allPeople();
  listTableView_->reloadData();
}

long AddressListViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(addressList_.size());
}

double AddressListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return AddressCell::kHeight;
}

std::shared_ptr<ui::TableViewCell> AddressListViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                    const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<AddressCell>(
      tableView.dequeueReusableCellWithIdentifier(AddressCell::kIdentifier, indexPath));
  const auto row = static_cast<size_t>(indexPath.row);
  // A cell of another class, or a row outside the list, is returned as dequeued, without being
  // filled.
  if (!cell || indexPath.row < 0 || row >= addressList_.size()) return cell;
  // A reused row shows nothing of the person it showed before.
  const auto& person = addressList_[row];
  cell->nameLabel()->setText(person.compositeName.value_or(""));
  // A person with no phone numbers shows an empty phone line.
  cell->phoneLabel()->setText(person.phones.empty() ? std::string() : person.phones.front());
  return cell;
}

/*
 * Lists provinces read from a bundled property list, each as a tappable section header whose
 * cities appear as rows while it is open. loadProvinces fills proviceArray_ once in viewDidLoad,
 * and selectArray_ records which sections are open. doButton toggles a section's entry there and
 * reloads the table so headers and row counts follow. A chosen city, or a province without cities,
 * goes through choose, which tells the weakly held delegate and pops the screen.
 */
#include "accounts/RegisterSelectCityController.h"

#include <algorithm>

#include "platform/bundle/Bundle.h"
#include "platform/plist/PlistValue.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

namespace {

constexpr double kRowHeight = 44;
constexpr double kHeaderHeight = 44;
constexpr const char* kCellIdentifier = "CityCell";

}  // namespace

// Entries that are not dictionaries or lack a "state" string are skipped. A province whose
// "cities" is missing or not a list is kept with no cities, so tapping its header chooses it
// directly.
std::vector<RegisterSelectCityController::Province> RegisterSelectCityController::loadProvinces() {
  std::vector<Province> provinces;
  const auto list = platform::Bundle::main().propertyListResource("RegisterCity", "plist");
  if (!list || !list->isArray()) return provinces;
  for (const auto& entry : list->items()) {
    // The cap counts kept provinces only, so skipped entries do not use it up. Likewise, city
    // entries without a "city" string do not count toward the 128.
    if (provinces.size() == kMaxProvinces) break;
    if (!entry.isDictionary()) continue;
    auto state = entry.stringForKey("state");
    if (!state) continue;
    Province province{*state, {}};
    if (const auto* cities = entry.find("cities"); cities && cities->isArray()) {
      for (const auto& city : cities->items()) {
        if (province.cities.size() == kMaxCitiesPerProvince) break;
        if (auto name = city.isDictionary() ? city.stringForKey("city") : std::nullopt)
          province.cities.push_back(*name);
      }
    }
    provinces.push_back(std::move(province));
  }
  return provinces;
}

void RegisterSelectCityController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("选择城市");
  proviceArray_ = loadProvinces();
  // Each load of the view starts with all sections closed.
  selectArray_.clear();
  const ui::Rect screen = ui::Screen::mainBounds();
  mainTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.size.width, screen.size.height - 64),
                                                   ui::TableViewStyle::Plain);
  mainTableView_->setRowHeight(kRowHeight);
  auto self = std::dynamic_pointer_cast<RegisterSelectCityController>(shared_from_this());
  mainTableView_->setDataSource(self);
  mainTableView_->setDelegate(self);
  view()->addSubview(mainTableView_);
}

void RegisterSelectCityController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool RegisterSelectCityController::isOpen(long section) const {
  // Open sections are stored as the decimal text of their index: section 3 is open when "3" is in
  // selectArray_.
  return std::find(selectArray_.begin(), selectArray_.end(), std::to_string(section)) != selectArray_.end();
}

void RegisterSelectCityController::doButton(long section) {
  if (section < 0 || static_cast<size_t>(section) >= proviceArray_.size()) return;
  const Province& province = proviceArray_[static_cast<size_t>(section)];
  if (province.cities.empty()) {
    choose(province.state);
    return;
  }
  const std::string key = std::to_string(section);
  auto found = std::find(selectArray_.begin(), selectArray_.end(), key);
  if (found == selectArray_.end()) {
    selectArray_.push_back(key);
  } else {
    selectArray_.erase(found);
  }
  // Reloading redraws the headers too, so the arrow flips and the section's rows appear or vanish.
  mainTableView_->reloadData();
}

void RegisterSelectCityController::choose(const std::string& text) {
  // The delegate is told before the pop. If it is already gone, nobody is told, but the screen
  // still closes.
  if (auto d = delegate()) d->registerCity(text);
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

long RegisterSelectCityController::numberOfSectionsInTableView(ui::TableView&) {
  return static_cast<long>(proviceArray_.size());
}

long RegisterSelectCityController::numberOfRowsInSection(ui::TableView&, long section) {
  // A closed section has no rows, so only its header shows.
  if (section < 0 || static_cast<size_t>(section) >= proviceArray_.size() || !isOpen(section)) return 0;
  return static_cast<long>(proviceArray_[static_cast<size_t>(section)].cities.size());
}

std::shared_ptr<ui::TableViewCell> RegisterSelectCityController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                       const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  // Styling is set on every call because a dequeued cell may come from any row. Zero insets and
  // margins let the separator span the full width.
  cell->setBackgroundColor(ui::Color::rgb255(248, 248, 248));
  cell->setSeparatorInset({0, 0, 0, 0});
  cell->setLayoutMargins({0, 0, 0, 0});
  const auto& cities = proviceArray_[static_cast<size_t>(indexPath.section)].cities;
  cell->textLabel()->setText(cities[static_cast<size_t>(indexPath.row)]);
  return cell;
}

double RegisterSelectCityController::heightForHeaderInSection(ui::TableView&, long) { return kHeaderHeight; }

double RegisterSelectCityController::heightForFooterInSection(ui::TableView&, long) { return 0; }

std::shared_ptr<ui::View> RegisterSelectCityController::viewForHeaderInSection(ui::TableView& tableView, long section) {
  // A fresh header is built on each call, so its arrow shows the open state as of the last reload.
  const double width = tableView.frame().size.width;
  const Province& province = proviceArray_[static_cast<size_t>(section)];
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(ui::Color::whiteColor());
  auto name = std::make_shared<ui::Label>(ui::Rect(10, 10, 120, 34));
  name->setText(province.state);
  header->addSubview(name);
  auto arrow = std::make_shared<ui::ImageView>(ui::Rect(width - 30, 17, 18, 11));
  arrow->setImage(ui::Image::named(isOpen(section) ? "icon_arrow_up" : "icon_arrow_down"));
  arrow->setHidden(province.cities.empty());
  header->addSubview(arrow);
  // A 1-point line at y 43, the bottom edge of the 44-high header.
  auto line = std::make_shared<ui::ImageView>(ui::Rect(0, kHeaderHeight - 1, width, 1));
  line->setImage(ui::Image::named("cell_line"));
  header->addSubview(line);
  auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, width, kHeaderHeight));
  // The section travels in the button's tag, and the closure reads it back from the sender. The
  // controller is captured weakly, so a header kept by the table does not keep the screen alive.
  button->setTag(section);
  button->setAccessibilityIdentifier("city.section." + std::to_string(section));
  std::weak_ptr<RegisterSelectCityController> weak =
      std::dynamic_pointer_cast<RegisterSelectCityController>(shared_from_this());
  button->addTarget(ui::ControlEvents::TouchUpInside, [weak](ui::Control& sender) {
    if (auto screen = weak.lock()) screen->doButton(sender.tag());
  });
  header->addSubview(button);
  return header;
}

void RegisterSelectCityController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const Province& province = proviceArray_[static_cast<size_t>(indexPath.section)];
  // Joined with one space, so province "A" with city "B" sends "A B". The pop in choose runs
  // before the row is deselected.
  choose(province.state + " " + province.cities[static_cast<size_t>(indexPath.row)]);
  tableView.deselectRowAtIndexPath(indexPath, true);
}

/*
 * Builds the points screen as a table: section 0 is a single points row whose footer holds the
 * guide button, and a second section of commodities appears only once the commodity list has
 * loaded. viewDidLoad makes the table with the controller as its data source and delegate. Each
 * viewWillAppear reloads the table, refreshes the placeholder and asks the server for the points
 * total, whose reply writes it to the session store and reloads again. The placeholder's
 * highlighted word drives retryFetchingData: the login word pushes the login screen, and a retry
 * word asks for the commodity list again. The guide screen lays out one paging picture per
 * dictionary in a bundled property list.
 */
#include "merchants/IntegralViewController.h"

#include <algorithm>

#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "platform/bundle/Bundle.h"
#include "platform/json/Json.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"

namespace {

// Reuse identifier for the plain points-row cell. It differs from IntegralCell::kIdentifier, so
// neither kind of row is ever dequeued in place of the other.
constexpr const char* kCellIdentifier = "cellIdentifier";
// Section 0 always holds the one points row; every other section index is treated as the commodity
// section.
constexpr long kPointsSection = 0;

}  // namespace

// shared_from_this only works once the object is owned by a shared_ptr, as make_shared provides.
// The cast back to the concrete type lets the same pointer serve as data source, delegate, cell
// delegate and button target.
std::shared_ptr<IntegralViewController> IntegralViewController::self() {
  return std::static_pointer_cast<IntegralViewController>(shared_from_this());
}

void IntegralViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // The table starts under the navigation bar whether the screen is a tab's root or pushed.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  setTitle(platform::Bundle::main().localizedString(kTitle));
  auto me = self();
  // The table takes the view's bounds at load time; viewWillAppear sets the frame again because
  // the bounds can change before the screen shows.
  integralTableView_ = std::make_shared<ui::TableView>(view()->bounds());
  integralTableView_->setAccessibilityIdentifier("points.table");
  integralTableView_->setDataSource(me);
  integralTableView_->setDelegate(me);
  view()->addSubview(integralTableView_);
}

void IntegralViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The frame is reset on every appearance so the table follows the final layout of the view.
  integralTableView_->setFrame(view()->bounds());
  integralTableView_->reloadData();
  // showPlaceholder reads the login state again, so logging in or out elsewhere changes the
  // placeholder text on return.
  showPlaceholder();
  loadPointsTotal();
}

void IntegralViewController::loadPointsTotal() {
  // A logged-out user gets no request; the points row then shows the login text instead of a
  // total.
  if (!AppDataService::instance().isLogin()) return;
  // The reply holds only a weak pointer, so a screen closed before the reply arrives is not kept
  // alive and is skipped.
  std::weak_ptr<IntegralViewController> weak = self();
  // One record from the first page is enough, because the newest record of the history carries the
  // running total.
  const platform::Json parameters = {{"pageIndex", 1}, {"pagesize", "1"}};
  InterfaceManager::userIntegrallistWith(
      parameters, [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        // Login is checked again because the user can log out while the request is in flight;
        // without this check, the old account's total would be stored.
        if (!screen || !AppDataService::instance().isLogin()) return;
        auto list = reply.as<IntegralListModel>();
        // An account without records has no total to show, and a failed request leaves the one the store holds.
        if (!success || !list || list->list.empty()) return;
        // The stored total is what cellForRowAtIndexPath reads back through totalIntegral().
        AppDataService::instance().setTotalIntegral(list->list.front().TotalValue);
        screen->integralTableView_->reloadData();
      });
}

// Scrolling and the placeholder's visibility both follow whether any commodities are held: none
// means no scrolling and a visible placeholder.
void IntegralViewController::showPlaceholder() {
  const bool commodities = !integralArray_.empty();
  integralTableView_->setScrollEnabled(commodities);
  // The prompt is created once and centred horizontally. For example, a width of 320 gives x =
  // (320 − 200) / 2 = 60, with y fixed at 142.
  if (!promptView_) {
    const double width = view()->bounds().width();
    promptView_ = std::make_shared<CustomPromptView>(ui::Rect((width - 200) / 2, 142, 200, 132));
    promptView_->setDelegate(self());
    promptView_->setAccessibilityIdentifier("points.placeholder");
    view()->addSubview(promptView_);
  }
  // The prompt is brought to the front on every call so that it stays above table content added
  // since it was created.
  view()->bringSubviewToFront(*promptView_);
  promptView_->imageView()->setImage(ui::Image::named("cloud"));
  // The second argument is the highlighted word that retryFetchingData matches on. A logged-in
  // user gets an empty one, so tapping the prompt does nothing.
  if (AppDataService::instance().isLogin()) {
    promptView_->setFullText("暂无兑换商品", "");
  } else {
    promptView_->setFullText("您尚未登录，请先登录", "登录");
  }
  // "Nothing to redeem" over the rows of a loaded list would contradict them.
  promptView_->setHidden(commodities);
}

void IntegralViewController::retryFetchingData() {
  if (!promptView_) return;
  // The word comes from the last setFullText call, either here or in the failure branch of
  // loadCommodityList.
  const std::string& word = promptView_->highlightedText();
  if (word == "登录") {
    push("LoginViewController");
  } else if (word == "重试" || word == "刷新") {
    loadCommodityList();
  }
}

void IntegralViewController::loadCommodityList() {
  // A null table means viewDidLoad has not run yet. isLoaded_ is set only on success, so after a
  // load succeeds the list is never requested again, while a failure leaves the way open for a
  // retry.
  if (!integralTableView_ || !AppDataService::instance().isLogin() || isLoaded_) return;
  // The matching stopLoading runs first in the reply, whatever the outcome, as long as the screen
  // still exists.
  startLoading();
  std::weak_ptr<IntegralViewController> weak = self();
  InterfaceManager::userIntegralcommoditylistCompletion(
      [weak](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        auto screen = weak.lock();
        if (!screen) return;
        screen->stopLoading();
        auto list = reply.as<ScorecommodityModel>();
        if (success && list) {
          screen->isLoaded_ = true;
          const auto& items = list->scorecommoditylist;
          // The list is cut to kMaxCommodities; for example, 250 items from the server keep the
          // first 200.
          screen->integralArray_.assign(
              items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), kMaxCommodities)));
          screen->integralTableView_->reloadData();
          // With a non-empty list, showPlaceholder hides the prompt and turns scrolling on. An
          // empty list leaves the "nothing to redeem" prompt in place.
          screen->showPlaceholder();
          return;
        }
        CustomToastView::toast(kListFailedText);
        // showPlaceholder runs first because it creates promptView_ if needed, and the next line
        // dereferences it.
        screen->showPlaceholder();
        auto& prompt = *screen->promptView_;
        // The prompt is forced visible because showPlaceholder hides it whenever commodities from
        // an earlier load are still held.
        prompt.setHidden(false);
        // The picture and text depend on the network status, but both branches set the retry word,
        // which retryFetchingData maps back to loadCommodityList.
        if (NetworkStatus::current() != NetworkStatus::kNone) {
          prompt.imageView()->setImage(ui::Image::named("cloud"));
          prompt.setFullText("加载异常，请重试", "重试");
        } else {
          prompt.imageView()->setImage(ui::Image::named("no_network"));
          prompt.setFullText("无网络，请重试", "重试");
        }
      });
}

// The cell is ignored: every commodity's button gives the same result.
void IntegralViewController::currentIntegral(IntegralCell&) {
  if (!AppDataService::instance().isLogin()) {
    push("LoginViewController");
    return;
  }
  auto window = ui::Application::shared().appWindow();
  // The pop view is made once, sized to the app window, or to the screen bounds when there is no
  // window, and is reused on later taps.
  if (!customPopView_) {
    customPopView_ =
        std::make_shared<CustomPopView>(window ? window->bounds() : ui::Screen::mainBounds(), 1, "", kNotEnoughText);
    customPopView_->setSuperViewController(self());
  }
  // The notice is placed on the window rather than on this view, so it covers the navigation bar
  // as well.
  if (window) window->addSubview(customPopView_);
  customPopView_->presentTipView(true);
}

void IntegralViewController::push(const char* className) {
  // The registry builds the screen from its class name. If the name is unknown or there is no
  // navigation controller, nothing is pushed.
  auto screen = ScreenRegistry::shared().make(className);
  auto navigation = navigationController();
  if (screen && navigation) navigation->pushViewController(screen, true);
}

void IntegralViewController::openGuide() {
  auto navigation = navigationController();
  // The button in the points footer targets this method.
  if (navigation) navigation->pushViewController(std::make_shared<IntegralDescriptionViewController>(), true);
}

std::pair<std::string, size_t> IntegralViewController::pointsText(bool loggedIn, const std::string& total) {
  if (!loggedIn) return {"登录账户", std::string::npos};
  // The total is appended last, so rfind always finds it as the suffix at text.size() −
  // total.size(). For example, the total "120" starts 3 bytes before the end.
  std::string text = "当前墨币：" + total;
  // An empty total gives npos, so no range is coloured.
  return {text, total.empty() ? std::string::npos : text.rfind(total)};
}

// One section until commodities load, then two.
long IntegralViewController::numberOfSectionsInTableView(ui::TableView&) { return integralArray_.empty() ? 1 : 2; }

long IntegralViewController::numberOfRowsInSection(ui::TableView&, long section) {
  // Section 0 always has one row; the other section has one row per commodity.
  return section == kPointsSection ? 1 : static_cast<long>(integralArray_.size());
}

std::shared_ptr<ui::TableViewCell> IntegralViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  if (indexPath.section != kPointsSection) {
    auto row =
        std::dynamic_pointer_cast<IntegralCell>(tableView.dequeueReusableCellWithIdentifier(IntegralCell::kIdentifier));
    if (!row) row = std::make_shared<IntegralCell>();
    // A row index outside the array leaves a reused cell showing its previous commodity rather
    // than reading past the vector.
    if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < integralArray_.size()) {
      row->setCommodity(integralArray_[static_cast<size_t>(indexPath.row)]);
    }
    // The delegate is set on every call because dequeued cells may come from anywhere.
    row->setDelegate(self());
    return row;
  }
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  // A new arrow is made on each call, replacing whatever accessory a reused cell carried.
  auto arrow = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 27, 27));
  arrow->setImage(ui::Image::named("icon_list_back"));
  cell->setAccessoryView(arrow);
  auto& label = *cell->textLabel();
  label.setFont(ui::Font::systemFont(16));
  const bool loggedIn = AppDataService::instance().isLogin();
  // A missing total becomes the empty string, so pointsText returns npos and the label shows only
  // the prefix, in black.
  const auto [text, at] = pointsText(loggedIn, AppDataService::instance().totalIntegral().value_or(""));
  if (!loggedIn) {
    label.setText(text);
    // A logged-out user sees plain green text with no attributed range.
    label.setTextColor(ui::Color::rgb255(112, 192, 113));
    return cell;
  }
  label.setTextColor(ui::Color::rgb255(0, 0, 0));
  platform::AttributedString shown(text);
  if (at != std::string::npos) {
    platform::AttributedString::Attributes figure;
    figure.foregroundColor = platform::AttributedString::Color::rgb(239, 150, 73);
    figure.font = platform::AttributedString::Font::systemFont(16);
    // The range runs from the start of the total to the end of the text, in the same byte units
    // pointsText returned.
    shown.addAttributes(figure, at, text.size() - at);
  }
  label.setAttributedText(shown);
  return cell;
}

double IntegralViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  return indexPath.section == kPointsSection ? kRowHeight : IntegralCell::kRowHeight;
}
// Every section gets a 12-point header.
double IntegralViewController::heightForHeaderInSection(ui::TableView&, long) { return 12; }
double IntegralViewController::heightForFooterInSection(ui::TableView&, long section) {
  // The 40-point footer under the points section holds the guide button; the commodity section
  // gets a 1-point line.
  return section == kPointsSection ? 40 : 1;
}

std::shared_ptr<ui::View> IntegralViewController::viewForFooterInSection(ui::TableView& tableView, long section) {
  if (section != kPointsSection) return std::make_shared<ui::View>(ui::Rect(0, 0, tableView.frame().width(), 1));
  auto footer = std::make_shared<ui::View>(ui::Rect(0, 0, tableView.frame().width(), 40));
  footer->setBackgroundColor(ui::Color::rgba(0, 0, 0, 0));
  // The button is built once and added to each new footer the table asks for, so there is only
  // ever one guide button.
  if (!guideButton_) {
    guideButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 108, 40));
    guideButton_->setTitle("如何赚取墨币", ui::ControlState::Normal);
    guideButton_->setTitleColor(ui::Color::rgb255(239, 150, 73), ui::ControlState::Normal);
    guideButton_->titleLabel()->setFont(ui::Font::systemFont(13));
    guideButton_->setAccessibilityIdentifier("points.guide");
    guideButton_->addTarget(self(), &IntegralViewController::openGuide, ui::ControlEvents::TouchUpInside);
  }
  footer->addSubview(guideButton_);
  return footer;
}

void IntegralViewController::willDisplayCell(ui::TableView& tableView, ui::TableViewCell& cell, const ui::IndexPath&) {
  // Zeroing the insets on both the table and the cell lets separators run the full width.
  tableView.setSeparatorInset(ui::EdgeInsets{});
  tableView.setLayoutMargins(ui::EdgeInsets{});
  cell.setSeparatorInset(ui::EdgeInsets{});
  cell.setLayoutMargins(ui::EdgeInsets{});
}

void IntegralViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // A commodity is redeemed by its button alone.
  if (indexPath.section != kPointsSection) return;
  // Deselecting prevents the row from staying highlighted after returning from the pushed screen.
  tableView.deselectRowAtIndexPath(indexPath, true);
  push(AppDataService::instance().isLogin() ? "IntegralDetailViewController" : "LoginViewController");
}

// Worked example: "#EF9649" gives (239, 150, 73). "#12345" fails the length check, and "#12G456"
// returns none when it reaches the G. An empty text gives green.
std::optional<ui::Color> IntegralDescriptionViewController::pageColor(const std::string& text) {
  if (text.empty()) return ui::Color::rgb255(0, 255, 0);
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    // j covers characters 1–2, 3–4 and 5–6 for red, green and blue (i = 0, 1, 2).
    for (int j = 1 + 2 * i; j < 3 + 2 * i; ++j) {
      const char c = text[static_cast<size_t>(j)];
      int digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      // Two digits give first × 16 + second, always within 0–255.
      value = value * 16 + digit;
    }
    parts[i] = value;
  }
  return ui::Color::rgb255(parts[0], parts[1], parts[2]);
}

void IntegralDescriptionViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  const ui::Rect screen = ui::Screen::mainBounds();
  // The 64 points subtracted make room for the navigation bar.
  descriptionScrollerView_ = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  descriptionScrollerView_->setPagingEnabled(true);
  descriptionScrollerView_->setAccessibilityIdentifier("points.guidePages");
  view()->addSubview(descriptionScrollerView_);
  // A missing property list, or one that is not an array, gives no pages and a content width of 0.
  if (auto list = platform::Bundle::main().propertyListResource("IntegralDescriptionList"); list && list->isArray()) {
    for (const auto& page : list->items()) {
      // Entries that are not dictionaries are skipped and do not count towards kMaxPages.
      if (descriptionArray_.size() == kMaxPages) break;
      if (page.isDictionary()) descriptionArray_.push_back(page);
    }
  }
  const double width = screen.width();
  // For example, 3 pages on a 320-point screen give a content width of 960.
  descriptionScrollerView_->setContentSize(
      {width * static_cast<double>(descriptionArray_.size()), screen.height() - 64});
  // A 640 × 1136 pixel screen takes the taller pictures.
  const bool tall =
      screen.width() * ui::Screen::mainScale() == 640 && screen.height() * ui::Screen::mainScale() == 1136;
  const ui::Size pageSize = descriptionScrollerView_->bounds().size;
  for (size_t i = 0; i < descriptionArray_.size(); ++i) {
    const auto& entry = descriptionArray_[i];
    // A missing key or a non-string value gives an empty string; for "color", pageColor then turns
    // that into green.
    auto text = [&entry](const char* key) {
      const auto* value = entry.find(key);
      return value && value->asString() ? *value->asString() : std::string();
    };
    auto page =
        std::make_shared<ui::View>(ui::Rect(width * static_cast<double>(i), 0, pageSize.width, pageSize.height));
    // A colour text that does not parse leaves the page with no background colour set.
    if (auto colour = pageColor(text("color"))) page->setBackgroundColor(*colour);
    auto picture = std::make_shared<ui::ImageView>(ui::Rect(0, 0, width, tall ? 504 : 416));
    // Tall screens use the "image5" entry at a height of 504; all other screens use "image4" at
    // 416.
    picture->setImage(ui::Image::named(text(tall ? "image5" : "image4")));
    page->addSubview(picture);
    descriptionScrollerView_->addSubview(page);
  }
}

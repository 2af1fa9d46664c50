// The in-app web container: pages opened by address, their links followed and their text read.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "merchants/StroesListController.h"
#include "platform/net/WebAddress.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"
#include "platform/text/TerminalText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
#include "views/DBWebViewController.h"

namespace velmo_app {

// Needs a screen with a navigation stack and a non-empty target. A target beginning with "/" is a
// path of the merchant site, and anything else must be a full web address. The new page is pushed,
// its loading waited out, and then the screen and the page's links are printed.
void Program::openWebPage(const std::string& target) {
  auto stack = currentStack();
  if (!stack || target.empty()) {
    fail() << "cannot: no page or no screen to open it on\n";
    return;
  }
  // Anything else would open a page that fails without a word: a path without its "/" ("Store/Detail2") is no
  // address the HTTP layer reaches.
  if (!target.starts_with("/") && !platform::net::webAddressOf(target)) {
    fail() << "cannot: web takes an http:// or https:// address, or a path of the merchant site beginning with / "
              "(web /Store/Detail2?bid=1001), not \""
           << echo(target) << "\"\n";
    return;
  }
  auto web = std::make_shared<DBWebViewController>();
  // The path is appended to the MERCHANT_SITE_URL setting exactly as it stands, with no slash
  // added or removed, so "/Store/Detail2?bid=1001" becomes that setting's text followed by
  // "/Store/Detail2?bid=1001".
  web->setBaseUrlString(target.starts_with("/") ? platform::Settings::shared().value("MERCHANT_SITE_URL") + target
                                                : target);
  // The page is pushed before it is settled, so that it is the top controller that topWebPage
  // finds when printLinks runs.
  stack->pushViewController(web, false);
  // Real-time wait for the network, then one step of the program's own clock before printing.
  settleWebPage(*web->contentWebView());
  wait(1.0);
  printScreen();
  printLinks();
}

// The brand must be a single word: any blank is refused. Its data is loaded into the store list
// before the list is pushed, and the list is then settled and printed the same way as openWebPage
// does it.
void Program::openStoreList(const std::string& brandId) {
  auto stack = currentStack();
  if (!stack || brandId.empty() || brandId.find(' ') != std::string::npos) {
    fail() << "cannot: say stores BRAND, on a screen with a navigation stack\n";
    return;
  }
  auto screen = std::make_shared<StroesListController>();
  screen->loadWebViewData(brandId);
  stack->pushViewController(screen, false);
  settleWebPage(*screen->mainWebView());
  wait(1.0);
  printScreen();
  printLinks();
}

// Gives a DBWebViewController's content view directly. For any other top controller it searches
// only a view that is already loaded, so asking never loads one. It gives null when there is no
// stack or no web view.
std::shared_ptr<ui::WebView> Program::topWebPage() const {
  auto stack = currentStack();
  auto top = stack ? stack->topViewController() : nullptr;
  if (auto web = std::dynamic_pointer_cast<DBWebViewController>(top)) return web->contentWebView();
  return top && top->isViewLoaded() ? ui::findFirst<ui::WebView>(top->view().get()) : nullptr;
}

void Program::settleWebPage(ui::WebView& page) {
  // A page comes over the network: on the manual clock a step of `wait` leaves it too little real time.
  process_->mainLoop().runUntilWoken([&page] { return !page.isLoading(); }, std::chrono::seconds(10));
}

// Prints nothing at all when there is no page or it has no links, so callers call it
// unconditionally. For links "Home" and "Map" it prints "links: [Home] [Map]".
void Program::printLinks() {
  auto page = topWebPage();
  if (!page || page->links().empty()) return;
  out_ << "links:";
  for (const auto& link : page->links()) out_ << " [" << platform::terminal::printable(link.text) << "]";
  out_ << "\n";
}

// Prints the addresses the app handed on, starting at index from, so a caller passes the count it
// saw before acting and gets only the new ones.
void Program::printHandedAddresses(size_t from) {
  const auto& handed = ui::Application::shared().openedURLs();
  for (size_t i = from; i < handed.size(); ++i) {
    const std::string& url = handed[i];
    // Everything before the first ':'. With no ':' find gives npos and substr takes the whole
    // address, which then matches no scheme below.
    const std::string scheme = url.substr(0, url.find(':'));
    // What the phone would do with it: here no other app runs, so the person is told instead.
    const char* what = scheme == "tel"      ? "the phone app calls"
                       : scheme == "sms"    ? "the messages app writes to"
                       : scheme == "mailto" ? "the mail app writes to"
                       : scheme == "geo"    ? "the maps app shows the way to"
                                            : "another app opens";
    // For "tel:123" this prints "the phone app calls tel:123". The match is case-sensitive, so
    // "TEL:123" prints "another app opens".
    out_ << what << " " << echo(url) << "\n";
  }
}

void Program::printPage() {
  auto page = topWebPage();
  if (!page) {
    fail() << "cannot: no web page on screen\n";
    return;
  }
  out_ << "title: " << platform::terminal::printable(page->pageTitle()) << "\n";
  out_ << "text: " << platform::terminal::printable(page->pageText()) << "\n";
  printLinks();
  if (page->isPageCut()) {
    // Shifting right by 20 turns the byte limits into whole MiB, rounded down.
    out_ << "(the page goes on: the app keeps its first " << (ui::WebPage::kMaxText >> 20)
         << " MiB of text and its first " << ui::WebPage::kMaxLinks << " links, within "
         << (ui::WebPage::kMaxLinkAddresses >> 20) << " MiB of addresses)\n";
  }
}

void Program::followLink(const std::string& text) {
  auto page = topWebPage();
  if (!page) {
    fail() << "cannot: no web page on screen\n";
    return;
  }
  if (text.empty()) {
    fail() << "cannot: say link TEXT, the text of a link of the page\n";
    return;
  }
  const auto& links = page->links();
  // The text must equal a link's text exactly. Checking first means a missing link is reported
  // without tapping anything.
  if (std::none_of(links.begin(), links.end(), [&](const auto& link) { return link.text == text; })) {
    fail() << "cannot: the page has no link \"" << echo(text) << "\" (page lists its links)\n";
    return;
  }
  const auto result = ui::tapLink(*page, text);
  if (!result.ok) fail() << "cannot: " << result.why << "\n";
  // Reached after a failed tap as well, so the page is still settled and printed.
  settleWebPage(*page);
  wait(1.0);
  printScreen();
  printLinks();
}

}  // namespace velmo_app

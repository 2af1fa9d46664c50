// The app's share panel and the scripted sharing service and composers.
#include <algorithm>
#include <any>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "platform/runtime/Process.h"
#include "platform/sharing/ComposerFacts.h"
#include "platform/sharing/SharingService.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "views/BaseViewController.h"
#include "views/CustomShareView.h"
#include "views/ShareHost.h"

namespace velmo_app {

namespace {

// The panel's own names for the targets, so a result reads as the item that was tapped.
std::string targetName(int32_t type) {
  using platform::sharing::SharePlatform;
  // Any type outside these seven targets falls through to "an unknown target"; the observer prints
  // the raw number beside the name, so an unmapped value is still visible.
  switch (static_cast<SharePlatform>(type)) {
    case SharePlatform::SinaWeibo:
      return "新浪微博";
    case SharePlatform::QZone:
      return "QQ空间";
    case SharePlatform::Mail:
      return "邮件";
    case SharePlatform::SMS:
      return "短信";
    case SharePlatform::WeChatSession:
      return "微信好友";
    case SharePlatform::WeChatTimeline:
      return "微信朋友圈";
    case SharePlatform::QQ:
      return "QQ好友";
  }
  return "an unknown target";
}

// Gives the verb that follows the target's name, as in "微信好友 succeeded"; a state other than the
// four listed reads "ended in an unknown state".
std::string stateName(int32_t state) {
  switch (state) {
    case platform::sharing::kShareStateBegin:
      return "began";
    case platform::sharing::kShareStateSuccess:
      return "succeeded";
    case platform::sharing::kShareStateFail:
      return "failed";
    case platform::sharing::kShareStateCancel:
      return "was cancelled";
  }
  return "ended in an unknown state";
}

// Puts `between` before every name but the last and `last` before the last, so {"weibo", "wechat",
// "qq"} with " or " gives "weibo, wechat or qq". One name comes back alone, and no names give an
// empty text.
std::string joined(const std::vector<std::string>& names, const char* last, const char* between = ", ") {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? last : between;
    text += names[i];
  }
  return text;
}

}  // namespace

// Stands in for the settings screen's row "分享维墨智能" until that screen exists: the app's own share panel
// with the default content, a success earning a logged-in user the points of sharing the app.
struct ProgramShareHost : BaseViewController, ShareHost {
  // The award is fixed, so every success through this host reports the same one, whichever target
  // was tapped.
  Award shareAward() const override { return {"", 6, "分享Velmo送墨币", "分享维墨智能成功"}; }
  // The host is its own screen for the panel; shared_from_this needs the host to be owned by a
  // shared_ptr, which share() gives it with make_shared.
  std::shared_ptr<ui::ViewController> shareHostScreen() override { return shared_from_this(); }
};

// The observer is kept in shareReports_, and each report reaches out_ whichever screen's panel
// posted it.
void Program::watchShares() {
  // Every share panel's, whichever screen shows it (a store page's, a notice's, the settings row's): what the
  // person would see in the other app is said here.
  shareReports_ = process_->notificationCenter().addObserver(
      CustomShareView::kShareReported, [this](const platform::Notification& reported) {
        // A pointer any_cast gives null instead of throwing, so a notification carrying any other
        // payload is ignored.
        const auto* result = std::any_cast<ShareResultModel>(&reported.userInfo);
        if (!result) return;
        out_ << "share result: " << targetName(result->type) << " " << stateName(result->state) << " (type "
             << result->type << ", state " << result->state << ")\n";
      });
}

// Keeps the panel and its delegate together, so the host the panel reports to lives as long as the
// panel, across every show.
struct ShareDemo {
  std::shared_ptr<ProgramShareHost> host;
  std::shared_ptr<CustomShareView> panel;
};

void Program::share(std::istringstream& words) {
  using platform::sharing::ShareApp;
  auto& sharing = platform::sharing::SharingService::shared();
  auto& composers = platform::sharing::ComposerFacts::current();
  std::string what;
  words >> what;
  std::vector<std::string> values;
  for (std::string word; words >> word;) values.push_back(word);
  // Takes exactly one word, on or off; anything else only fails and leaves the fact as it was.
  auto onOff = [&](bool& fact, const char* sends) {
    if (values.size() != 1 || (values[0] != "on" && values[0] != "off")) {
      fail() << "cannot: say on or off\n";
      return;
    }
    fact = values[0] == "on";
    out_ << "the device " << (fact ? "sends " : "cannot send ") << sends << "\n";
  };
  if (what == "panel") {
    auto stack = currentStack();
    if (!stack) {
      fail() << "cannot: no screen to share from\n";
      return;
    }
    // Made on first use only. Later panels reuse the same host and panel, sized to the key
    // window's bounds at that first use, and only re-point it at the current top screen.
    if (!shareDemo_) {
      shareDemo_ = std::make_shared<ShareDemo>();
      shareDemo_->host = std::make_shared<ProgramShareHost>();
      shareDemo_->panel = std::make_shared<CustomShareView>(ui::Application::shared().keyWindow()->bounds());
      shareDemo_->panel->setShareDelegate(shareDemo_->host);
    }
    shareDemo_->panel->setSuperViewController(stack->topViewController());
    shareDemo_->panel->show();
    wait(0.5);
    printScreen();
  } else if (what == "apps") {
    const std::vector<std::pair<std::string, ShareApp>> apps = {
        {"weibo", ShareApp::SinaWeibo}, {"wechat", ShareApp::WeChat}, {"qq", ShareApp::QQ}};
    // Every name is checked before any app changes, so one mistyped name leaves the device's apps
    // untouched.
    for (const auto& value : values) {
      if (std::none_of(apps.begin(), apps.end(), [&](const auto& a) { return a.first == value; })) {
        fail() << "cannot: no app " << echo(value) << "\n";
        return;
      }
    }
    std::vector<std::string> has, lacks;
    // Replaces the whole set: named apps are installed and all others removed. For example, "share
    // apps weibo qq" installs those two and removes wechat.
    for (const auto& [name, app] : apps) {
      const bool installed = std::find(values.begin(), values.end(), name) != values.end();
      sharing.setAppInstalled(app, installed);
      (installed ? has : lacks).push_back(name);
    }
    // Naming no app is how every app is taken away, so it is said as plainly as naming some.
    if (has.empty()) {
      out_ << "the device has none of the share apps (" << joined(lacks, " or ") << ")\n";
    } else {
      // For weibo and qq this prints "the device has weibo and qq, not wechat".
      out_ << "the device has " << joined(has, " and ");
      if (!lacks.empty()) out_ << ", not " << joined(lacks, " or ");
      out_ << "\n";
    }
  } else if (what == "next") {
    std::vector<platform::sharing::ScriptedShareReport> reports;
    std::vector<std::string> said;
    for (const auto& value : values) {
      // Each word becomes one report, 300 ms apart in its delay, and none ends the share until the
      // loop is done.
      platform::sharing::ScriptedShareReport report;
      report.delay = std::chrono::milliseconds(300);
      report.end = false;
      if (value == "success") {
        report.state = platform::sharing::kShareStateSuccess;
      } else if (value == "fail") {
        report.state = platform::sharing::kShareStateFail;
        // Only a failure carries an error, code 1 with its own text; the other states carry none.
        report.error = platform::sharing::ShareError{1, "分享失败"};
      } else if (value == "cancel") {
        report.state = platform::sharing::kShareStateCancel;
      } else if (value == "begin") {
        report.state = platform::sharing::kShareStateBegin;
      } else {
        fail() << "cannot: a report is success, fail, cancel or begin\n";
        return;
      }
      reports.push_back(report);
      said.push_back(value);
    }
    if (reports.empty()) {
      fail() << "cannot: name the reports\n";
      return;
    }
    // Only the last report ends the share. For example, "next begin success" scripts a begin and
    // then a success that closes it.
    reports.back().end = true;
    sharing.scriptNextShare(std::move(reports));
    // Both separators are " then ", so every gap reads the same: "begin then fail then success".
    out_ << "the next share reports " << joined(said, " then ", " then ") << ", the last ending it\n";
  } else if (what == "mail") {
    onOff(composers.canSendMail, "e-mail");
  } else if (what == "sms") {
    onOff(composers.canSendText, "text messages");
  } else if (what == "sending") {
    if (values.size() != 1 || (values[0] != "ok" && values[0] != "fail")) {
      fail() << "cannot: say ok or fail\n";
      return;
    }
    // Independent of mail and sms: a composer can open and still fail to send.
    composers.sendingFails = values[0] == "fail";
    out_ << "the composers' sending " << (composers.sendingFails ? "fails" : "works") << "\n";
  } else {
    fail() << "cannot: share panel, apps, next, mail, sms or sending\n";
  }
}

}  // namespace velmo_app

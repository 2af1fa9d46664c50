// The chat kit's emotion panel, which the chat screens keep out of reach.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "chat/EmotionUtils.h"
#include "chatkit/XHEmotionManagerView.h"
#include "platform/device/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "views/BaseViewController.h"

namespace velmo_app {

namespace {

// The keyboard's height, which the panel takes in a chat screen.
double keyboardHeight() {
  return platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 264 : 216;
}

// Keeps the panel at the bottom of whatever height the navigation stack gives the screen, as it would stand
// below a chat screen's input bar.
class PanelDock : public ui::View {
 public:
  std::shared_ptr<XHEmotionManagerView> panel;
  void layoutSubviews() override {
    if (!panel) return;
    const double height = keyboardHeight();
    panel->setFrame({0, bounds().height() - height, bounds().width(), height});
  }
};

}  // namespace

// The panel with the groups a chat screen gives it (EmotionUtils::getCustomEmotionManagers), on a screen of the
// program's own titled "表情". A chosen emotion is printed as the chat screen would send it: its path.
class EmotionPanelScreen : public BaseViewController,
                           public XHEmotionManagerViewDataSource,
                           public XHEmotionManagerViewDelegate {
 public:
  explicit EmotionPanelScreen(std::ostream& out) : out_(out) {}

  void loadView() override {
    auto dock = std::make_shared<PanelDock>();
    dock->setFrame(ui::Screen::mainBounds());
    setView(dock);
  }

  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    setTitle(EmotionUtils::kEmotionName);
    groups_ = EmotionUtils::getCustomEmotionManagers();
    auto dock = std::static_pointer_cast<PanelDock>(view());
    const double height = keyboardHeight();
    dock->panel =
        XHEmotionManagerView::initWithFrame({0, dock->bounds().height() - height, dock->bounds().width(), height});
    auto self = std::static_pointer_cast<EmotionPanelScreen>(shared_from_this());
    dock->panel->setDataSource(self);
    dock->panel->setDelegate(self);
    dock->addSubview(dock->panel);
  }

  std::shared_ptr<XHEmotionManager> emotionManagerForColumn(long column) override {
    return column >= 0 && static_cast<size_t>(column) < groups_.size() ? groups_[static_cast<size_t>(column)] : nullptr;
  }
  std::vector<std::shared_ptr<XHEmotionManager>> emotionManagersAtManager() override { return groups_; }
  long numberOfEmotionManagers() override { return static_cast<long>(groups_.size()); }

  void didSelecteEmotion(const std::shared_ptr<XHEmotion>& emotion, const ui::IndexPath&) override {
    out_ << "emotion: " << emotion->emotionPath.value_or("(no path)") << "\n";
  }

 private:
  std::ostream& out_;
  std::vector<std::shared_ptr<XHEmotionManager>> groups_;
};

void Program::emotion(std::istringstream& words) {
  std::string what;
  words >> what;
  if (what != "panel" || !rest(words).empty()) {
    fail() << "cannot: emotion panel\n";
    return;
  }
  push(std::make_shared<EmotionPanelScreen>(out_));
}

}  // namespace velmo_app

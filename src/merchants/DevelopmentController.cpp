/*
 * Answers an empty table and shows a notice instead. viewDidLoad builds the table and a hidden,
 * transparent prompt view inside it, then attaches the pull header and starts it, which calls
 * headerRereshing. That schedules, half a second later on the main queue, the end of the refresh
 * and a fade-in of the prompt. The prompt's text is the one noticeForType picks for type_, which
 * is read only inside that delayed block.
 */
#include "merchants/DevelopmentController.h"

#include <chrono>

#include "platform/runtime/Dispatch.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "views/ScrollViewPullKit.h"

namespace {

constexpr double kDevelopmentNavigationHeight = 64;

}  // namespace

const char* DevelopmentController::titleForType(int64_t type) {
  switch (type) {
    case 2:
      return "酒店";
    case 3:
      return "电影院";
    case 4:
      return "KTV";
    case 5:
      return "商场";
    case 6:
      return "超市";
    case 7:
      return "我的收藏";
    case 8:
      return "服务圈";
    case 9:
      return "更多";
    default:
      return nullptr;
  }
}

const char* DevelopmentController::noticeForType(int64_t type) {
  switch (type) {
    case 7:
      return "您还没有收藏记录";
    case 8:
      return "服务圈暂未开放哦";
    case 9:
      return "暂无相关信息";
    default:
      // Every index other than 7, 8 and 9, including 0 and any unknown one, gets the recruiting
      // text.
      return kRecruitingText;
  }
}

void DevelopmentController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setEdgesForExtendedLayout(ui::RectEdge::None);
  auto self = std::static_pointer_cast<DevelopmentController>(shared_from_this());
  const ui::Rect screen = ui::Screen::mainBounds();
  const double height = screen.height() - kDevelopmentNavigationHeight;

  mainTableView_ = std::make_shared<ui::TableView>(ui::Rect(0, 0, screen.width(), height), ui::TableViewStyle::Plain);
  mainTableView_->setSeparatorColor(ui::Color::clearColor());
  mainTableView_->setBackgroundColor(ui::Color::clearColor());
  mainTableView_->setRowHeight(44);
  mainTableView_->setDataSource(self);
  mainTableView_->setDelegate(self);
  view()->addSubview(mainTableView_);

  customPromptView_ = std::make_shared<CustomPromptView>(ui::Rect(0, (height - 144) / 2, 320, 124),
                                                         ui::Image::named(kNoticeImage), "正在招商中...");
  customPromptView_->setAccessibilityIdentifier("development.notice");
  // The notice stays hidden and fully transparent until the first refresh finishes, so the fade-in
  // starts from nothing.
  customPromptView_->setHidden(true);
  customPromptView_->setAlpha(0);
  // It is added to the table rather than to the view, so it moves with the list while the header
  // is pulled.
  mainTableView_->addSubview(customPromptView_);

  pull_kit::addHeaderWithTarget(*mainTableView_, self, &DevelopmentController::headerRereshing);
  // Starting the header at once runs headerRereshing on opening, with no pull.
  pull_kit::headerBeginRefreshing(*mainTableView_);
}

void DevelopmentController::headerRereshing() {
  std::weak_ptr<DevelopmentController> weak = std::static_pointer_cast<DevelopmentController>(shared_from_this());
  platform::dispatch::main().asyncAfter(std::chrono::milliseconds(500), [weak] {
    auto self = weak.lock();
    // A screen closed within the half second is left alone.
    if (!self) return;
    pull_kit::headerEndRefreshing(*self->mainTableView_);
    auto notice = self->customPromptView_;
    notice->setHidden(false);
    const char* text = noticeForType(self->type_);
    // Repeated pulls set the same text and alpha again, so the notice just stays shown.
    ui::View::animate(0.5, [notice, text] {
      notice->tipLabel()->setText(text);
      notice->setAlpha(1);
    });
  });
}

long DevelopmentController::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(dataArray_.size()); }

std::shared_ptr<ui::TableViewCell> DevelopmentController::cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return nullptr;
}

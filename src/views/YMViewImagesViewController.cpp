/*
 * Builds the browser's screen in code and fills it from imagesArray. loadView lays out the paging
 * area and the dots. viewDidLoad makes the controller the paging area's delegate, sets the dot
 * count and loads the pages. loadImages rebuilds one YMZoomScrollView per entry, entry k at k
 * screen widths. Scrolling keeps the dots on the page nearest the middle. Deleting asks the
 * delegate to remove the shown entry from the shared list, then rebuilds from the page before it,
 * or pops the screen when no entry is left.
 */
#include "views/YMViewImagesViewController.h"

#include <cmath>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

void YMViewImagesViewController::loadView() {
  // The screen's own layout: the paging area over everything below the bars, the dots near its foot.
  const ui::Rect screen = ui::Screen::mainBounds();
  auto root = std::make_shared<ui::View>(screen);
  auto paging = std::make_shared<ui::ScrollView>(ui::Rect(0, 0, screen.width(), screen.height() - kBarsHeight));
  paging->setBackgroundColor(ui::Color::blackColor());
  paging->setPagingEnabled(true);
  paging->setShowsHorizontalScrollIndicator(false);
  paging->setShowsVerticalScrollIndicator(false);
  root->addSubview(paging);
  // The dots are 37 points tall and start 47 points above the paging area's foot, so they end 10
  // points above it. They stay visible even for a single page.
  auto dots = std::make_shared<ui::PageControl>(ui::Rect(0, screen.height() - kBarsHeight - 47, screen.width(), 37));
  dots->setHidesForSinglePage(false);
  root->addSubview(dots);
  scrollView_ = paging;
  pageControl_ = dots;
  setView(root);
}

void YMViewImagesViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(navTitle.value_or(kDefaultTitle));
  if (canEditImage) initRightButtonWithTitle(kDeleteTitle);
  if (auto paging = scrollView()) {
    paging->setDelegate(std::dynamic_pointer_cast<ui::ScrollViewDelegate>(shared_from_this()));
  }
  if (auto dots = pageControl()) dots->setNumberOfPages(static_cast<long>(entryCount()));
  loadImages();
}

std::shared_ptr<YMZoomScrollView> YMViewImagesViewController::pageAt(size_t index) const {
  // An index past the end also gives null, so callers need not check the size first.
  return index < pages_.size() ? pages_[index] : nullptr;
}

void YMViewImagesViewController::resetScrollView() {
  auto paging = scrollView();
  if (!paging) return;
  // Walks a copy of the subview list, because removeFromSuperview changes the list it is taken
  // from.
  for (const auto& subview : std::vector(paging->subviews())) subview->removeFromSuperview();
  pages_.clear();
  const ui::Rect screen = ui::Screen::mainBounds();
  // The content is one screen width per entry: 3 entries on a 375-wide screen make it 1125 wide.
  paging->setContentSize({screen.width() * static_cast<double>(entryCount()), screen.height() - kBarsHeight});
}

void YMViewImagesViewController::loadImages() {
  resetScrollView();
  auto paging = scrollView();
  if (!paging) return;
  const double width = ui::Screen::mainBounds().width();
  const double height = view()->bounds().height() - kBarsHeight;
  auto self = std::static_pointer_cast<ui::ViewController>(shared_from_this());
  for (size_t k = 0; k < entryCount(); ++k) {
    const platform::PlistValue& entry = (*imagesArray)[k];
    std::shared_ptr<YMZoomScrollView> page;
    const ui::Rect frame(static_cast<double>(k) * width, 0, width, height);
    if (const std::string* address = entry.asString()) {
      page = YMZoomScrollView::initWithViewController(self, frame);
      paging->addSubview(page);
      page->setImage(*address, false);
    } else if (const std::string* bytes = entry.asData()) {
      page = YMZoomScrollView::initWithViewController(self, frame);
      paging->addSubview(page);
      page->setImage(ui::Image::withData(*bytes));
    }
    // An entry that is neither text nor data still pushes a null page, so pages_ stays indexed
    // like imagesArray and pageAt(k) belongs to entry k.
    pages_.push_back(page);
  }
  paging->setContentOffset({static_cast<double>(selectedImageIndex) * width, 0}, false);
}

void YMViewImagesViewController::scrollViewDidScroll(ui::ScrollView& paging) {
  const double page = paging.bounds().width();
  auto dots = pageControl();
  if (!dots || page <= 0) return;
  // Picks the page nearest the middle. With a width of 375, an offset of 500 gives floor(0.83) + 1
  // = 1, and an offset of 150 gives floor(-0.1) + 1 = 0.
  dots->setCurrentPage(static_cast<long>(std::floor((paging.contentOffset().x - page / 2) / page)) + 1);
}

void YMViewImagesViewController::onTapRightButton() {
  auto paging = scrollView();
  if (!paging) return;
  // The delegate call and the pop may drop the stack's hold on this screen; keep holds it until
  // the method returns.
  auto keep = shared_from_this();
  const double width = ui::Screen::mainBounds().width();
  const double at = std::max(0.0, paging->contentOffset().x / width);
  // Truncates to the page whose left edge is at or before the offset. The max keeps a bounce past
  // the left edge from going negative.
  const auto index = static_cast<unsigned long>(at);
  if (auto d = checkImageDelegate()) d->deleteImage(index);
  if (entryCount() > 0) {
    // Shows the page before the deleted one: deleting index 2 selects 1, and deleting index 0
    // selects 0.
    selectedImageIndex = index > 0 ? index - 1 : 0;
    if (auto dots = pageControl()) dots->setNumberOfPages(static_cast<long>(entryCount()));
    loadImages();
  } else if (auto navigation = navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}

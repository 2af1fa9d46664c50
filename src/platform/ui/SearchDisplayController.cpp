/*
 * Keeps a search bar, a results table and an active flag in step. The controller makes itself the
 * bar's delegate, so editing, typing, the search key and the cancel button all arrive here. They
 * drive setActive and showResults. setActive switches the cancel button, the bar's text and the
 * keyboard, and tells the controller's own delegate before beginning and after ending. showResults
 * places the results table below the bar in the screen's view, or takes it out.
 */
#include "platform/ui/SearchDisplayController.h"

#include <algorithm>

#include "platform/ui/ScrollView.h"

namespace ui {

std::shared_ptr<SearchDisplayController> SearchDisplayController::make(
    std::shared_ptr<SearchBar> searchBar, const std::shared_ptr<ViewController>& contentsController) {
  // The constructor is private, so make_shared cannot reach it and a plain shared_ptr is built
  // instead.
  std::shared_ptr<SearchDisplayController> controller(new SearchDisplayController(std::move(searchBar)));
  controller->contents_ = contentsController;
  controller->results_ = std::make_shared<TableView>();
  controller->results_->setTableFooterView(std::make_shared<View>());
  // The bar holds the controller only weakly, so whoever keeps the returned pointer keeps it
  // alive.
  controller->searchBar_->setDelegate(controller);
  return controller;
}

void SearchDisplayController::setActive(bool active, bool /*animated*/) {
  // A repeated call with the same state does nothing, so neither delegate call fires twice.
  if (active == active_) return;
  if (active) {
    if (auto d = delegate_.lock()) d->searchDisplayControllerWillBeginSearch(*this);
    active_ = true;
    searchBar_->setShowsCancelButton(true);
    // A bar that heads a scrolled list comes back into view, as the results table hangs below it.
    if (auto scroll = std::dynamic_pointer_cast<ScrollView>(searchBar_->superview())) {
      scroll->setContentOffset({scroll->contentOffset().x, 0});
    }
    // Results show at once only if the bar already holds text; an empty bar leaves the screen
    // visible until typing.
    showResults(!searchBar_->text().empty());
    return;
  }
  active_ = false;
  // setText reports no change, so clearing the text does not run back into searchBarTextDidChange.
  searchBar_->setText("");
  searchBar_->setShowsCancelButton(false);
  if (searchBar_->textField()->isFirstResponder()) searchBar_->textField()->resignFirstResponder();
  showResults(false);
  if (auto d = delegate_.lock()) d->searchDisplayControllerDidEndSearch(*this);
}

void SearchDisplayController::showResults(bool show) {
  auto contents = contents_.lock();
  if (!show || !contents || !contents->isViewLoaded()) {
    results_->removeFromSuperview();
    return;
  }
  auto view = contents->view();
  const Rect bar = searchBar_->convertRect(searchBar_->bounds(), view.get());
  // Clamped so the table's height never goes negative: a bar bottom of 30 in a 20-point view gives
  // top 20 and a zero-high table, and a bar above the view gives top 0.
  const double top = std::clamp(bar.maxY(), 0.0, view->bounds().height());
  results_->setFrame(Rect(0, top, view->bounds().width(), view->bounds().height() - top));
  if (results_->superview() != view) view->addSubview(results_);
}

void SearchDisplayController::searchBarTextDidBeginEditing(SearchBar&) { setActive(true); }

void SearchDisplayController::searchBarTextDidChange(SearchBar&, const std::string& searchText) {
  // Typing can arrive without a begin-editing report, so it activates the search first.
  if (!active_) setActive(true);
  auto d = delegate_.lock();
  // With no delegate the table always reloads.
  const bool reload = !d || d->shouldReloadTableForSearchString(*this, searchText);
  showResults(!searchText.empty());
  if (reload) results_->reloadData();
}

void SearchDisplayController::searchBarSearchButtonClicked(SearchBar& searchBar) {
  // The results stay for reading; only the keyboard goes.
  if (searchBar.textField()->isFirstResponder()) searchBar.textField()->resignFirstResponder();
}

void SearchDisplayController::searchBarCancelButtonClicked(SearchBar&) { setActive(false); }

}  // namespace ui

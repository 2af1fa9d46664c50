// Runs a search bar over a screen: while the bar is in use the search is active (the cancel button shows), and
// while there is text a results table covers the screen below the bar. Each typed change asks the delegate
// whether the results table should reload; the cancel button clears the text, lets the keyboard go and ends
// the search. The results table's data source and delegate are the caller's, held weakly like the delegate and
// the screen; the bar holds the controller weakly, so the screen keeps it. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace ui {

class SearchDisplayController;

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController&) {}
  virtual void searchDisplayControllerDidEndSearch(SearchDisplayController&) {}
  // Yes: the results table reloads for the new text.
  virtual bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& /*searchString*/) {
    return true;
  }
};

class SearchDisplayController : public SearchBarDelegate, public std::enable_shared_from_this<SearchDisplayController> {
 public:
  // Becomes the bar's delegate.
  static std::shared_ptr<SearchDisplayController> make(std::shared_ptr<SearchBar> searchBar,
                                                       const std::shared_ptr<ViewController>& contentsController);

  const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
  std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }
  const std::shared_ptr<TableView>& searchResultsTableView() const { return results_; }
  void setSearchResultsDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
    results_->setDataSource(dataSource);
  }
  void setSearchResultsDelegate(const std::shared_ptr<TableViewDelegate>& delegate) { results_->setDelegate(delegate); }
  std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SearchDisplayDelegate>& delegate) { delegate_ = delegate; }

  bool isActive() const { return active_; }
  // Ending the search clears the bar's text, lets the keyboard go and removes the results table.
  void setActive(bool active, bool animated = false);

  void searchBarTextDidBeginEditing(SearchBar& searchBar) override;
  void searchBarTextDidChange(SearchBar& searchBar, const std::string& searchText) override;
  void searchBarSearchButtonClicked(SearchBar& searchBar) override;
  void searchBarCancelButtonClicked(SearchBar& searchBar) override;

 private:
  explicit SearchDisplayController(std::shared_ptr<SearchBar> searchBar) : searchBar_(std::move(searchBar)) {}
  void showResults(bool show);

  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<ViewController> contents_;
  std::shared_ptr<TableView> results_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  bool active_ = false;
};

}  // namespace ui

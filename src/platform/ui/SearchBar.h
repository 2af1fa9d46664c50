// A search field with its cancel button: the field takes the typed text, the cancel button shows only while
// showsCancelButton is set. The bar reports to its delegate (held weakly) as the field begins and ends editing,
// as the text changes by typing, and on the search (return) key and the cancel button. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace ui {

class SearchBar;

// Every method has a default that does nothing.
class SearchBarDelegate {
 public:
  virtual ~SearchBarDelegate() = default;
  virtual void searchBarTextDidBeginEditing(SearchBar&) {}
  virtual void searchBarTextDidEndEditing(SearchBar&) {}
  virtual void searchBarTextDidChange(SearchBar&, const std::string& /*searchText*/) {}
  virtual void searchBarSearchButtonClicked(SearchBar&) {}
  virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
 public:
  static constexpr double kCancelWidth = 52;

  explicit SearchBar(Rect frame = {});

  const std::string& text() const { return field_->text(); }
  // Sends nothing: only a person's typing reports a change.
  void setText(std::string text) { field_->setText(std::move(text)); }
  const std::string& placeholder() const { return field_->placeholder(); }
  void setPlaceholder(std::string placeholder) { field_->setPlaceholder(std::move(placeholder)); }
  bool showsCancelButton() const { return showsCancel_; }
  void setShowsCancelButton(bool shows);

  std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SearchBarDelegate>& delegate) { delegate_ = delegate; }

  const std::shared_ptr<TextField>& textField() const { return field_; }
  const std::shared_ptr<Button>& cancelButton() const { return cancel_; }

  void layoutSubviews() override;

 private:
  template <class Report>
  void tell(Report report);

  std::shared_ptr<TextField> field_;
  std::shared_ptr<Button> cancel_;
  std::weak_ptr<SearchBarDelegate> delegate_;
  bool showsCancel_ = false;
};

}  // namespace ui

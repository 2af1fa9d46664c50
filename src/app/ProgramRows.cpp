// Rows of lists as a person acts on them beyond a tap: the swipe that deletes one.
#include <memory>
#include <ostream>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewQuery.h"

namespace velmo_app {

void Program::deleteRow(const std::string& text) {
  if (text.empty()) {
    fail() << "cannot: say delete TEXT, a text of the row\n";
    return;
  }
  // The row the screen shows first; one out of sight (under a bar, or scrolled away) only when none shows.
  auto shown = shownWithText(text);
  if (!shown) shown = shownWithText(text, true);
  if (!shown) shown = ui::findByText(text);
  if (!shown) shown = ui::findByText(text, nullptr, ui::TextMatch::Contains);
  std::shared_ptr<ui::TableViewCell> cell;
  for (auto view = shown; view && !cell; view = view->superview())
    cell = std::dynamic_pointer_cast<ui::TableViewCell>(view);
  std::shared_ptr<ui::TableView> table;
  for (auto view = cell ? cell->superview() : nullptr; view && !table; view = view->superview()) {
    table = std::dynamic_pointer_cast<ui::TableView>(view);
  }
  const auto row = table ? table->indexPathForCell(*cell) : std::nullopt;
  if (!row) {
    fail() << "cannot: no row of a list shows " << echo(text) << "\n";
    return;
  }
  if (const auto swiped = ui::swipeToDelete(*table, *row); !swiped.ok) {
    fail() << "cannot: " << swiped.why << "\n";
    return;
  }
  auto button = cell->deleteConfirmationButton();
  if (!button) {
    fail() << "cannot: the row of " << echo(text) << " has no delete button\n";
    return;
  }
  if (const auto tapped = ui::tap(*button); !tapped.ok) {
    fail() << "cannot: " << tapped.why << "\n";
    return;
  }
  wait(0.5);
  printScreen();
}

}  // namespace velmo_app

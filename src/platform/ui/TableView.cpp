/*
 * Shows a vertical scrolling table of sections and rows, reading counts, titles, header and footer
 * views and heights from its data source and delegate into `sections_`, then placing on screen
 * only the rows, headers and footers that meet the visible bounds. `loadSections` reads the data,
 * `relayoutSections` turns heights into section tops and row tops, and `tile` creates, reuses and
 * positions cells and the section index strip from those tops. Row changes are queued by `record`,
 * batched between `beginUpdates`/`endUpdates`, checked against the data source, and then moved
 * onto the visible cells, the selection and the kept heights. Public queries call `loadIfNeeded`
 * first, so the first one triggers the initial load.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

#include "platform/runtime/Console.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TableViewHeaderFooterView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ui {
namespace {

// Width of the section index strip; `tile` places it this far in from the right edge of the
// visible bounds.
constexpr double kIndexWidth = 15;
// Header or footer height of a section that has no view for it, in Grouped style, when the
// delegate supplies no section heights; Plain style uses 0 instead.
constexpr double kGroupedGap = 10;

// The letters along the right edge of a table with a section index. The view runs the table's visible height, as
// the strip a finger touches; the letters stand in a short column at a fixed pitch in its middle, closer together
// only when the height holds no more. A tap or a drag on the strip takes the letter nearest the finger (the first
// above the column, the last below it) and brings its section to the top.
class TableIndexView : public View {
 public:
  // Drawn top to bottom, one per slot; an entry equal to `TableView::kSectionIndexSearch` is drawn
  // as a magnifier instead of text.
  std::vector<std::string> titles;
  Color color;
  // Called with the chosen title; the table sets it to forward to `touchSectionIndexTitle`.
  std::function<void(const std::string&)> touched;

  // A tap reports its point once; a drag reports only while it begins and moves, so ending or
  // cancelling a drag picks nothing further.
  TableIndexView() {
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget([this](GestureRecognizer& r) { touch(r.locationInView(this).y); });
    addGestureRecognizer(tap);
    auto drag = std::make_shared<PanGestureRecognizer>();
    drag->addTarget([this](GestureRecognizer& r) {
      if (r.state() == GestureState::Began || r.state() == GestureState::Changed) touch(r.locationInView(this).y);
    });
    addGestureRecognizer(drag);
  }

  // Titles joined by single spaces, with the search entry written as "[search]": {search, "A",
  // "B"} gives "[search] A B".
  std::string visibleText() const override {
    std::string joined;
    for (const auto& t : titles) {
      joined += (joined.empty() ? "" : " ") + (t == TableView::kSectionIndexSearch ? std::string("[search]") : t);
    }
    return joined;
  }

  // Each title is centred in its own slot, `pitch` high, starting at `columnTop`; text is laid out
  // on one clipped line as wide as the strip, then centred vertically by (pitch - text height) /
  // 2.
  void drawRect(GraphicsContext& context, const Rect& rect) override {
    if (titles.empty()) return;
    const Font font = Font::boldSystemFont(11);
    const double pitch = this->pitch();
    const double top = columnTop();
    for (size_t i = 0; i < titles.size(); ++i) {
      if (titles[i] == TableView::kSectionIndexSearch) {
        // The mark sits at the middle of slot i, and its size is capped at 11 so it stays no
        // taller than the 11-point letters when the slots are tall.
        drawSearchMark(context, {rect.midX(), top + pitch * (static_cast<double>(i) + 0.5)}, std::min(pitch, 11.0));
        continue;
      }
      platform::AttributedString text(titles[i]);
      TextLayout layout = layoutText(text, TextStyle{font, rect.width(), 1, LineBreakMode::Clip});
      Rect box(0, top + pitch * static_cast<double>(i) + (pitch - layout.size.height) / 2, rect.width(),
               layout.size.height);
      context.drawText(text, layout, box, TextAlignment::Center, font, color);
    }
  }

 private:
  // The fixed pitch, unless the height shared among the titles is smaller: 20 titles in a strip
  // 100 high get slots at most 5 high.
  double pitch() const {
    return titles.empty()
               ? 0
               : std::min(TableView::kSectionIndexPitch, bounds().height() / static_cast<double>(titles.size()));
  }
  // Centres the column in the strip; when the pitch is squeezed, pitch × count equals the height
  // and the top is 0.
  double columnTop() const { return (bounds().height() - pitch() * static_cast<double>(titles.size())) / 2; }

  // A magnifier as high as `size`, centred on `centre`: a ring with its handle to the lower right, in the letters'
  // colour.
  void drawSearchMark(GraphicsContext& context, Point centre, double size) const {
    // The ring is moved up and left by a tenth of `size`, so the ring and its handle together sit
    // near the centre.
    const double radius = size * 0.3;
    const Point ring{centre.x - size * 0.1, centre.y - size * 0.1};
    // Saving and restoring the state keeps this stroke colour and line width from reaching later
    // drawing.
    context.saveState();
    context.setStrokeColor(color);
    context.setLineWidth(std::max(1.0, size * 0.12));
    context.addEllipse({ring.x - radius, ring.y - radius, 2 * radius, 2 * radius});
    context.strokePath();
    // The offset along each axis to the ring's point at 45 degrees to the lower right, where the
    // handle starts.
    const double along = radius * std::numbers::sqrt2 / 2;
    context.moveTo({ring.x + along, ring.y + along});
    context.lineTo({centre.x + size * 0.42, centre.y + size * 0.42});
    context.strokePath();
    context.restoreState();
  }

  // Returns early when the strip has zero height, which also avoids dividing by a zero pitch.
  void touch(double y) {
    if (titles.empty() || !touched || pitch() <= 0) return;
    // Slot under the finger: with top 100 and pitch 10, y 135 gives floor(3.5) = 3; y 50 gives -5,
    // clamped below to slot 0.
    const double place = std::floor((y - columnTop()) / pitch());
    const auto last = static_cast<double>(titles.size() - 1);
    // A copy: the table may reload its letters while it answers.
    const std::string title = titles[static_cast<size_t>(std::clamp(place, 0.0, last))];
    touched(title);
  }
};

// While an update rebuilds the sections: per section, the heights of the rows it leaves alone (none where a
// row is inserted or reloaded). Only those rows are asked, so one row added to a long list costs one row. The
// table lives on the main thread, one rebuild at a time.
const std::vector<std::vector<std::optional<double>>>* heightsKeptByUpdate = nullptr;
// The table whose update published `heightsKeptByUpdate`; `loadSections` uses the kept heights
// only when this equals its own table, so another table loading during the update measures all of
// its rows. Both pointers refer to a local in `applyUpdates` and are set only around its
// `loadSections` call.
const void* tableBeingUpdated = nullptr;

// A header or footer view showing `title`; only Plain style gets the fixed light background, while
// Grouped keeps the view's default.
std::shared_ptr<View> titleView(const std::string& title, TableViewStyle style) {
  auto view = std::make_shared<TableViewHeaderFooterView>();
  view->textLabel()->setText(title);
  if (style == TableViewStyle::Plain) view->setBackgroundColor(Color::rgb255(247, 247, 247));
  return view;
}

}  // namespace

// Bounces vertically even when the content is shorter than the view; Plain tables are white,
// Grouped ones get a grey background.
TableView::TableView(Rect frame, TableViewStyle style) : ScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor() : Color::rgb255(239, 239, 244));
}

TableView::~TableView() = default;

// The same object is kept as the table delegate and handed to the scroll view, so it receives both
// scrolling and table callbacks.
void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(delegate);
}

// Re-prepares the visible cells so the change shows at once; cells shown later get the setting
// from `prepare` in `tile`.
void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [path, cell] : cells_.visible) prepare(*cell, path);
}

void TableView::setSeparatorColor(const Color& color) {
  separatorColor_ = color;
  for (auto& [path, cell] : cells_.visible) prepare(*cell, path);
}

// With `nullopt`, `prepare` leaves each cell's inset as it already was, since it sets the inset
// only when one is present.
void TableView::setSeparatorInset(std::optional<EdgeInsets> insets) {
  separatorInset_ = insets;
  for (auto& [path, cell] : cells_.visible) prepare(*cell, path);
}

// The old view is removed only if it is still a subview of this table; the new one goes in at
// index 0, behind everything, and `tile` keeps it there and sized to the bounds.
void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) {
    insertSubview(backgroundView_, 0);
    backgroundView_->setFrame(bounds());
  }
  setNeedsLayout();
}

// Section tops start below this view's frame height, so a loaded table lays its sections out
// again; an unloaded one gets that layout on its first load.
void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeaderView_ && tableHeaderView_->superview().get() == this) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  if (loaded_) relayoutSections();
  setNeedsLayout();
}

// The footer only adds its frame height to the content size, after the last section.
void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooterView_ && tableFooterView_->superview().get() == this) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  if (loaded_) relayoutSections();
  setNeedsLayout();
}

// --- Loading ----------------------------------------------------------------------------------------------------

void TableView::loadSections() {
  // Old header and footer views are detached before the sections are cleared, since the new
  // sections may hold different view objects; views that are not subviews of this table are left
  // alone.
  for (auto& section : sections_) {
    if (section.headerView && section.headerView->superview().get() == this) section.headerView->removeFromSuperview();
    if (section.footerView && section.footerView->superview().get() == this) section.footerView->removeFromSuperview();
  }
  sections_.clear();
  indexTitles_.clear();
  auto source = dataSource();
  auto watcher = delegate();
  if (source) {
    // The optional height interfaces are found on the delegate by `dynamic_cast`; when it lacks
    // them, the table's fixed heights are used.
    auto* rowHeights = dynamic_cast<TableViewRowHeights*>(watcher.get());
    auto* sectionHeights = dynamic_cast<TableViewSectionHeights*>(watcher.get());
    const double bare = style_ == TableViewStyle::Grouped ? kGroupedGap : 0;
    // A negative count from the data source is read as 0, here and for rows.
    const long count = std::max(0L, source->numberOfSectionsInTableView(*this));
    for (long s = 0; s < count; ++s) {
      Section section;
      const long rows = std::max(0L, source->numberOfRowsInSection(*this, s));
      section.headerTitle = source->titleForHeaderInSection(*this, s);
      section.footerTitle = source->titleForFooterInSection(*this, s);
      if (watcher) section.headerView = watcher->viewForHeaderInSection(*this, s);
      if (!section.headerView && section.headerTitle) section.headerView = titleView(*section.headerTitle, style_);
      if (watcher) section.footerView = watcher->viewForFooterInSection(*this, s);
      if (!section.footerView && section.footerTitle) section.footerView = titleView(*section.footerTitle, style_);
      // Heights come first from the delegate, then from the configured header or footer height
      // when a view exists, else the bare gap: a Grouped section with no title and no delegate
      // heights gets a header 10 high.
      section.header = sectionHeights ? sectionHeights->heightForHeaderInSection(*this, s)
                                      : (section.headerView ? sectionHeaderHeight_ : bare);
      section.footer = sectionHeights ? sectionHeights->heightForFooterInSection(*this, s)
                                      : (section.footerView ? sectionFooterHeight_ : bare);
      section.rows.reserve(static_cast<size_t>(rows));
      // The heights kept by an update in progress for section `s`; only the table being updated
      // reads them, and a section past the kept list gets none.
      const auto* kept = tableBeingUpdated == this && static_cast<size_t>(s) < heightsKeptByUpdate->size()
                             ? &(*heightsKeptByUpdate)[static_cast<size_t>(s)]
                             : nullptr;
      for (long r = 0; r < rows; ++r) {
        const std::optional<double> height =
            kept && static_cast<size_t>(r) < kept->size() ? (*kept)[static_cast<size_t>(r)] : std::nullopt;
        // Row heights in order of precedence: a kept height, then the delegate's per-row answer,
        // then `rowHeight_`. After inserting one row into a kept 100-row section, only the new row
        // is asked.
        section.rows.push_back(height       ? *height
                               : rowHeights ? rowHeights->heightForRowAtIndexPath(*this, {s, r})
                                            : rowHeight_);
      }
      sections_.push_back(std::move(section));
    }
    // Read after all sections, so the index titles match the sections just loaded.
    indexTitles_ = source->sectionIndexTitlesForTableView(*this);
  }
  relayoutSections();
}

// Example: table header 44, one section with header 10, rows 50 and 50 and footer 10 gives top 44,
// `rowTops` {54, 104, 154}, height 120 and content height 164. `rowTops` holds one entry more than
// there are rows, the last being where the last row ends.
void TableView::relayoutSections() {
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  for (auto& section : sections_) {
    section.top = y;
    section.rowTops.resize(section.rows.size() + 1);
    double rowY = section.top + section.header;
    double height = section.header + section.footer;
    for (size_t r = 0; r < section.rows.size(); ++r) {
      section.rowTops[r] = rowY;
      rowY += section.rows[r];
      height += section.rows[r];
    }
    section.rowTops.back() = rowY;
    section.height = height;
    y += height;
  }
  if (tableFooterView_) y += tableFooterView_->frame().height();
  // The content width follows the bounds width; `layoutSubviews` runs this again when they differ.
  setContentSize({bounds().width(), y});
  setNeedsLayout();
}

// Visible cells go back to the reuse queue and the selection is cleared. `loaded_` is set before
// `loadSections`, so a query made by the data source while it answers does not start another
// reload.
void TableView::reloadData() {
  hideDeleteConfirmation();
  for (auto& cell : cells_.takeAll()) enqueue(cell);
  selected_.clear();
  loaded_ = true;
  loadSections();
}

void TableView::loadIfNeeded() {
  if (!loaded_) reloadData();
}

long TableView::numberOfSections() {
  loadIfNeeded();
  return static_cast<long>(sections_.size());
}

long TableView::numberOfRowsInSection(long section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
  return static_cast<long>(sections_[static_cast<size_t>(section)].rows.size());
}

// Checks against the sections already loaded, without triggering a load.
bool TableView::exists(const IndexPath& path) const {
  return path.section >= 0 && path.section < static_cast<long>(sections_.size()) && path.row >= 0 &&
         path.row < static_cast<long>(sections_[static_cast<size_t>(path.section)].rows.size());
}

// --- Updates ----------------------------------------------------------------------------------------------------

void TableView::record(Update::Kind kind, std::vector<IndexPath> paths, TableViewRowAnimation animation) {
  // Every change goes to `updateLog_` with its animation; only kind and paths are kept for
  // applying. Outside `beginUpdates` the change is applied at once.
  updateLog_.push_back({kind, paths, animation});
  pending_.push_back({kind, std::move(paths)});
  // `std::exchange` empties `pending_` before the batch is applied, so a change recorded during
  // that call starts a new batch.
  if (updateDepth_ == 0) applyUpdates(std::exchange(pending_, {}));
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  if (updateDepth_ == 0) return;
  // An unmatched `endUpdates` is ignored; nested batches are applied only when the outermost one
  // ends.
  if (--updateDepth_ == 0) applyUpdates(std::exchange(pending_, {}));
}

void TableView::insertRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation) {
  record(Update::Kind::InsertRows, std::move(indexPaths), animation);
}

void TableView::deleteRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation) {
  record(Update::Kind::DeleteRows, std::move(indexPaths), animation);
}

void TableView::reloadRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation) {
  record(Update::Kind::ReloadRows, std::move(indexPaths), animation);
}

void TableView::applyUpdates(const std::vector<Pending>& pending) {
  if (!loaded_) {
    // Nothing was shown yet: the first load reads the data as it is now.
    reloadData();
    return;
  }
  hideDeleteConfirmation();
  // The sets merge repeats; `listed` counts paths before merging, so a path named twice in the
  // same kind (say, one row deleted twice gives 2 listed against 1 kept) marks the batch
  // inconsistent.
  std::set<IndexPath> deletes;
  std::set<IndexPath> inserts;
  std::set<IndexPath> reloads;
  for (const auto& p : pending) {
    auto& into = p.kind == Update::Kind::InsertRows ? inserts : p.kind == Update::Kind::DeleteRows ? deletes : reloads;
    into.insert(p.indexPaths.begin(), p.indexPaths.end());
  }
  size_t listed = 0;
  for (const auto& p : pending) listed += p.indexPaths.size();

  auto source = dataSource();
  bool consistent = source != nullptr && listed == deletes.size() + inserts.size() + reloads.size();
  // Deleted and reloaded rows must exist in the layout from before the update.
  for (const auto& d : deletes) consistent = consistent && exists(d);
  for (const auto& r : reloads) consistent = consistent && exists(r);
  if (consistent) {
    // The section count must not change. Each section's new count must equal its old count minus
    // deletes plus inserts: 5 rows with 1 delete and 2 inserts means the source must report 6.
    // Every insert must fall inside its section's new rows.
    const long sections = source->numberOfSectionsInTableView(*this);
    consistent = sections == static_cast<long>(sections_.size());
    for (long s = 0; consistent && s < sections; ++s) {
      long expected = static_cast<long>(sections_[static_cast<size_t>(s)].rows.size());
      for (const auto& d : deletes) expected -= d.section == s ? 1 : 0;
      for (const auto& i : inserts) expected += i.section == s ? 1 : 0;
      const long actual = source->numberOfRowsInSection(*this, s);
      consistent = actual == expected;
      for (const auto& i : inserts) consistent = consistent && (i.section != s || (i.row >= 0 && i.row < actual));
    }
    for (const auto& i : inserts) consistent = consistent && i.section >= 0 && i.section < sections;
  }
  // Any mismatch falls back to a full reload, which drops the selection and all visible cells.
  if (!consistent) {
    platform::consoleLog("TableView: the rows after an update do not match the data source; reloading the table");
    reloadData();
    return;
  }

  // Cells of reloaded rows go back to the queue, so the next `tile` asks the data source for fresh
  // ones.
  for (const auto& r : reloads) {
    if (auto it = cells_.visible.find(r); it != cells_.visible.end()) {
      enqueue(it->second);
      cells_.visible.erase(it);
    }
  }
  // Applies a mapping of old paths to new ones to the visible cells and the selection; a cell
  // whose row maps to nothing is enqueued, and its selection is dropped.
  auto shift = [this](auto&& moved) {
    std::map<IndexPath, std::shared_ptr<TableViewCell>> cells;
    for (auto& [path, cell] : cells_.visible) {
      if (auto to = moved(path)) {
        cells[*to] = cell;
      } else {
        enqueue(cell);
      }
    }
    cells_.visible = std::move(cells);
    std::set<IndexPath> chosen;
    for (const auto& path : selected_) {
      if (auto to = moved(path)) chosen.insert(*to);
    }
    selected_ = std::move(chosen);
  };
  // Deletes run from the last path back, so removing one row never moves a row still to be
  // removed: with (0,2) and (0,5), removing row 2 first would shift row 5 to 4.
  for (auto it = deletes.rbegin(); it != deletes.rend(); ++it) {
    const IndexPath gone = *it;
    shift([gone](const IndexPath& p) -> std::optional<IndexPath> {
      if (p == gone) return std::nullopt;
      if (p.section == gone.section && p.row > gone.row) return IndexPath{p.section, p.row - 1};
      return p;
    });
  }
  // Inserts run in ascending order, in the new numbering: inserting (0,1) and then (0,3) moves old
  // row 2 to 3 and then to 4, leaving new rows 1 and 3 empty.
  for (const auto& added : inserts) {
    shift([added](const IndexPath& p) -> std::optional<IndexPath> {
      if (p.section == added.section && p.row >= added.row) return IndexPath{p.section, p.row + 1};
      return p;
    });
  }
  // The heights the update leaves alone move with their rows; reloaded and inserted rows are measured anew.
  std::vector<std::vector<std::optional<double>>> known(sections_.size());
  for (size_t s = 0; s < sections_.size(); ++s) {
    const auto section = static_cast<long>(s);
    auto& heights = known[s];
    heights.assign(sections_[s].rows.begin(), sections_[s].rows.end());
    for (const auto& r : reloads) {
      if (r.section == section) heights[static_cast<size_t>(r.row)] = std::nullopt;
    }
    for (auto it = deletes.rbegin(); it != deletes.rend(); ++it) {
      if (it->section == section) heights.erase(heights.begin() + it->row);
    }
    for (const auto& i : inserts) {
      if (i.section != section) continue;
      // The insert position is clamped to the end of the list being built.
      heights.insert(heights.begin() + std::min<long>(i.row, static_cast<long>(heights.size())), std::nullopt);
    }
  }
  // Published only for this `loadSections` call; cleared right after, because `known` ends with
  // this method.
  heightsKeptByUpdate = &known;
  tableBeingUpdated = this;
  loadSections();
  heightsKeptByUpdate = nullptr;
  tableBeingUpdated = nullptr;
}

// --- Cells ------------------------------------------------------------------------------------------------------

void TableView::registerClass(const std::string& identifier, CellFactory factory) {
  cells_.registerClass(identifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  return cells_.dequeue(identifier);
}

// The index path is not used.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                            const IndexPath&) {
  return cells_.dequeueOrMake(identifier, "TableView");
}

// A null cell is ignored; the delete button is hidden before the cell is queued, so a reused cell
// does not show it for its new row.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  if (!cell) return;
  cell->hideDeleteConfirmation();
  cells_.enqueue(*this, cell);
}

// Applies table-wide state to a cell about to show or already visible: its selection from
// `selected_` and the separator style, colour and inset.
void TableView::prepare(TableViewCell& cell, const IndexPath& path) {
  cell.setSelected(selected_.count(path) > 0);
  cell.drawsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
  cell.separatorColor_ = separatorColor_;
  if (separatorInset_) cell.setSeparatorInset(*separatorInset_);
  cell.setNeedsDisplay();
}

// Uses `rowTops` only once `relayoutSections` has filled it with one entry per row plus one.
Rect TableView::rowRect(const IndexPath& path) const {
  const Section& section = sections_[static_cast<size_t>(path.section)];
  const auto row = static_cast<size_t>(path.row);
  if (section.rowTops.size() == section.rows.size() + 1) {
    return {0, section.rowTops[row], bounds().width(), section.rows[row]};
  }
  // Asked while the sections are being read (a data source asking during its heights): walked instead.
  double y = section.top + section.header;
  for (size_t r = 0; r < row; ++r) y += section.rows[r];
  return {0, y, bounds().width(), section.rows[row]};
}

// Returns the half-open range of rows meeting [minY, maxY]. With `rowTops` {54, 104, 154}, minY
// 100 and maxY 120: the first end above 100 is 104, row 0; the first top at or past 120 is at
// index 2, so rows 0 and 1.
std::pair<long, long> TableView::rowsBetween(const Section& section, double minY, double maxY) const {
  // rowTops[r + 1] is where row r ends.
  const auto& tops = section.rowTops;
  // A section with no rows has at most one entry, so it yields an empty range.
  if (tops.size() < 2) return {0, 0};
  const long first = std::upper_bound(tops.begin() + 1, tops.end(), minY) - (tops.begin() + 1);
  const long end = std::lower_bound(tops.begin() + first, tops.end() - 1, maxY) - tops.begin();
  return {first, std::max(first, end)};
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
  loadIfNeeded();
  return exists(indexPath) ? rowRect(indexPath) : Rect();
}

Rect TableView::rectForSection(long section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<size_t>(section)];
  return {0, s.top, bounds().width(), s.height};
}

Rect TableView::rectForHeaderInSection(long section) {
  loadIfNeeded();
  if (section < 0 || section >= static_cast<long>(sections_.size())) return {};
  const Section& s = sections_[static_cast<size_t>(section)];
  return {0, s.top, bounds().width(), s.header};
}

// The footer is the bottom strip of the section, as high as the footer; a missing section, or one
// of zero height, gives an empty rect.
Rect TableView::rectForFooterInSection(long section) {
  Rect whole = rectForSection(section);
  if (whole.isEmpty()) return {};
  const Section& s = sections_[static_cast<size_t>(section)];
  return {0, whole.maxY() - s.footer, whole.width(), s.footer};
}

// Lays out first so the visible cells match the current offset; rows off screen give no cell.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) {
  layoutIfNeeded();
  return cells_.visibleCell(indexPath);
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  return cells_.visibleCells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  return cells_.visiblePaths();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const { return cells_.pathOf(cell); }

// Example: a point at y 60 in a section whose rows end at {104, 154} picks row 0, and `contains`
// rejects points in headers, footers or outside the width.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  loadIfNeeded();
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    // Only the first row ending below the point can hold it.
    const long r = rowsBetween(sections_[static_cast<size_t>(s)], point.y, point.y).first;
    if (exists({s, r}) && rowRect({s, r}).contains(point)) return IndexPath{s, r};
  }
  return std::nullopt;
}

// --- Layout -----------------------------------------------------------------------------------------------------

void TableView::contentOffsetDidChange() {
  // Dragging hides any open delete button; every offset change re-tiles.
  if (isDragging()) hideDeleteConfirmation();
  setNeedsLayout();
}

void TableView::layoutSubviews() {
  loadIfNeeded();
  // The content width tracks the bounds width, so a change of width lays the sections out again.
  if (contentSize().width != bounds().width()) relayoutSections();
  tile();
}

void TableView::tile() {
  // A strong reference held for the whole pass, so that data source or delegate callbacks that
  // drop the table cannot destroy it mid-tile.
  auto keep = weak_from_this().lock();
  const Rect visible = bounds();
  const double width = visible.width();
  if (backgroundView_) {
    backgroundView_->setFrame(visible);
    sendSubviewToBack(*backgroundView_);
  }
  if (tableHeaderView_) tableHeaderView_->setFrame({0, 0, width, tableHeaderView_->frame().height()});

  // Rows with positive height that meet the visible bounds; rows of zero height never get a cell.
  std::vector<IndexPath> wanted;
  double end = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  for (long s = 0; s < static_cast<long>(sections_.size()); ++s) {
    Section& section = sections_[static_cast<size_t>(s)];
    const auto [first, past] = rowsBetween(section, visible.minY(), visible.maxY());
    for (long r = first; r < past; ++r) {
      const double h = section.rows[static_cast<size_t>(r)];
      if (h > 0 && Rect(0, section.rowTops[static_cast<size_t>(r)], width, h).intersects(visible)) {
        wanted.push_back({s, r});
      }
    }
    // The footer starts where the last row ends.
    const double y = section.rowTops.back();
    Rect header(0, section.top, width, section.header);
    Rect footer(0, y, width, section.footer);
    // Adds a view the first time it shows and removes it once it leaves the visible bounds; a zero
    // height counts as hidden.
    auto place = [this, &visible](const std::shared_ptr<View>& view, const Rect& rect) {
      if (!view) return;
      const bool shown = rect.height() > 0 && rect.intersects(visible);
      if (shown) {
        if (view->superview().get() != this) addSubview(view);
        view->setFrame(rect);
      } else if (view->superview().get() == this) {
        view->removeFromSuperview();
      }
    };
    place(section.headerView, header);
    place(section.footerView, footer);
    // Tracks the bottom of the last section, where the table footer is placed.
    end = y + section.footer;
  }
  if (tableFooterView_) tableFooterView_->setFrame({0, end, width, tableFooterView_->frame().height()});

  auto source = dataSource();
  // Of the helpers handed over: unwanted cells are enqueued, paths are checked and framed against
  // the loaded sections, new cells come from the data source (none without one), and the last
  // helper prepares, frames and inserts a cell and tells the delegate it will show.
  cells_.layOut(
      wanted, [this](const auto& cell) { enqueue(cell); }, [this](const IndexPath& path) { return exists(path); },
      [this](const IndexPath& path) { return rowRect(path); },
      [this, &source](const IndexPath& path) { return source ? source->cellForRowAtIndexPath(*this, path) : nullptr; },
      [this](const std::shared_ptr<TableViewCell>& cell, const IndexPath& path, const Rect& frame) {
        prepare(*cell, path);
        cell->setFrame(frame);
        // Inserted at the bottom, just above any background view, so headers, footers and the
        // index strip lie above the cells.
        insertSubview(cell, backgroundView_ ? 1 : 0);
        if (auto watcher = delegate()) watcher->willDisplayCell(*this, *cell, path);
      });
  // The rows lie in the tree in their order, so that a description reads from the top.
  size_t position = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
  for (auto& [path, cell] : cells_.visible) {
    if (cell->superview().get() != this) continue;
    if (position >= subviews().size() || subviews()[position] != cell) insertSubview(cell, position);
    ++position;
  }

  if (!indexTitles_.empty()) {
    if (!indexView_) {
      // The strip is made once; its callback holds the table weakly, because the table holds the
      // strip and a strong capture would keep both alive.
      auto made = std::make_shared<TableIndexView>();
      std::weak_ptr<View> weakTable = weak_from_this();
      made->touched = [weakTable](const std::string& title) {
        if (auto table = std::static_pointer_cast<TableView>(weakTable.lock())) table->touchSectionIndexTitle(title);
      };
      indexView_ = made;
    }
    auto& index = static_cast<TableIndexView&>(*indexView_);
    index.titles = indexTitles_;
    index.color = indexColor_;
    index.setBackgroundColor(indexBackground_);
    const EdgeInsets& inset = contentInset();
    // The strip runs the visible height inside the content insets along the right edge; the bounds
    // include the offset, so it stays in place on screen while scrolling.
    index.setFrame({visible.maxX() - kIndexWidth, visible.y() + inset.top, kIndexWidth,
                    std::max(0.0, visible.height() - inset.top - inset.bottom)});
    if (index.superview().get() != this) addSubview(indexView_);
    // Brought to the front over the cells inserted in this pass.
    bringSubviewToFront(index);
    index.setNeedsDisplay();
  } else if (indexView_ && indexView_->superview().get() == this) {
    indexView_->removeFromSuperview();
  }
}

// --- Scrolling and selection ------------------------------------------------------------------------------------

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  // Example for Middle: a row at 500 with height 50, top inset 0 and 400 visible gives offset 525
  // - 200 = 325. None scrolls only if the row reaches past the top or bottom edge.
  loadIfNeeded();
  if (!exists(indexPath)) return;
  const Rect row = rowRect(indexPath);
  const EdgeInsets& inset = contentInset();
  const double visibleHeight = bounds().height() - inset.top - inset.bottom;
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = row.y() - inset.top;
      break;
    case TableViewScrollPosition::Middle:
      y = row.midY() - inset.top - visibleHeight / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = row.maxY() - inset.top - visibleHeight;
      break;
    case TableViewScrollPosition::None:
      if (row.y() < y + inset.top) y = row.y() - inset.top;
      if (row.maxY() > y + inset.top + visibleHeight) y = row.maxY() - inset.top - visibleHeight;
      break;
  }
  // Clamped to the scroll view's offset range, so rows near the ends cannot be brought further
  // than the content allows.
  y = std::max(minimumContentOffset().y, std::min(y, maximumContentOffset().y));
  setContentOffset({contentOffset().x, y}, animated);
}

// `selected_` is ordered, so with several rows chosen this returns the lowest section and row.
std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated,
                                     TableViewScrollPosition position) {
  loadIfNeeded();
  // Without multiple selection, or for a null path, all rows are deselected first from a copy,
  // since deselecting erases from `selected_`; a path that does not exist still clears the old
  // selection.
  if (!allowsMultipleSelection_ || !indexPath) {
    std::vector<IndexPath> before(selected_.begin(), selected_.end());
    for (const auto& p : before) deselectRowAtIndexPath(p, animated);
  }
  if (!indexPath || !exists(*indexPath)) return;
  selected_.insert(*indexPath);
  if (auto it = cells_.visible.find(*indexPath); it != cells_.visible.end()) it->second->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(*indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  selected_.erase(indexPath);
  if (auto it = cells_.visible.find(indexPath); it != cells_.visible.end()) it->second->setSelected(false, animated);
}

// The animation flag is ignored; any change of editing hides an open delete button.
void TableView::setEditing(bool editing, bool) {
  editing_ = editing;
  hideDeleteConfirmation();
}

// --- A person's acts --------------------------------------------------------------------------------------------

void TableView::tapRow(const IndexPath& indexPath) {
  // While a delete button shows, a tap only hides it and selects nothing.
  auto keep = weak_from_this().lock();
  if (confirming_.lock()) {
    hideDeleteConfirmation();
    return;
  }
  loadIfNeeded();
  if (!allowsSelection_ || !exists(indexPath)) return;
  auto watcher = delegate();
  // The two helpers report each deselection and selection to the delegate after updating
  // `selected_` and the visible cell.
  tapToChoose(
      selected_, indexPath, allowsMultipleSelection_,
      [this, &watcher](const IndexPath& path) {
        deselectRowAtIndexPath(path, false);
        if (watcher) watcher->didDeselectRowAtIndexPath(*this, path);
      },
      [this, &watcher](const IndexPath& path) {
        selected_.insert(path);
        if (auto cell = cells_.visibleCell(path)) cell->setSelected(true);
        if (watcher) watcher->didSelectRowAtIndexPath(*this, path);
      });
}

// Needs a data source that commits edits, a visible cell, a row the source allows editing and the
// Delete style, which is assumed with no delegate; any other case returns false and shows nothing.
bool TableView::swipeToDeleteRow(const IndexPath& indexPath) {
  auto source = dataSource();
  if (!dynamic_cast<TableViewCommitEditing*>(source.get())) return false;
  auto cell = cellForRowAtIndexPath(indexPath);
  if (!cell || !source->canEditRowAtIndexPath(*this, indexPath)) return false;
  auto watcher = delegate();
  const auto style =
      watcher ? watcher->editingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
  if (style != TableViewCellEditingStyle::Delete) return false;
  hideDeleteConfirmation();
  const std::string title =
      watcher ? watcher->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : std::string("删除");
  // Held weakly because the cell keeps the callback; the row's path is looked up when the button
  // is tapped, since updates may have moved the row since the swipe.
  std::weak_ptr<TableView> weakTable = std::static_pointer_cast<TableView>(shared_from_this());
  std::weak_ptr<TableViewCell> weakCell = cell;
  cell->showDeleteConfirmation(title, [weakTable, weakCell] {
    auto table = weakTable.lock();
    auto row = weakCell.lock();
    if (!table || !row) return;
    auto path = table->indexPathForCell(*row);
    table->hideDeleteConfirmation();
    auto source = table->dataSource();
    auto* commit = dynamic_cast<TableViewCommitEditing*>(source.get());
    if (path && commit) commit->commitEditingStyle(*table, TableViewCellEditingStyle::Delete, *path);
  });
  confirming_ = cell;
  return true;
}

void TableView::hideDeleteConfirmation() {
  if (auto cell = confirming_.lock()) cell->hideDeleteConfirmation();
  confirming_.reset();
}

std::vector<std::string> TableView::sectionIndexTitles() {
  loadIfNeeded();
  return indexTitles_;
}

// The first matching title is used. A section the data source reports out of range still returns
// true but does not scroll. Otherwise the section top is brought just under the top inset: top 800
// with inset 64 gives offset 736, clamped to the scroll range.
bool TableView::touchSectionIndexTitle(const std::string& title) {
  loadIfNeeded();
  auto it = std::find(indexTitles_.begin(), indexTitles_.end(), title);
  if (it == indexTitles_.end()) return false;
  auto source = dataSource();
  if (!source) return false;
  const long section = source->sectionForSectionIndexTitle(*this, title, it - indexTitles_.begin());
  if (section < 0 || section >= static_cast<long>(sections_.size())) return true;
  double y = sections_[static_cast<size_t>(section)].top - contentInset().top;
  y = std::max(minimumContentOffset().y, std::min(y, maximumContentOffset().y));
  setContentOffset({contentOffset().x, y});
  return true;
}

}  // namespace ui

// A scrolling list of sections of rows, filled by a data source and watched by a delegate (both held weakly).
//
// When the table asks:
// - reloadData (and the first layout of a table never loaded) asks at once: the number of sections, then for
//   each section in order its number of rows, its header and footer (title, view, height) and the height of
//   each of its rows. The header and footer views are kept until the next reload or update.
// - Cells are asked at layout (describing, drawing, acting on the screen, or visibleCells and its kind), only
//   for the rows that meet the visible bounds, top to bottom, each followed by willDisplayCell. A cell that
//   leaves the visible bounds goes to the reuse queue of its identifier; one that stays keeps its row.
// - Insertions, deletions and reloads of rows apply at once, or at endUpdates when inside beginUpdates: the
//   data source's counts are asked again and must equal the old ones minus the deletions plus the insertions
//   (deletions are read against the old rows, insertions against the new); the visible cells and the selection
//   follow their rows, and the content offset stays where it is (a caller that wants the visible rows kept in
//   place sets the offset itself, inside the updates). Counts that do not add up are written to the console
//   and the whole table is reloaded instead. Each update is recorded with its animation kind (updates()).
//
// Heights: a row is rowHeight high (44) unless the delegate gives TableViewRowHeights. A section's header and
// footer are sectionHeaderHeight and sectionFooterHeight high (22 by default) when they have a title or a view,
// unless the delegate gives TableViewSectionHeights; without either they are 0 in a plain table and 10 in a
// grouped one. Headers scroll with their rows. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CellReuse.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(TableView&) { return 1; }
  virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
  // Usually a dequeued cell; a null cell leaves the row empty.
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::optional<std::string> titleForHeaderInSection(TableView&, long /*section*/) { return std::nullopt; }
  virtual std::optional<std::string> titleForFooterInSection(TableView&, long /*section*/) { return std::nullopt; }
  // The letters of the index along the right edge; none: no index.
  virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView&) { return {}; }
  virtual long sectionForSectionIndexTitle(TableView&, const std::string& /*title*/, long index) { return index; }
  virtual bool canEditRowAtIndexPath(TableView&, const IndexPath&) { return true; }
};

// A data source that commits edits; only its rows can be swiped to delete.
class TableViewCommitEditing {
 public:
  virtual ~TableViewCommitEditing() = default;
  virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style,
                                  const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, long /*section*/) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, long /*section*/) { return nullptr; }
  virtual void didSelectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual void didDeselectRowAtIndexPath(TableView&, const IndexPath&) {}
  virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::string titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) { return "删除"; }
};

// A delegate whose rows differ in height.
class TableViewRowHeights {
 public:
  virtual ~TableViewRowHeights() = default;
  virtual double heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

// A delegate that gives every section's header and footer its height.
class TableViewSectionHeights {
 public:
  virtual ~TableViewSectionHeights() = default;
  virtual double heightForHeaderInSection(TableView& tableView, long section) = 0;
  virtual double heightForFooterInSection(TableView& tableView, long section) = 0;
};

class TableView : public ScrollView {
 public:
  // One update, as tests look back on it.
  struct Update {
    enum class Kind { InsertRows, DeleteRows, ReloadRows };
    Kind kind;
    std::vector<IndexPath> indexPaths;
    TableViewRowAnimation animation;
  };
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

  explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  // --- Data source and delegate, not kept alive. The delegate is also the scroll view's.
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) { dataSource_ = dataSource; }
  std::shared_ptr<TableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

  // --- Look.
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  const Color& separatorColor() const { return separatorColor_; }
  void setSeparatorColor(const Color& color);
  // The inset given to every cell the table shows; none: each cell keeps its own.
  const std::optional<EdgeInsets>& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(std::optional<EdgeInsets> insets);
  const EdgeInsets& layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(const EdgeInsets& margins) { layoutMargins_ = margins; }
  // Fills the visible bounds behind the rows and stays in place while they scroll.
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  // Above the first section and below the last, as wide as the table, as high as their own frames.
  const std::shared_ptr<View>& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(std::shared_ptr<View> view);
  // The section index runs the visible height along the right edge; its letters stand this far apart in a column
  // centred on that height (closer only when the height holds no more of them).
  static constexpr double kSectionIndexPitch = 14;
  // An index title that stands for the search mark: the index draws a magnifier in its place, and the screen's text
  // reads it "[search]". A touch on it is the data source's to answer, as on any title.
  static constexpr const char* kSectionIndexSearch = "{search}";
  const Color& sectionIndexColor() const { return indexColor_; }
  void setSectionIndexColor(const Color& color) { indexColor_ = color; }
  const Color& sectionIndexBackgroundColor() const { return indexBackground_; }
  void setSectionIndexBackgroundColor(const Color& color) { indexBackground_ = color; }
  const Color& sectionIndexTrackingBackgroundColor() const { return indexTracking_; }
  void setSectionIndexTrackingBackgroundColor(const Color& color) { indexTracking_ = color; }

  // --- Data.
  void reloadData();
  long numberOfSections();
  long numberOfRowsInSection(long section);
  void beginUpdates();
  void endUpdates();
  void insertRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(std::vector<IndexPath> indexPaths, TableViewRowAnimation animation);
  const std::vector<Update>& updates() const { return updateLog_; }

  // --- Cells. A registered identifier makes a cell when its queue is empty, for the form with an index path.
  void registerClass(const std::string& identifier, CellFactory factory);
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                   const IndexPath& indexPath);
  // Visible rows only (laid out first); null for a row off screen.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath);
  std::vector<std::shared_ptr<TableViewCell>> visibleCells();
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  // In content coordinates; empty for a row or section that does not exist.
  Rect rectForRowAtIndexPath(const IndexPath& indexPath);
  Rect rectForSection(long section);
  Rect rectForHeaderInSection(long section);
  Rect rectForFooterInSection(long section);

  // --- Scrolling. Nothing happens for a row that does not exist.
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // --- Selection. Code that selects or deselects does not tell the delegate; a person's tap does.
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  // --- Editing.
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);

  // --- A person's acts, as the helpers of Interaction.h perform them.
  // A tap on a visible row: while a delete button shows it only hides it; otherwise, when selection is
  // allowed, the row is selected (deselecting the one before it, which the delegate hears of first), or in
  // multiple selection toggled, and the delegate told.
  void tapRow(const IndexPath& indexPath);
  // The swipe that reveals a row's delete button; false when the row cannot be deleted (no committing data
  // source, an uneditable row, an editing style other than delete, or the row off screen). A tap on the button
  // commits the deletion through the data source.
  bool swipeToDeleteRow(const IndexPath& indexPath);
  // A touch on a letter of the section index: the section it names comes to the top as far as the range
  // lets it. False when the index has no such letter.
  bool touchSectionIndexTitle(const std::string& title);
  // The index along the right edge, as it shows; empty without one.
  std::vector<std::string> sectionIndexTitles();

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct Section {
    double top = 0;
    double header = 0;
    double footer = 0;
    std::vector<double> rows;
    // Where each row starts in the content, and after the last one where the footer starts (rows + 1 entries,
    // set by relayoutSections): finding a row or the visible ones costs a search, not a walk of a long list.
    std::vector<double> rowTops;
    double height = 0;  // header, rows and footer
    std::optional<std::string> headerTitle;
    std::optional<std::string> footerTitle;
    std::shared_ptr<View> headerView;
    std::shared_ptr<View> footerView;
  };
  struct Pending {
    Update::Kind kind;
    std::vector<IndexPath> indexPaths;
  };

  void loadSections();
  void relayoutSections();
  void applyUpdates(const std::vector<Pending>& pending);
  void record(Update::Kind kind, std::vector<IndexPath> paths, TableViewRowAnimation animation);
  bool exists(const IndexPath& path) const;
  Rect rowRect(const IndexPath& path) const;
  // The rows of a section that may meet [minY, maxY): from the first whose bottom passes minY, up to the
  // first that starts at maxY or below.
  std::pair<long, long> rowsBetween(const Section& section, double minY, double maxY) const;
  void tile();
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void prepare(TableViewCell& cell, const IndexPath& path);
  void hideDeleteConfirmation();
  void loadIfNeeded();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 22;
  double sectionFooterHeight_ = 22;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  Color separatorColor_ = Color::rgb255(200, 199, 204);
  std::optional<EdgeInsets> separatorInset_;
  EdgeInsets layoutMargins_{8, 15, 8, 15};
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> tableHeaderView_;
  std::shared_ptr<View> tableFooterView_;
  std::shared_ptr<View> indexView_;
  Color indexColor_ = Color::rgb255(0, 122, 255);
  Color indexBackground_ = Color::clearColor();
  Color indexTracking_ = Color::clearColor();
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool editing_ = false;

  bool loaded_ = false;
  std::vector<Section> sections_;
  std::vector<std::string> indexTitles_;
  CellReuse<TableViewCell> cells_;
  std::set<IndexPath> selected_;
  std::weak_ptr<TableViewCell> confirming_;
  int updateDepth_ = 0;
  std::vector<Pending> pending_;
  std::vector<Update> updateLog_;
};

}  // namespace ui

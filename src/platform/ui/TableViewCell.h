// A row of a table: a content view holding the image, the text and the detail text placed by the cell's
// style, an accessory at the right edge, backgrounds for the normal and the selected look, and a separator
// line along its bottom. Screens build their own rows in code: subclasses add their views to contentView in
// their constructor. A label or image view of the cell's own is in the content view only while it has
// something to show. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class Button;

// Default: image and text on one line. Value1: the whole text on the left, the detail right-aligned in grey in the
// room left beside it (its first line, cut with "…" where more follows). Value2: a small blue text in a 67-point
// column, the detail after it. Subtitle: the text over a small detail.
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
// The non-none kinds take a 33-point column at the right edge.
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  static constexpr double kAccessoryWidth = 33;
  static constexpr double kMargin = 15;

  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default, std::string reuseIdentifier = {});

  TableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
  // Null in the default style.
  const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // Shown in place of the accessory type, 15 points from the right edge, centred vertically.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);
  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  // Fill the cell behind the content view; the selected one shows over the other while the cell is selected
  // or highlighted with a selection style.
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);

  // Where the separator runs (left and right are kept from the edges); 15 points from the left by default.
  const EdgeInsets& separatorInset() const { return separatorInset_; }
  void setSeparatorInset(const EdgeInsets& insets) { separatorInset_ = insets; }
  const EdgeInsets& layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(const EdgeInsets& margins) { layoutMargins_ = margins; }

  // Before the table hands the cell out again from its reuse queue.
  virtual void prepareForReuse() {}
  // After a cell was made as its layout resource describes it (see TableViewCellUtils in the views).
  virtual void awakeFromNib() {}

  // The delete button a swipe reveals (titled by the table's delegate); null when none shows.
  const std::shared_ptr<Button>& deleteConfirmationButton() const { return deleteButton_; }

  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 private:
  friend class TableView;
  void showDeleteConfirmation(const std::string& title, std::function<void()> confirmed);
  void hideDeleteConfirmation();
  void updateBackgrounds();

  TableViewCellStyle style_;
  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<Button> deleteButton_;
  bool selected_ = false;
  bool highlighted_ = false;
  EdgeInsets separatorInset_{0, kMargin, 0, 0};
  EdgeInsets layoutMargins_{8, 8, 8, 8};
  // Set by the table that shows the cell.
  bool drawsSeparator_ = false;
  Color separatorColor_;
};

}  // namespace ui

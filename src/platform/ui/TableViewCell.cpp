/*
 * Builds a cell's parts for its style, keeps the selected background in step with the selected and
 * highlighted state, and places every part on each layout pass. The constructor always makes the
 * content view, text label and image view, and makes a detail label only for the three non-default
 * styles. layoutSubviews first takes the accessory and any delete button off the right edge and
 * sizes the content view to what is left. It then adds or removes the labels and the image by
 * whether they have content, and frames them by style. drawRect paints what has no view of its
 * own: the grey selection fill, the drawn accessory and the separator line.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

// Filled by drawRect behind a selected or highlighted cell only when the cell has no selected
// background view.
const Color kSelectedGrey = Color::rgb255(217, 217, 217);
const Color kDetailGrey = Color::rgb255(142, 142, 147);
const Color kDeleteRed = Color::rgb255(255, 59, 48);
// Width of the Value2 title column; the detail starts kGap after it, at 15 + 67 + 6 = 88 points
// from the left.
constexpr double kValue2Column = 67;
constexpr double kGap = 6;

// Keeps a part of the cell in `parent` exactly while it has something to show.
void showWhile(bool shown, const std::shared_ptr<View>& part, View& parent) {
  // A part the style never made, such as the detail label of a Default cell, is null and skipped.
  if (!part) return;
  // Compared against this parent itself, so a part that sits in any other view counts as outside.
  const bool inside = part->superview().get() == &parent;
  if (shown && !inside) parent.addSubview(part);
  if (!shown && inside) part->removeFromSuperview();
}

// Takes the label's own fitting size for the width limit and clamps its width to that limit, never
// below 0; a label wanting 200 points with a limit of 120 gets 120, and a negative limit gives
// width 0.
Size fitted(const Label& label, double maxWidth) {
  Size size = label.sizeThatFits({maxWidth, 0});
  return {std::min(size.width, std::max(0.0, maxWidth)), size.height};
}

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(std::make_shared<View>(Rect(0, 0, 320, 44))),
      textLabel_(std::make_shared<Label>()),
      imageView_(std::make_shared<ImageView>()) {
  setBackgroundColor(Color::whiteColor());
  addSubview(contentView_);
  textLabel_->setFont(Font::systemFont(17));
  // Only Value1, Value2 and Subtitle make a detail label, so detailTextLabel_ stays null in the
  // Default style and the code below checks it before use.
  switch (style_) {
    case TableViewCellStyle::Default:
      break;
    case TableViewCellStyle::Value1:
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setTextColor(kDetailGrey);
      detailTextLabel_->setTextAlignment(TextAlignment::Right);
      break;
    case TableViewCellStyle::Value2:
      textLabel_->setFont(Font::boldSystemFont(12));
      textLabel_->setTextColor(Color::rgb255(0, 122, 255));
      textLabel_->setTextAlignment(TextAlignment::Right);
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setFont(Font::systemFont(15));
      break;
    case TableViewCellStyle::Subtitle:
      detailTextLabel_ = std::make_shared<Label>();
      detailTextLabel_->setFont(Font::systemFont(12));
      break;
  }
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
  setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  // The old view is removed only while it is still this cell's subview, so a view already moved
  // elsewhere is left there.
  if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_ && backgroundView_->superview().get() == this) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  // Index 0 puts it beneath the content view and every other part.
  if (backgroundView_) insertSubview(backgroundView_, 0);
  updateBackgrounds();
  setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
  if (selectedBackgroundView_ && selectedBackgroundView_->superview().get() == this) {
    selectedBackgroundView_->removeFromSuperview();
  }
  selectedBackgroundView_ = std::move(view);
  // Goes just above the normal background (index 1 when there is one) and still under the content
  // view.
  if (selectedBackgroundView_) insertSubview(selectedBackgroundView_, backgroundView_ ? 1 : 0);
  updateBackgrounds();
  setNeedsLayout();
}

// The animated flag is ignored; the look changes at once.
void TableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateBackgrounds();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateBackgrounds();
}

void TableViewCell::updateBackgrounds() {
  // setNeedsDisplay below runs even without a selected background view, because drawRect then
  // paints the grey fill itself.
  if (selectedBackgroundView_) {
    selectedBackgroundView_->setHidden(
        !((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None));
  }
  setNeedsDisplay();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> confirmed) {
  // Any button already showing is removed first, so a cell has at most one delete button.
  hideDeleteConfirmation();
  deleteButton_ = std::make_shared<Button>();
  deleteButton_->setTitle(title, ControlState::Normal);
  deleteButton_->setTitleColor(Color::whiteColor(), ControlState::Normal);
  deleteButton_->setBackgroundColor(kDeleteRed);
  // A null callback makes a tap on the button do nothing.
  deleteButton_->addTarget(ControlEvents::TouchUpInside, [confirmed = std::move(confirmed)](Control&) {
    if (confirmed) confirmed();
  });
  addSubview(deleteButton_);
  setNeedsLayout();
}

void TableViewCell::hideDeleteConfirmation() {
  if (!deleteButton_) return;
  deleteButton_->removeFromSuperview();
  deleteButton_.reset();
  setNeedsLayout();
}

// At width 320, a 24-point accessory view sits at x 281 and the content ends there, while an
// accessory type alone ends it at 287. A delete button is its fitting width plus 30, and the
// content ends at whichever edge lies further left.
void TableViewCell::layoutSubviews() {
  const double w = bounds().width();
  const double h = bounds().height();
  double contentRight = w;
  if (accessoryView_) {
    Size a = accessoryView_->frame().size;
    accessoryView_->setFrame({w - kMargin - a.width, (h - a.height) / 2, a.width, a.height});
    contentRight = w - kMargin - a.width;
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    contentRight = w - kAccessoryWidth;
  }
  if (deleteButton_) {
    const double dw = deleteButton_->sizeThatFits({}).width + 2 * kMargin;
    deleteButton_->setFrame({w - dw, 0, dw, h});
    contentRight = std::min(contentRight, w - dw);
  }
  contentView_->setFrame({0, 0, contentRight, h});
  // Both backgrounds cover the whole cell, not just the content view.
  if (backgroundView_) backgroundView_->setFrame(bounds());
  if (selectedBackgroundView_) selectedBackgroundView_->setFrame(bounds());

  View& content = *contentView_;
  // Parts join or leave the content view only here, so text set after a layout shows at the next
  // one.
  showWhile(imageView_->image() != nullptr, imageView_, content);
  showWhile(!textLabel_->text().empty(), textLabel_, content);
  showWhile(detailTextLabel_ && !detailTextLabel_->text().empty(), detailTextLabel_, content);

  double x = kMargin;
  // The image keeps its width but is never taller than the row; a 29-point image puts the text at
  // 15 + 29 + 15 = 59.
  if (imageView_->image()) {
    Size image = imageView_->image()->size();
    const double ih = std::min(image.height, h);
    imageView_->setFrame({kMargin, (h - ih) / 2, image.width, ih});
    x = kMargin + image.width + kMargin;
  }
  const double available = std::max(0.0, contentRight - x - kMargin);
  const bool hasDetail = detailTextLabel_ && !detailTextLabel_->text().empty();
  switch (style_) {
    case TableViewCellStyle::Default:
      textLabel_->setFrame({x, 0, available, h});
      break;
    case TableViewCellStyle::Value1: {
      // The title is whole and the value takes the room left beside it, cut with "…" when longer, as a
      // phone's value row keeps what the row is named.
      Size text = fitted(*textLabel_, available);
      textLabel_->setFrame({x, (h - text.height) / 2, text.width, text.height});
      // The detail gets what the title leaves, less the gap when the title has width: 275
      // available and a 100-point title leave 169.
      const double room = std::max(0.0, available - text.width - (text.width > 0 ? kGap : 0));
      Size detail = hasDetail ? fitted(*detailTextLabel_, room) : Size{};
      // Right-aligned a margin inside contentRight; with no detail the frame has zero size.
      detailTextLabel_->setFrame(
          {contentRight - kMargin - detail.width, (h - detail.height) / 2, detail.width, detail.height});
      break;
    }
    case TableViewCellStyle::Value2: {
      Size text = fitted(*textLabel_, kValue2Column);
      // The frame takes the full column width whatever the text measures, so right-aligned titles
      // line up at the column's edge.
      textLabel_->setFrame({kMargin, (h - text.height) / 2, kValue2Column, text.height});
      const double dx = kMargin + kValue2Column + kGap;
      Size detail = fitted(*detailTextLabel_, std::max(0.0, contentRight - dx - kMargin));
      detailTextLabel_->setFrame({dx, (h - detail.height) / 2, detail.width, detail.height});
      break;
    }
    case TableViewCellStyle::Subtitle: {
      Size text = fitted(*textLabel_, available);
      Size detail = hasDetail ? fitted(*detailTextLabel_, available) : Size{};
      // Both labels are centred as one block; with no detail its height is 0 and the text alone is
      // centred.
      const double top = (h - text.height - detail.height) / 2;
      textLabel_->setFrame({x, top, available, text.height});
      detailTextLabel_->setFrame({x, top + text.height, available, detail.height});
      break;
    }
  }
}

void TableViewCell::drawRect(GraphicsContext& context, const Rect& rect) {
  if ((selected_ || highlighted_) && selectionStyle_ != TableViewCellSelectionStyle::None && !selectedBackgroundView_) {
    context.setFillColor(kSelectedGrey);
    context.fillRect(rect);
  }
  const double w = rect.width();
  const double h = rect.height();
  // Drawn only without an accessory view, centred in the 33-point column at x = w - 16.5.
  if (!accessoryView_ && accessoryType_ != TableViewCellAccessoryType::None) {
    const double cx = w - kAccessoryWidth / 2;
    const double cy = h / 2;
    context.setLineWidth(2);
    if (accessoryType_ == TableViewCellAccessoryType::Checkmark) {
      context.setStrokeColor(tintColor());
      context.moveTo({cx - 7, cy});
      context.lineTo({cx - 2, cy + 5});
      context.lineTo({cx + 7, cy - 5});
    } else {
      context.setStrokeColor(Color::rgb255(199, 199, 204));
      context.moveTo({cx - 3, cy - 6});
      context.lineTo({cx + 3, cy});
      context.lineTo({cx - 3, cy + 6});
    }
    context.strokePath();
  }
  if (drawsSeparator_) {
    // One device pixel high: 0.5 points at scale 2, and a scale below 1 counts as 1.
    const double line = 1 / std::max(1.0, Screen::mainScale());
    context.setFillColor(separatorColor_);
    context.fillRect({separatorInset_.left, h - line, w - separatorInset_.left - separatorInset_.right, line});
  }
}

}  // namespace ui

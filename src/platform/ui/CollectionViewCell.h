// An item of a collection view: a content view for the item's own views, over a background and, while
// selected or highlighted, a selected background. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ui {

class CollectionViewCell : public View {
 public:
  explicit CollectionViewCell(Rect frame = {});

  // The identifier the cell was dequeued under; empty for a cell made otherwise.
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  // Before the collection view hands the cell out again from its reuse queue.
  virtual void prepareForReuse() {}

  void layoutSubviews() override;

 private:
  friend class CollectionView;
  void updateBackgrounds();

  std::string reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui

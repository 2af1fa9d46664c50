// The header or footer a table shows for a section title: the title in one line, 15 points from the left,
// on a light grey band in a plain table and on the table's background in a grouped one. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class TableViewHeaderFooterView : public View {
 public:
  explicit TableViewHeaderFooterView(Rect frame = {});

  const std::shared_ptr<Label>& textLabel() const { return textLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<Label> textLabel_;
};

}  // namespace ui

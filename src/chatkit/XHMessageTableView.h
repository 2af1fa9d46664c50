// The chat screen's message table. A type of its own so that the keyboard tracking of the chat screens can be
// attached to the message list alone. Main thread.
#pragma once

#include "platform/ui/TableView.h"

class XHMessageTableView : public ui::TableView {
 public:
  explicit XHMessageTableView(ui::Rect frame = {}, ui::TableViewStyle style = ui::TableViewStyle::Plain)
      : ui::TableView(frame, style) {}
};

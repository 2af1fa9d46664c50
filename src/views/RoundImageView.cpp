#include "views/RoundImageView.h"

// Clips to a circle whose radius is set only here, from the starting width.
RoundImageView::RoundImageView(ui::Rect frame) : ImageView(frame) {
  setClipsToBounds(true);
  setCornerRadius(frame.width() / 2);
}

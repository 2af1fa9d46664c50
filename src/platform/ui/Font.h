// Fonts of labels and buttons. The app only asks for the system font and its bold form by size; the text
// metrics model (TextMetrics) gives their sizes and the renderer draws them with a CJK font. A value; any thread.
#pragma once

namespace ui {

enum class FontWeight { Regular, Bold };

struct Font {
  double pointSize = 17;
  FontWeight weight = FontWeight::Regular;

  static Font systemFont(double size) { return {size, FontWeight::Regular}; }
  static Font boldSystemFont(double size) { return {size, FontWeight::Bold}; }

  // Vertical metrics of the documented text model (see TextMetrics); a line is ascender − descender high.
  double ascender() const;
  double descender() const;  // negative, below the baseline
  double lineHeight() const;

  bool operator==(const Font&) const = default;
};

}  // namespace ui

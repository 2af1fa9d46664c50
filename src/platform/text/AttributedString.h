// Text with display attributes (font, colour) on ranges of it, for labels that highlight part of their text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A UTF-8 text and a partition of it into runs, each with the attributes its characters carry. Ranges are in
// bytes of the UTF-8 text, which is how the text renderer indexes; callers that start from UTF-16 positions
// convert first. A value; any thread.
class AttributedString {
 public:
  struct Font {
    // Empty: the platform's system font.
    std::string name;
    double pointSize = 0;

    static Font systemFont(double pointSize) { return Font{{}, pointSize}; }
    bool isSystemFont() const { return name.empty(); }
    bool operator==(const Font&) const = default;
  };

  // Components from 0 to 1.
  struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // From components from 0 to 255, the way the app's colours are written down.
    static Color rgb(int red, int green, int blue, double alpha = 1) {
      return Color{red / 255.0, green / 255.0, blue / 255.0, alpha};
    }
    bool operator==(const Color&) const = default;
  };

  // Unset attributes leave the renderer's (the label's) own.
  struct Attributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    // The address a detected link or phone number leads to ("NSLink"); drawing shows only the colour.
    std::optional<std::string> link = std::nullopt;

    bool empty() const { return !font && !foregroundColor && !link; }
    bool operator==(const Attributes&) const = default;
  };

  struct Run {
    size_t location = 0;
    size_t length = 0;
    Attributes attributes;

    bool operator==(const Run&) const = default;
  };

  AttributedString() = default;
  // The whole text without attributes.
  explicit AttributedString(std::string text);

  const std::string& string() const { return text_; }
  size_t length() const { return text_.size(); }

  // Sets the attributes that `attributes` holds on the range, keeping the others the characters already carry.
  // The range is cut to the text; an empty one changes nothing. Costs a search and the runs the range covers, so a
  // text given many ranges (a page of links) costs each range its own length.
  void addAttributes(const Attributes& attributes, size_t location, size_t length);

  // The attributes of the byte at `index`; none beyond the end.
  Attributes attributesAt(size_t index) const;

  // The runs in order, covering the whole text; neighbours always differ in their attributes. Empty for the
  // empty text.
  const std::vector<Run>& runs() const { return runs_; }

  bool operator==(const AttributedString&) const = default;

 private:
  // The index of the run that holds the byte at `offset`, which lies inside the text.
  size_t runAt(size_t offset) const;
  // Makes a run boundary at `offset` and returns the index of the run that starts there (the number of runs at the
  // text's end).
  size_t splitAt(size_t offset);
  // Joins neighbours with the same attributes among the runs [first, last) and the run on each side of them.
  void coalesce(size_t first, size_t last);

  std::string text_;
  std::vector<Run> runs_;
};

}  // namespace platform

/*
 * Makes the keyboard's keys as subviews, lays them out and routes taps back to the board.
 * showKeysFor picks a page from the input's keyboard type and clears shift. build() discards every
 * key and makes the page's keys in a fixed order. layoutSubviews places them in that same order on
 * a 320 by 216 design grid scaled to the bounds. press() either toggles shift or turns the page
 * and rebuilds, or sends a character, delete or return to the first responder when that responder
 * is a text input.
 */
#include "platform/ui/KeyboardView.h"

#include <algorithm>

#include "platform/intl/DeviceLocale.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"

namespace ui {
namespace {

const Color& boardColor() {
  static const Color color = Color::rgb255(209, 213, 219);
  return color;
}

// The keys that turn to another plane; "ABC" turns back to the letters.
constexpr const char* kNumbersKey = "123";
constexpr const char* kSymbolsKey = "#+=";

// Chinese titles and punctuation are used whenever the locale identifier begins with "zh",
// whatever region or script follows.
bool chinese() { return platform::intl::DeviceLocale::currentLocaleIdentifier().starts_with("zh"); }

std::string upper(const std::string& letter) {
  std::string up = letter;
  // Only ASCII lowercase changes, so "q" becomes "Q". Every other byte, including the bytes of
  // multi-byte characters, passes through unchanged.
  for (char& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return up;
}

const std::vector<std::string>& letterRow(size_t row) {
  static const std::vector<std::vector<std::string>> rows = {
      {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
      {"a", "s", "d", "f", "g", "h", "j", "k", "l"},
      {"z", "x", "c", "v", "b", "n", "m"},
  };
  // There is no bounds check, so only rows 0 to 2 are valid, and build() asks for no others.
  return rows[row];
}

// The return key's title for that kind of return, in the device's language.
std::string returnKeyTitle(ReturnKeyType type) {
  const bool zh = chinese();
  switch (type) {
    case ReturnKeyType::Go:
      return zh ? "前往" : "Go";
    case ReturnKeyType::Next:
      return zh ? "下一项" : "Next";
    case ReturnKeyType::Search:
      return zh ? "搜索" : "Search";
    case ReturnKeyType::Send:
      return zh ? "发送" : "Send";
    case ReturnKeyType::Done:
      return zh ? "完成" : "Done";
    case ReturnKeyType::Default:
      break;
  }
  // Default, and any value not listed above, gets the plain return title.
  return zh ? "换行" : "return";
}

}  // namespace

KeyboardKey::KeyboardKey(KeyKind kind, std::string title, bool emphasized)
    : kind_(kind), title_(std::move(title)), emphasized_(emphasized) {}

std::string KeyboardKey::typedText() const {
  if (kind_ == KeyKind::Space) return " ";
  // Only character keys and the space bar type anything. Shift, delete, return and page keys give
  // an empty string, and press() acts on those kinds before it would type.
  return kind_ == KeyKind::Character ? title_ : std::string();
}

void KeyboardKey::drawRect(GraphicsContext& context, const Rect& rect) {
  // Letters and digits on white keys; the keys that do something else on the darker grey, the return key blue
  // when it sends, searches or goes.
  const bool plain = kind_ == KeyKind::Character || kind_ == KeyKind::Space;
  Color face = plain ? Color::whiteColor() : Color::rgb255(172, 179, 188);
  Color ink = Color::blackColor();
  if (emphasized_) {
    face = Color::rgb255(0, 122, 255);
    ink = Color::whiteColor();
  }
  // A highlighted key swaps faces: plain keys turn grey and the others turn white.
  if (isHighlighted()) face = plain ? Color::rgb255(172, 179, 188) : Color::whiteColor();
  // The corner radius is at most 5: a 39-point key gets 5, a 12-point key gets 3.
  const double radius = std::min(5.0, rect.height() / 4);
  context.setFillColor(Color::rgb255(136, 138, 142));
  // The darker shape sits one point lower than the face, which is drawn one point shorter, so a
  // one-point edge shows along the bottom.
  context.addRoundedRect({rect.x(), rect.y() + 1, rect.width(), rect.height() - 1}, radius);
  context.fillPath();
  context.setFillColor(face);
  context.addRoundedRect({rect.x(), rect.y(), rect.width(), rect.height() - 1}, radius);
  context.fillPath();

  const bool single = kind_ == KeyKind::Character || kind_ == KeyKind::Shift || kind_ == KeyKind::Delete;
  // One-glyph keys scale with the key and stop at 24: a 39-point key gets 21.45. Worded keys stay
  // at 15.
  const Font font = Font::systemFont(single ? std::min(24.0, rect.height() * 0.55) : 15);
  platform::AttributedString text(title_);
  const TextLayout layout = layoutText(text, TextStyle{font, rect.width(), 1, LineBreakMode::Clip});
  // The text is centred on the key, then lifted one point because the face ends one point above
  // the key's bottom.
  const Rect box(rect.x(), rect.midY() - layout.size.height / 2 - 1, rect.width(), layout.size.height);
  context.drawText(text, layout, box, TextAlignment::Center, font, ink);
}

KeyboardView::KeyboardView(Rect frame) : View(frame) {
  setBackgroundColor(boardColor());
  build();
}

void KeyboardView::showKeysFor(const View* input) {
  KeyboardType type = KeyboardType::Default;
  ReturnKeyType returnKey = ReturnKeyType::Default;
  // A null input, or any view that is neither a text field nor a text view, gets the default keys
  // and return key.
  if (const auto* field = dynamic_cast<const TextField*>(input)) {
    type = field->keyboardType();
    returnKey = field->returnKeyType();
  } else if (const auto* area = dynamic_cast<const TextView*>(input)) {
    type = area->keyboardType();
    returnKey = area->returnKeyType();
  }
  showKeysFor(type, returnKey);
}

void KeyboardView::showKeysFor(KeyboardType type, ReturnKeyType returnKey) {
  type_ = type;
  returnKey_ = returnKey;
  shifted_ = false;
  page_ = Page::Letters;
  // Number and phone pads share the digit grid; only the phone pad adds "+". Every other type
  // starts on the letters.
  if (type == KeyboardType::NumberPad || type == KeyboardType::PhonePad) page_ = Page::PhonePad;
  if (type == KeyboardType::NumbersAndPunctuation) page_ = Page::Numbers;
  build();
}

std::shared_ptr<KeyboardKey> KeyboardView::keyTitled(const std::string& title) const {
  for (const auto& key : keys_) {
    // Returns the first match in keys_ order. Titles follow shift, so "q" is not found while the
    // letters are shifted.
    if (key->title() == title) return key;
  }
  return nullptr;
}

void KeyboardView::build() {
  // Every rebuild drops all the old keys, so any key pointer held from before no longer belongs to
  // the board.
  for (const auto& key : keys_) key->removeFromSuperview();
  keys_.clear();
  const auto add = [this](KeyKind kind, const std::string& title, bool emphasized = false) {
    auto key = std::make_shared<KeyboardKey>(kind, title, emphasized);
    // The board goes by the key's superview, not by itself: the keys made in the constructor come before any
    // shared_ptr holds the board, so a pointer to it taken here would be empty for them.
    key->addTarget(ControlEvents::TouchUpInside, [](Control& tapped) {
      if (auto board = std::dynamic_pointer_cast<KeyboardView>(tapped.superview())) {
        board->press(static_cast<KeyboardKey&>(tapped));
      }
    });
    addSubview(key);
    keys_.push_back(std::move(key));
  };
  const bool zh = chinese();
  if (page_ == Page::PhonePad) {
    // From here on, the order of add() calls is the order layoutSubviews places keys in; the two
    // must change together.
    for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) add(KeyKind::Character, digit);
    if (type_ == KeyboardType::PhonePad) add(KeyKind::Character, "+");
    add(KeyKind::Character, "0");
    add(KeyKind::Delete, "⌫");
  } else if (page_ == Page::Letters) {
    for (size_t row = 0; row < 3; ++row) {
      // Shift is added just before z, making it index 19 on the letters page.
      if (row == 2) add(KeyKind::Shift, "⇧");
      for (const std::string& letter : letterRow(row)) add(KeyKind::Character, shifted_ ? upper(letter) : letter);
    }
    add(KeyKind::Delete, "⌫");
    add(KeyKind::Page, kNumbersKey);
  } else {
    if (page_ == Page::Numbers) {
      for (const char* digit : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}) add(KeyKind::Character, digit);
      const std::vector<std::string> symbols =
          zh ? std::vector<std::string>{"-", "/", "：", "；", "（", "）", "¥", "@", "“", "”"}
             : std::vector<std::string>{"-", "/", ":", ";", "(", ")", "$", "&", "@", "\""};
      for (const std::string& symbol : symbols) add(KeyKind::Character, symbol);
      add(KeyKind::Page, kSymbolsKey);
    } else {
      for (const char* symbol : {"[", "]", "{", "}", "#", "%", "^", "*", "+", "="}) add(KeyKind::Character, symbol);
      for (const char* symbol : {"_", "\\", "|", "~", "<", ">", "€", "£", "¥", "•"}) add(KeyKind::Character, symbol);
      add(KeyKind::Page, kNumbersKey);
    }
    // The marks' row is the same on both planes, as a phone's is.
    const std::vector<std::string> marks =
        zh ? std::vector<std::string>{"。", "，", "、", "？", "！"} : std::vector<std::string>{".", ",", "?", "!", "'"};
    for (const std::string& mark : marks) add(KeyKind::Character, mark);
    add(KeyKind::Delete, "⌫");
    add(KeyKind::Page, "ABC");
  }
  if (page_ != Page::PhonePad) {
    add(KeyKind::Space, zh ? "空格" : "space");
    // Go, Search, Send and Done get the emphasized key; Default and Next do not.
    const bool sends = returnKey_ != ReturnKeyType::Default && returnKey_ != ReturnKeyType::Next;
    add(KeyKind::Return, returnKeyTitle(returnKey_), sends);
  }
  setNeedsLayout();
}

// Design coordinates are scaled by the bounds. For example, on a 640 by 432 view the key at design
// x 51 goes to x 102, and every key is 78 high.
void KeyboardView::placeRow(size_t first, size_t count, double top, double left, double keyWidth, double pitch) {
  const double sx = bounds().width() / kDesignWidth;
  const double sy = bounds().height() / kDesignHeight;
  // Stops at the end of keys_, so a shorter page leaves the rest unplaced and reads nothing past
  // the end.
  for (size_t i = 0; i < count && first + i < keys_.size(); ++i) {
    keys_[first + i]->setFrame(
        {(left + pitch * static_cast<double>(i)) * sx, top * sy, keyWidth * sx, kKeyHeight * sy});
  }
}

void KeyboardView::layoutSubviews() {
  const double sx = bounds().width() / kDesignWidth;
  const double sy = bounds().height() / kDesignHeight;
  const auto place = [&](size_t index, double x, double y, double width, double height) {
    if (index < keys_.size()) keys_[index]->setFrame({x * sx, y * sy, width * sx, height * sy});
  };
  if (page_ == Page::PhonePad) {
    // Three columns of four rows, half-point lines between them; no key stands in an empty corner.
    const double width = (kDesignWidth - 1) / 3;
    const double height = (kDesignHeight - 1.5) / 4;
    const auto cell = [&](size_t index, int column, int row) {
      place(index, column * (width + 0.5), row * (height + 0.5), width, height);
    };
    for (size_t i = 0; i < 9; ++i) cell(i, static_cast<int>(i % 3), static_cast<int>(i / 3));
    size_t next = 9;
    // The number pad has no "+", so "0" and delete take indexes 9 and 10, and column 0 of the last
    // row stays empty.
    if (type_ == KeyboardType::PhonePad) cell(next++, 0, 3);
    cell(next++, 1, 3);
    cell(next, 2, 3);
    return;
  }
  // The tops of the four rows, in design points.
  const double rows[] = {12, 66, 120, 174};
  size_t next = 0;
  if (page_ == Page::Letters) {
    placeRow(next, 10, rows[0], 3, 26, 32);
    next += 10;
    placeRow(next, 9, rows[1], 19, 26, 32);
    next += 9;
    place(next++, 3, rows[2], 36, kKeyHeight);
    placeRow(next, 7, rows[2], 51, 26, 32);
    next += 7;
  } else {
    placeRow(next, 10, rows[0], 3, 26, 32);
    next += 10;
    placeRow(next, 10, rows[1], 3, 26, 32);
    next += 10;
    // Index 20 on both the numbers and the symbols pages.
    place(next++, 3, rows[2], 36, kKeyHeight);  // #+= or 123, where the letters' shift stands
    placeRow(next, 5, rows[2], 50, 40, 46);
    next += 5;
  }
  // The last four keys come after each page's rows in the same order build() adds them: delete,
  // the page key, space, return.
  place(next++, 281, rows[2], 36, kKeyHeight);  // delete
  place(next++, 3, rows[3], 75, kKeyHeight);    // 123 or ABC
  place(next++, 84, rows[3], 154, kKeyHeight);  // space
  place(next, 244, rows[3], 73, kKeyHeight);    // return
}

void KeyboardView::press(KeyboardKey& key) {
  // build() removes the keys and clears keys_, which can drop the last owner of the key being
  // pressed. This lock keeps it alive until press returns.
  auto keep = key.weak_from_this().lock();
  switch (key.kind()) {
    case KeyKind::Shift:
      shifted_ = !shifted_;
      build();
      return;
    case KeyKind::Page:
      // "123" leads to the numbers, "#+=" to the symbols, and any other page key ("ABC") back to
      // the letters.
      page_ = key.title() == kNumbersKey ? Page::Numbers : key.title() == kSymbolsKey ? Page::Symbols : Page::Letters;
      shifted_ = false;
      build();
      return;
    default:
      break;
  }
  auto responder = Keyboard::shared().firstResponder();
  auto* input = dynamic_cast<TextInput*>(responder.get());
  // Shift and page keys still work with no text input; keys that type, delete or return are then
  // ignored.
  if (input == nullptr) return;
  switch (key.kind()) {
    case KeyKind::Delete:
      input->deleteBackward();
      break;
    case KeyKind::Return:
      input->pressReturnKey();
      break;
    default:
      input->insertText(key.typedText());
      // Shift lasts for one typed key, the space bar included; delete and return leave it on.
      if (shifted_) {
        shifted_ = false;
        build();
      }
      break;
  }
}

}  // namespace ui

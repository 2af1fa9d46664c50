// The keys of the on-screen keyboard, as the phone draws them for the text input that has it: the pinyin letters
// (q to p, a to l, shift, z to m, delete; then 123, the space bar and the return key titled as the input asks),
// the numbers and punctuation behind 123, the symbols behind its #+= (brackets, braces, # % ^ * + = and the rest;
// 123 turns back), or the telephone pad of digits. Each key is a control a person taps: a character goes into
// the input that has the keyboard, and delete, return, shift, 123, #+= and ABC do as their keys do.
// The keys are laid out over the view's size (216 points high on a 320-point phone, kept in proportion).
// Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TextInput.h"

namespace ui {

enum class KeyKind { Character, Shift, Delete, Space, Return, Page };

class KeyboardKey : public Control {
 public:
  KeyboardKey(KeyKind kind, std::string title, bool emphasized);

  KeyKind kind() const { return kind_; }
  const std::string& title() const { return title_; }
  // What the key types: its character, or a space for the space bar.
  std::string typedText() const;

  void drawRect(GraphicsContext& context, const Rect& rect) override;
  std::string visibleText() const override { return title_; }

 private:
  KeyKind kind_;
  std::string title_;
  bool emphasized_;
};

class KeyboardView : public View {
 public:
  static constexpr double kDesignWidth = 320;
  static constexpr double kDesignHeight = 216;
  static constexpr double kKeyHeight = 39;

  explicit KeyboardView(Rect frame);

  // The keys for an input of that kind whose return key does that; the letters (unshifted) come first.
  void showKeysFor(KeyboardType type, ReturnKeyType returnKey);
  // The same, for the view that has the keyboard (a text field or a text view; defaults for any other).
  void showKeysFor(const View* input);
  const std::vector<std::shared_ptr<KeyboardKey>>& keys() const { return keys_; }
  // The key with that title; null when none shows it.
  std::shared_ptr<KeyboardKey> keyTitled(const std::string& title) const;

  void layoutSubviews() override;

 private:
  enum class Page { Letters, Numbers, Symbols, PhonePad };
  void build();
  void press(KeyboardKey& key);
  void placeRow(size_t first, size_t count, double top, double left, double keyWidth, double pitch);

  Page page_ = Page::Letters;
  KeyboardType type_ = KeyboardType::Default;
  ReturnKeyType returnKey_ = ReturnKeyType::Default;
  bool shifted_ = false;
  std::vector<std::shared_ptr<KeyboardKey>> keys_;
};

}  // namespace ui

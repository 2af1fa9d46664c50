// The chat's emotion groups and its emoji text conversion. The custom emotions are the group the chat screens
// give the emotion panel; the emoji codes are a second table whose text form ("\u1f60a") converts to and from
// the characters. Every call makes a new result; the rows are in EmotionTables.inc. No state. Main thread
// (the groups load their pictures from the bundle).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chatkit/XHEmotionManager.h"

class EmotionUtils {
 public:
  // The group title of every group made here.
  static constexpr const char* kEmotionName = "表情";

  // The 53 custom emotion names ("0000happy" …), in panel order.
  static std::vector<std::string> getCustomEmotions();
  // One group of the custom emotions: path "def_" + name, picture the bundle image of that same name (none
  // when the bundle has no such image; the emotion is still listed).
  static std::vector<std::shared_ptr<XHEmotionManager>> getCustomEmotionManagers();
  // The 33 code texts: a backslash, "u" and five lower-case hexadecimal digits ("\u1f60a").
  static std::vector<std::string> getEmotionCodes();
  // One group of the emoji codes: path the code text, picture the bundle image named by the code text without
  // its backslash ("u1f60a").
  static std::vector<std::shared_ptr<XHEmotionManager>> getEmotionManagers();
  // One group of 32 animated emotions: for i from 0 to 31 the picture "section0_emotion" + i % 16 and the path
  // of the bundle file "Demo" + i % 2 + ".gif" (none when the bundle lacks it).
  static std::vector<std::shared_ptr<XHEmotionManager>> getGifEmotions();
  // A copy of `text` with every code text of the table replaced by its character (toEmoji) or every such
  // character by its code text (!toEmoji), compared byte for byte: other spellings ("\u1F60A") and codes
  // outside the table stay as they are. The copy grows by at most 7/4 of the text.
  static std::string convertWithText(std::string_view text, bool toEmoji);
};

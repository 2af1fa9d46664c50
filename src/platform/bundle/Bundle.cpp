/*
 * Finds files under a bundle's root directory, reads Info.plist and string tables, and caches both
 * in a Cache shared by copies of the same Bundle. Every path taken from a caller passes
 * staysInside first. String tables come either from a property list or from the text format parsed
 * by StringsReader, and localizedString falls back to the key when an entry is missing.
 */
#include "platform/bundle/Bundle.h"

#include "platform/fs/FileManager.h"
#include "platform/intl/Utf.h"
#include "platform/plist/PropertyList.h"
#include "platform/runtime/Process.h"

namespace platform {
namespace {

// The app's development language first, then the general ones.
constexpr const char* kLocalizationFolders[] = {"zh-Hans.lproj", "Base.lproj", "en.lproj"};

// Rejects absolute paths and any ".." part. "a/../b" is refused even though it would end inside
// the root, while an empty path passes.
bool staysInside(std::string_view relative) {
  const std::filesystem::path p(relative);
  if (p.is_absolute()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

// Lets the Process singleton build the main bundle from the process's bundle directory.
struct MainBundle {
  MainBundle() : bundle(Process::current().bundleDirectory()) {}
  Bundle bundle;
};

// The text form of string tables: quoted keys and values, "=", ";", and C comments.
class StringsReader {
 public:
  explicit StringsReader(std::string_view text) : text_(text) {}

  // Reads `"key" = "value";` pairs until the end. Any syntax error voids the whole table, a
  // repeated key keeps its last value, and text holding only blanks and comments gives an empty
  // table.
  std::optional<std::map<std::string, std::string>> read() {
    std::map<std::string, std::string> table;
    for (;;) {
      skipSpaceAndComments();
      if (pos_ >= text_.size()) return table;
      auto key = quoted();
      if (!key) return std::nullopt;
      skipSpaceAndComments();
      if (!expect('=')) return std::nullopt;
      skipSpaceAndComments();
      auto value = quoted();
      if (!value) return std::nullopt;
      skipSpaceAndComments();
      if (!expect(';')) return std::nullopt;
      table[*key] = *value;
    }
  }

 private:
  bool expect(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // An unterminated block comment swallows the rest of the text, so read then ends with the pairs
  // it had.
  void skipSpaceAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        const auto end = text_.find('\n', pos_);
        pos_ = end == std::string_view::npos ? text_.size() : end + 1;
      } else if (text_.substr(pos_, 2) == "/*") {
        const auto end = text_.find("*/", pos_ + 2);
        pos_ = end == std::string_view::npos ? text_.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // A string without its closing quote, or ending on a backslash, fails the read.
  std::optional<std::string> quoted() {
    if (!expect('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'U':
        case 'u': {
          if (pos_ + 4 > text_.size()) return std::nullopt;
          uint32_t cp = 0;
          for (int i = 0; i < 4; ++i) {
            const char h = text_[pos_++];
            cp <<= 4;
            if (h >= '0' && h <= '9') {
              cp |= static_cast<uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
              cp |= static_cast<uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
              cp |= static_cast<uint32_t>(h - 'A' + 10);
            } else {
              return std::nullopt;
            }
          }
          out += intl::toUtf8(std::u16string(1, static_cast<char16_t>(cp)));
          break;
        }
        default:
          out += e;  // \" \\ and anything else stand for themselves
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

// A new Bundle gets a fresh cache. Copies share it, so each file is read once for all of them.
Bundle::Bundle(std::filesystem::path root) : root_(std::move(root)), cache_(std::make_shared<Cache>()) {}

Bundle& Bundle::main() { return Process::current().singleton<MainBundle>().bundle; }

// Looks for name.type directly under the base first, then in each localization folder in order,
// returning the first that exists. For "Icon", "png" it tries root/Icon.png, then
// root/zh-Hans.lproj/Icon.png, and so on.
std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                             std::string_view directory) const {
  if (name.empty() || !staysInside(name) || !staysInside(directory) || !staysInside(type)) return std::nullopt;
  std::string file(name);
  if (!type.empty()) {
    file += '.';
    file += type;
  }
  const std::filesystem::path base = directory.empty() ? root_ : root_ / directory;
  if (fs::exists(base / file)) return base / file;
  for (const char* folder : kLocalizationFolders) {
    if (fs::exists(base / folder / file)) return base / folder / file;
  }
  return std::nullopt;
}

std::optional<std::string> Bundle::contentsOfResource(std::string_view name, std::string_view type) const {
  auto path = pathForResource(name, type);
  if (!path) return std::nullopt;
  return fs::readFile(*path);
}

std::optional<PlistValue> Bundle::propertyListResource(std::string_view name, std::string_view type) const {
  auto bytes = contentsOfResource(name, type);
  if (!bytes) return std::nullopt;
  return property_list::read(*bytes);
}

std::optional<Bundle> Bundle::bundleNamed(std::string_view name) const {
  if (!staysInside(name)) return std::nullopt;
  const auto path = root_ / name;
  if (!fs::isDirectory(path)) return std::nullopt;
  return Bundle(path);
}

// Read once under the lock. A missing or non-dictionary file caches an empty dictionary, so later
// changes to the file are not seen.
const PlistValue& Bundle::infoDictionary() const {
  std::lock_guard lock(cache_->mutex);
  if (!cache_->info) {
    auto info = property_list::readFile((root_ / "Info.plist").string());
    cache_->info = info && info->isDictionary() ? std::move(*info) : PlistValue::dictionary();
  }
  return *cache_->info;
}

std::optional<std::string> Bundle::infoString(std::string_view key) const { return infoDictionary().stringForKey(key); }

// Each table name is cached even when its file is missing or unreadable, as an empty map.
// References stay valid after later insertions because std::map nodes do not move.
const std::map<std::string, std::string>& Bundle::stringTable(std::string_view table) const {
  std::lock_guard lock(cache_->mutex);
  auto it = cache_->tables.find(table);
  if (it != cache_->tables.end()) return it->second;
  std::map<std::string, std::string> entries;
  if (auto bytes = contentsOfResource(table, "strings")) {
    if (auto parsed = parseStringTable(*bytes)) entries = std::move(*parsed);
  }
  return cache_->tables.emplace(std::string(table), std::move(entries)).first->second;
}

// The default table is Localizable. A missing entry gives the fallback, or the key when no
// fallback is given.
std::string Bundle::localizedString(std::string_view key, std::string_view fallback, std::string_view table) const {
  const auto& entries = stringTable(table.empty() ? "Localizable" : table);
  auto it = entries.find(std::string(key));
  if (it != entries.end()) return it->second;
  return std::string(fallback.empty() ? key : fallback);
}

// Binary and XML property lists are recognized by their signature or "<plist", and their
// non-string values are dropped. Any other text is parsed as the strings format after removing a
// UTF-8 byte order mark.
std::optional<std::map<std::string, std::string>> parseStringTable(std::string_view bytes) {
  if (bytes.starts_with("bplist00") || bytes.find("<plist") != std::string_view::npos) {
    auto plist = property_list::read(bytes);
    if (!plist || !plist->isDictionary()) return std::nullopt;
    std::map<std::string, std::string> table;
    for (const auto& entry : plist->entries()) {
      if (const std::string* text = entry.value.asString()) table[entry.key] = *text;
    }
    return table;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return StringsReader(bytes).read();
}

}  // namespace platform

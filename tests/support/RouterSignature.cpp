/*
 * Computes the router signature on its own. Keys are folded code point by code point, compared
 * with digit runs by numeric value and sorted stably. The concatenation wrapped in the secret is
 * then hashed with OpenSSL's MD5. checkRouterSign compares the sent sign with that result and, on
 * a mismatch, reports the key order it used.
 */
#include "support/RouterSignature.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace velmo_test {

namespace {

// Decodes one UTF-8 sequence at `i`; a byte that starts no valid sequence stands for itself.
char32_t nextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  // A lead byte 110xxxxx gives length 2, 1110xxxx gives 3 and 11110xxx gives 4; a continuation
  // byte or any other invalid lead gives 0.
  size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length <= 1 || i + length > s.size()) {
    ++i;
    return b0;
  }
  // Keeps the payload bits of the lead byte: for length 2 the mask 0xFF>>3 keeps its low five
  // bits.
  char32_t cp = b0 & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return b0;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += length;
  return cp;
}

char32_t fold(char32_t c) {
  // Full-width forms shift down by 0xFEE0 to ASCII, so U+FF21 becomes 'A' and then 'a', and
  // full-width digits become ASCII digits that compareFolded treats as numbers.
  if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;
  if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
  return c;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::u32string folded(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(fold(nextCodePoint(s, i)));
  return out;
}

// Compares two digit runs by value; leading zeros do not count.
int compareNumbers(std::u32string_view a, std::u32string_view b) {
  while (a.size() > 1 && a.front() == U'0') a.remove_prefix(1);
  while (b.size() > 1 && b.front() == U'0') b.remove_prefix(1);
  // Once leading zeros are stripped, the longer run is the larger number, so 10 > 9; runs of equal
  // length compare digit by digit.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compareFolded(std::u32string_view a, std::u32string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t ie = i, je = j;
      while (ie < a.size() && isDigit(a[ie])) ++ie;
      while (je < b.size() && isDigit(b[je])) ++je;
      if (int c = compareNumbers(a.substr(i, ie - i), b.substr(j, je - j))) return c;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  bool aLeft = i < a.size(), bLeft = j < b.size();
  // When one side runs out first, the shorter string sorts first.
  return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
    // Records a non-fatal test failure and returns an empty string.
    ADD_FAILURE() << "MD5 is not available";
    return {};
  }
  // Each digest byte becomes two lower-case hex digits, high nibble first, which gives 32
  // characters for MD5.
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int k = 0; k < length; ++k) {
    hex.push_back(kHex[digest[k] >> 4]);
    hex.push_back(kHex[digest[k] & 0xF]);
  }
  return hex;
}

bool routerKeyLess(std::string_view a, std::string_view b) {
  // Keys that are equal after folding, such as 'A' and 'a' or 'a01' and 'a1', fall back to their
  // bytes: 'A' comes before 'a', and 'a01' before 'a1'.
  if (int c = compareFolded(folded(a), folded(b))) return c < 0;
  return a < b;
}

std::vector<std::string> routerSigningOrder(const Fields& fields) {
  std::vector<std::string> keys;
  for (const auto& field : fields) {
    if (field.first != "sign") keys.push_back(field.first);
  }
  // stable_sort keeps repeated keys in the order they travelled.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::string& a, const std::string& b) { return routerKeyLess(a, b); });
  return keys;
}

std::string signFor(const Fields& fields, std::string_view secret) {
  std::vector<const std::pair<std::string, std::string>*> signedFields;
  for (const auto& field : fields) {
    if (field.first != "sign") signedFields.push_back(&field);
  }
  std::stable_sort(signedFields.begin(), signedFields.end(),
                   [](const auto* a, const auto* b) { return routerKeyLess(a->first, b->first); });
  std::string text(secret);
  // For fields b=2 and a=1 with secret s, the hashed text is 'sa1b2s'.
  for (const auto* field : signedFields) text += field->first + field->second;
  text += secret;
  return md5Hex(text);
}

::testing::AssertionResult checkRouterSign(const Fields& fields, std::string_view secret) {
  const std::string expected = signFor(fields, secret);
  auto sent = fieldValue(fields, "sign");
  if (sent && *sent == expected) return ::testing::AssertionSuccess();
  std::string order;
  for (const auto& key : routerSigningOrder(fields)) order += (order.empty() ? "" : ", ") + key;
  auto failure = ::testing::AssertionFailure();
  if (!sent) {
    failure << "no `sign` field";
  } else {
    failure << "`sign` is \"" << *sent << "\"";
  }
  return failure << ", expected \"" << expected << "\" over the keys in the order: " << order;
}

}  // namespace velmo_test

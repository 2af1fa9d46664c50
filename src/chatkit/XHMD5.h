// The hexadecimal MD5 that names the remote-image cache's folders and files.
#pragma once

#include <string>
#include <string_view>

namespace xh_md5 {

// 32 upper-case hexadecimal digits of the MD5 of the text's UTF-8 bytes; the empty text for an empty text,
// which names nothing. Any thread.
std::string MD5Hash(std::string_view text);

}  // namespace xh_md5

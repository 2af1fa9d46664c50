// One file of the remote-image cache with what trimming needs to know of it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/Clock.h"

// Zero size and a default-made time until filled in.
struct XHFileAttributes {
  platform::WallTime modificationDate{};
  uint64_t size = 0;
};

class XHFileAttribute {
 public:
  // The path is taken by value and moved in, so a caller with a temporary string pays no copy.
  XHFileAttribute(std::string filePath, XHFileAttributes attributes)
      : filePath_(std::move(filePath)), fileAttributes_(attributes) {}

  const std::string& filePath() const { return filePath_; }
  const XHFileAttributes& fileAttributes() const { return fileAttributes_; }
  platform::WallTime fileModificationDate() const { return fileAttributes_.modificationDate; }
  // The path stands in for the entry when it is printed or logged.
  const std::string& description() const { return filePath_; }

 private:
  std::string filePath_;
  XHFileAttributes fileAttributes_;
};

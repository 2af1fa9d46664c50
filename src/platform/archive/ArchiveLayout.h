// The keyed-archive layout shared by the archiver and the unarchiver.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform::archive_layout {

inline constexpr const char* kNull = "$null";
inline constexpr const char* kClass = "$class";
inline constexpr const char* kClassName = "$classname";
inline constexpr const char* kClasses = "$classes";
inline constexpr const char* kObjects = "$objects";
inline constexpr const char* kTop = "$top";
inline constexpr const char* kRoot = "root";
inline constexpr const char* kArchiver = "$archiver";
inline constexpr const char* kVersion = "$version";
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr int64_t kArchiveVersion = 100000;

// Lists, dictionaries and dates are written as objects of these classes with these keys.
inline constexpr const char* kArrayClass = "NSArray";
inline constexpr const char* kDictionaryClass = "NSDictionary";
inline constexpr const char* kDateClass = "NSDate";
inline constexpr const char* kObjectsKey = "NS.objects";
inline constexpr const char* kKeysKey = "NS.keys";
inline constexpr const char* kTimeKey = "NS.time";

// Archived dates count seconds from 2001-01-01 00:00:00 UTC.
inline constexpr std::chrono::seconds kReferenceEpoch{978307200};

// Object graphs deeper than this are refused.
inline constexpr int kMaxDepth = 64;

// A read that makes more values than this is refused as damage. Each object is decoded once, but a damaged
// archive can still refer to one object from many places and grow with every level; the count takes in every
// copy made (and the copy kept for later references), so it bounds what the read holds. The app's own archives
// make a few hundred.
inline constexpr size_t kMaxDecodedValues = 100000;

}  // namespace platform::archive_layout

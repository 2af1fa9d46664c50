// Keyed archives that a damaged or hostile file may hold, for the tests of every reader of the container's
// archives.
#pragma once

#include <string>

namespace velmo_test {

// A binary keyed archive whose root, of class `rootClass` (NSDictionary: a dictionary; NSArray: the list itself),
// holds under `field` a list that holds the list below it twice, `levels` times down to one text: each object is
// small and referred to twice, and decoding each reference anew makes 2^levels texts.
std::string doublingArchive(int levels, const std::string& rootClass, const std::string& field);

}  // namespace velmo_test

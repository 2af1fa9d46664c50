// The includes written in the app's sources, for the tests that hold each library to the layer order.
#pragma once

#include <functional>
#include <string>

namespace velmo_test {

// Calls `check` with the top folder of src/ that each quoted include of a file below src/`folder` names (the
// "core" of "core/chat/X.h"), and where it stands ("friends/A.cpp:12: #include ..."). Fails the test when the
// folder is missing, so a renamed folder cannot pass by being empty.
void forEachInclude(const std::string& folder,
                    const std::function<void(const std::string& top, const std::string& where)>& check);

}  // namespace velmo_test

// Table checks of registered reply classes against the keys the servers send: a key spelt any other way is
// never filled, and a class that requires a key the servers may leave out refuses good replies.
#pragma once

#include <string>
#include <vector>

namespace velmo_test {

struct ReplyShape {
  std::string name;
  // The keys the class declares itself, in order; a router reply's envelope keys come from its base.
  std::vector<std::string> keys;
  // The smallest reply that maps: exactly the required keys, the base's included.
  std::string minimal;
};

// For each shape: the class is registered under its name and makes records of itself, declares exactly these
// keys, maps the minimal reply, refuses it without (or with a null for) any one of its keys, and maps it with
// every other declared key null. The classes must be registered before.
void expectReplyShapes(const std::vector<ReplyShape>& shapes);
// The same after registering a library's reply classes (with those of the libraries below).
inline void expectReplyShapes(void (*registerReplyModels)(), const std::vector<ReplyShape>& shapes) {
  registerReplyModels();
  expectReplyShapes(shapes);
}

}  // namespace velmo_test

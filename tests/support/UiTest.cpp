#include "support/UiTest.h"

namespace velmo_test {

UiTest::UiTest() {
  window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
}

UiTest::~UiTest() {
  // Tasks still waiting on the loop (animation ends, delayed hides) hold views; let them go with the window.
  app.loop().clear();
}

}  // namespace velmo_test

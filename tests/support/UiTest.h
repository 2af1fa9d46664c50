// Test glue for views and screens: a Process with a key window, and expectations that report the toolkit's
// reason when a person's action does not reach a view.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Interaction.h"
#include "platform/ui/Window.h"
#include "support/TestProcess.h"

namespace velmo_test {

// A test case with a manual-clock Process and a visible key window of the main screen's size.
class UiTest : public ProcessTest {
 protected:
  UiTest();
  ~UiTest() override;

  std::shared_ptr<ui::Window> window;
};

}  // namespace velmo_test

#define EXPECT_ACTS(action)               \
  do {                                    \
    ::ui::ActionResult acted_ = (action); \
    EXPECT_TRUE(acted_.ok) << acted_.why; \
  } while (0)

#define ASSERT_ACTS(action)               \
  do {                                    \
    ::ui::ActionResult acted_ = (action); \
    ASSERT_TRUE(acted_.ok) << acted_.why; \
  } while (0)

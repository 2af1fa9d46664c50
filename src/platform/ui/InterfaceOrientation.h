// The orientations a screen says it turns to. The headless device never turns, so these are what a screen
// declares, not what it sees. Any thread.
#pragma once

#include <cstdint>

namespace ui {

enum class InterfaceOrientation : long {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 4,
  LandscapeRight = 3,
};

enum class InterfaceOrientationMask : uint32_t {
  Portrait = 1u << 1,
  PortraitUpsideDown = 1u << 2,
  LandscapeRight = 1u << 3,
  LandscapeLeft = 1u << 4,
  Landscape = (1u << 3) | (1u << 4),
  All = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
  AllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

}  // namespace ui

// How far a screen's view reaches under the bars at the top of the screen (the status bar, and the navigation
// bar of the stack it is in while that bar shows): the room its content must leave free at the top. 0 for a
// view that starts below them or is in no window. Main thread.
#pragma once

namespace ui {

class ViewController;

double topLayoutGuideLength(ViewController& controller);

}  // namespace ui

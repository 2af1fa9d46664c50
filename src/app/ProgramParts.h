// What the command files of the `velmo` program share. Main thread.
#pragma once

#include <memory>
#include <sstream>
#include <string>

namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

namespace velmo_app {

// Every command and option, as `help` prints them and the README lists them.
extern const char* const kHelp;

// The rest of the line after the words read so far, without its leading blanks.
std::string rest(std::istringstream& words);

// The screen presented over all the others (a picker, a composer, a presented stack); null when none is.
std::shared_ptr<ui::ViewController> topPresentedScreen();

// The navigation stack a person would go back in: the presented screen's when one is presented (null when that
// is no stack), else the selected tab's, or the root's own.
std::shared_ptr<ui::NavigationController> currentStack();

}  // namespace velmo_app

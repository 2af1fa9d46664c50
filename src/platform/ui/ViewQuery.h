// Reading a screen as a person sees it: a text description of a view tree, and finding views by visible
// text, accessibility identifier, tag or class. Searches run depth first in subview order, skip the private
// subviews of a view's own look (a button's label) and, unless told otherwise, hidden or fully transparent
// subtrees (a view fading in counts as visible from the start of its fade, one fading out until its end). Frames are
// where the views are drawn at this moment (part way along a move), as the picture draws them (ScreenPicture.h); a
// search still finds a view wherever it stands. A null root means the key window. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum class Search { VisibleOnly, All };
enum class TextMatch { Exact, Contains };

// Whether the picture shows some of the view, or of a view it holds that describe lists, at this moment: on the
// screen (for a view in a window), inside the bounds of each superview that clips (a scroll view shows its visible
// bounds alone), and not all under opaque views drawn after it (a plain background colour at full alpha, less its
// rounded corners, in no translucent superview) in its tree or, for a window the screen draws, in the windows and
// views drawn over it (the keyboard's, an alert's box, a sheet). A label on a clear ground shows its text's lines
// alone. A rectangle partly inside and uncovered shows; one of no width or height shows where it stands on or
// inside those edges. The view's own hiding is not looked at.
bool isShown(const View& view);
// Why the picture does not show the view: "outside the screen", "outside what <describeLine> shows" (a superview
// that clips) or "under <what>" (the opaque view drawn over the last of it: the keyboard and whose it is, an alert or
// sheet with what closes it, else its describeLine); empty when it shows.
std::string whyNotShown(const View& view);

// One line per visible view that shows (isShown), indented two spaces per level: class, frame (to the hundredth of a
// point: toScreenText), a paging scroll view's page ("page 2 of 3", or "offset (X,Y)" between pages), then the visible
// text in quotes, the image name in brackets and the accessibility identifier after "#", where the view has them;
// control characters in the text and the image name are escaped (terminal::printable). The tree is laid out first.
//   Window (0,0,320,568)
//     Button (0,20,64,44) [ic_actionbar_back.png]
//     Label (10,10,120,18) "加载中..."
std::string describe(View* root = nullptr);
std::string describeLine(const View& view);

// Visits views depth first until `visit` answers false.
void forEachView(View* root, Search search, const std::function<bool(View&)>& visit);

std::shared_ptr<View> findByText(std::string_view text, View* root = nullptr, TextMatch match = TextMatch::Exact,
                                 Search search = Search::VisibleOnly);
std::vector<std::shared_ptr<View>> findAllByText(std::string_view text, View* root = nullptr,
                                                 TextMatch match = TextMatch::Exact,
                                                 Search search = Search::VisibleOnly);
std::shared_ptr<View> findByAccessibilityId(std::string_view id, View* root = nullptr,
                                            Search search = Search::VisibleOnly);
std::shared_ptr<View> findByTag(long tag, View* root = nullptr, Search search = Search::VisibleOnly);

template <class T>
std::vector<std::shared_ptr<T>> findAll(View* root = nullptr, Search search = Search::VisibleOnly) {
  std::vector<std::shared_ptr<T>> found;
  forEachView(root, search, [&](View& v) {
    if (auto typed = std::dynamic_pointer_cast<T>(v.weak_from_this().lock())) found.push_back(std::move(typed));
    return true;
  });
  return found;
}

template <class T>
std::shared_ptr<T> findFirst(View* root = nullptr, Search search = Search::VisibleOnly) {
  std::shared_ptr<T> found;
  forEachView(root, search, [&](View& v) {
    found = std::dynamic_pointer_cast<T>(v.weak_from_this().lock());
    return !found;
  });
  return found;
}

}  // namespace ui

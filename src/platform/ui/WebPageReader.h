// What a person reads of a web page: its title, its text outside scripts and styles, and its links, read in one pass
// and held within bounds whatever the page, so that a page made of nothing but links or of megabytes of text costs
// the app a bounded amount beside the page itself. Any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A link of the page: its address as written and its text.
struct WebLink {
  std::string href;
  std::string text;
};

struct WebPage {
  // The title's and the text's first kMaxText bytes at most, tags left out, references read, white space runs
  // collapsed to one space and none at either end; cut at a character's start.
  static constexpr size_t kMaxText = size_t{2} << 20;
  // The links kept: the first kMaxLinks of the page, while their addresses together stay within kMaxLinkAddresses
  // bytes; a link past either is left out. A link's words are part of the text, so they are bounded with it.
  static constexpr size_t kMaxLinks = size_t{1} << 16;
  static constexpr size_t kMaxLinkAddresses = size_t{4} << 20;

  std::string title;
  std::string text;
  std::vector<WebLink> links;
  // Where each link's words start in `text`.
  std::vector<size_t> linkPlaces;
  // Whether the page went on past what is kept: its title or its text past kMaxText (the reading stops where the
  // text is full, so nothing after that point is read), or links left out.
  bool cut = false;
};

// Each part of the page is looked at a bounded number of times, so that a page made to make a reader search again
// and again (a page of nothing but scripts, or of "&") reads as fast as any other of its length.
WebPage readWebPage(std::string_view html);

}  // namespace ui

// Pictures from the web in image views: the placeholder at once, then the picture when the process's image
// downloader brings it (from memory within the call). A view given another address meanwhile keeps its own:
// an answer for an address the view no longer shows is dropped. A failed load leaves the placeholder.
// Main thread.
#pragma once

#include <string>

#include "platform/imaging/ImageDownloader.h"
#include "platform/ui/ImageView.h"

namespace platform::imaging {

// The view is not kept alive by the load; `completed`, when given, runs once the downloader answers for the
// address the view still shows (not at all otherwise, nor once the view has gone).
void setImageWithURL(ui::ImageView& view, const std::string& url, ui::ImagePtr placeholder = nullptr,
                     ImageLoadCompletion completed = {});

}  // namespace platform::imaging

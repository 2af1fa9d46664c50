// What the chat screen's base controller asks of its delegate and data source. Every delegate method is
// optional: the ones whose mere presence changes what the controller does live in small interfaces of their
// own, which the controller looks for with dynamic_cast; the rest have the defaults the controller relies on.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "chatkit/XHMessageModel.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/IndexPath.h"

namespace ui {
class TableView;
class TableViewCell;
}  // namespace ui

class XHMessageTableViewCell;

class XHMessageTableViewControllerDelegate {
 public:
  virtual ~XHMessageTableViewControllerDelegate() = default;

  // The send hooks: the delegate stores, shows and sends the message; without them nothing is sent.
  virtual void didSendText(const std::string& /*text*/, const std::optional<std::string>& /*sender*/,
                           platform::WallTime /*date*/) {}
  virtual void didSendPhoto(const ui::ImagePtr& /*photo*/, const std::optional<std::string>& /*sender*/,
                            platform::WallTime /*date*/) {}
  virtual void didSendVideoConverPhoto(const ui::ImagePtr& /*videoConverPhoto*/, const std::string& /*videoPath*/,
                                       const std::optional<std::string>& /*sender*/, platform::WallTime /*date*/) {}
  virtual void didSendVoice(const std::string& /*voicePath*/, const std::string& /*voiceDuration*/,
                            const std::optional<std::string>& /*sender*/, platform::WallTime /*date*/) {}
  virtual void didSendEmotion(const std::string& /*emotionPath*/, const std::optional<std::string>& /*sender*/,
                              platform::WallTime /*date*/) {}
  virtual void didSendGeoLocationsPhoto(const ui::ImagePtr& /*geoLocationsPhoto*/, const std::string& /*geolocations*/,
                                        const std::optional<platform::GeoCoordinate>& /*location*/,
                                        const std::optional<std::string>& /*sender*/, platform::WallTime /*date*/) {}

  // Whether the row shows a timestamp, in its cell and in its height.
  virtual bool shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& /*indexPath*/) { return true; }
  // After the controller configured a cell it built.
  virtual void configureCell(XHMessageTableViewCell& /*cell*/, const ui::IndexPath& /*indexPath*/) {}
  // Asked when a scroll request arrives while the user drags; true refuses the scroll.
  virtual bool shouldPreventScrollToBottomWhileUserScrolling() { return false; }
  // The top edge of the list came into its window while no older messages were loading.
  virtual void loadMoreMessagesScrollTotop() {}
};

// A delegate with this interface decides whether the list has the loading header and asks for older messages;
// without it the header is there but the top edge asks for nothing.
class XHMessageTableViewControllerLoadMore {
 public:
  virtual ~XHMessageTableViewControllerLoadMore() = default;
  virtual bool shouldLoadMoreMessagesScrollToTop() = 0;
};

// A delegate with this interface gives the row heights in place of the controller's own.
class XHMessageTableViewControllerRowHeights {
 public:
  virtual ~XHMessageTableViewControllerRowHeights() = default;
  virtual double heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath,
                                         const std::shared_ptr<XHMessageModel>& targetMessage) = 0;
};

class XHMessageTableViewControllerDataSource {
 public:
  virtual ~XHMessageTableViewControllerDataSource() = default;
  // The message of every cell and every row height; null where the source has none for the row.
  virtual std::shared_ptr<XHMessageModel> messageForRowAtIndexPath(const ui::IndexPath& indexPath) = 0;
};

// A data source with this interface builds every cell itself; the controller returns that cell unchanged.
class XHMessageTableViewControllerCells {
 public:
  virtual ~XHMessageTableViewControllerCells() = default;
  virtual std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath,
      const std::shared_ptr<XHMessageModel>& targetMessage) = 0;
};

// A photo or video message on a screen of its own. A photo shows its picture, and when the message has a
// thumbnail address the bundle picture "placeholderImage" until that download arrives; a video plays its file
// over the screen in a loop until the screen goes (the player opens and decodes it off the main thread). Messages of
// other kinds show nothing. Main thread.
#pragma once

#include <memory>

#include "chatkit/XHMessageModel.h"
#include "platform/media/MoviePlayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class XHDisplayMediaViewController : public ui::ViewController {
 public:
  static constexpr const char* kPlaceholderImageName = "placeholderImage";
  // The movie player's view, as tests and the program find it.
  static constexpr const char* kMovieViewIdentifier = "media.movie";

  ~XHDisplayMediaViewController() override;

  void viewWillDisappear(bool animated) override;

  const std::shared_ptr<XHMessageModel>& message() const { return message_; }
  void setMessage(std::shared_ptr<XHMessageModel> message);

  // Each made and added to the view on first use.
  const std::shared_ptr<platform::media::MoviePlayerController>& moviePlayerController();
  std::shared_ptr<ui::ImageView> photoImageView();

 private:
  std::shared_ptr<XHMessageModel> message_;
  std::shared_ptr<platform::media::MoviePlayerController> moviePlayerController_;
  std::weak_ptr<ui::ImageView> photoImageView_;
};

/*
 * Shows a photo or video message. setMessage picks the title and fills one of two views: a lazily
 * made movie player or a lazily made image view. Each is sized to the screen's view frame and
 * added over it.
 */
#include "chatkit/XHDisplayMediaViewController.h"

#include "chatkit/XHDisplayDetailTitles.h"
#include "chatkit/XHRemoteImage.h"

XHDisplayMediaViewController::~XHDisplayMediaViewController() {
  // Stops playback before releasing the player.
  if (moviePlayerController_) moviePlayerController_->stop();
  moviePlayerController_.reset();
}

void XHDisplayMediaViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  // Only a video message stops the player here.
  if (message_ && message_->messageMediaType() == XHMessageMediaKind::Video && moviePlayerController_) {
    moviePlayerController_->stop();
  }
}

const std::shared_ptr<platform::media::MoviePlayerController>& XHDisplayMediaViewController::moviePlayerController() {
  if (!moviePlayerController_) {
    moviePlayerController_ = std::make_shared<platform::media::MoviePlayerController>();
    moviePlayerController_->setRepeatMode(platform::media::MovieRepeatMode::One);
    moviePlayerController_->setScalingMode(platform::media::MovieScalingMode::AspectFill);
    moviePlayerController_->view()->setFrame(view()->frame());
    moviePlayerController_->view()->setAccessibilityIdentifier(kMovieViewIdentifier);
    view()->addSubview(moviePlayerController_->view());
  }
  return moviePlayerController_;
}

std::shared_ptr<ui::ImageView> XHDisplayMediaViewController::photoImageView() {
  // Held weakly, so the view hierarchy owns it; once it has been removed and freed, the next call
  // makes and adds a new one.
  if (auto existing = photoImageView_.lock()) return existing;
  auto imageView = std::make_shared<ui::ImageView>(view()->frame());
  imageView->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView->setClipsToBounds(true);
  view()->addSubview(imageView);
  photoImageView_ = imageView;
  return imageView;
}

void XHDisplayMediaViewController::setMessage(std::shared_ptr<XHMessageModel> message) {
  message_ = std::move(message);
  // A null message is kept but changes neither the title nor the views.
  if (!message_) return;
  switch (message_->messageMediaType()) {
    case XHMessageMediaKind::Video: {
      setTitle(xhDisplayDetailTitle("Video"));
      const auto& player = moviePlayerController();
      player->setContentURL(message_->videoPath());
      player->play();
      break;
    }
    case XHMessageMediaKind::Photo: {
      setTitle(xhDisplayDetailTitle("Photo"));
      auto imageView = photoImageView();
      imageView->setImage(message_->photo());
      // The download starts only for a non-empty thumbnail address; otherwise the message's own
      // photo stays.
      if (!message_->thumbnailUrl().empty()) {
        xh_remote_image::setImageWithURL(*imageView, message_->thumbnailUrl(),
                                         ui::Image::named(kPlaceholderImageName));
      }
      break;
    }
    // Other kinds set no title and make no view.
    default:
      break;
  }
}

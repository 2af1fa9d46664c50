#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

struct ResultModel;
namespace ui {
class Button;
}

// Posted, without an object, after a successful login on a login screen whose pusher set
// shouldJoinGroupChat: the chat screen that sent the user to log in joins its group then.
inline constexpr const char* kJoinGroupChatNotification = "kJoinGroupChatNotification";

// The one login screen of the app. Every screen that needs a logged-in user makes a new one with a plain init
// (the libraries below this one make it by name through the screen registry) and pushes it. It logs in with a
// phone number and a password, keeps the session, the profile and the chat client of the user, tells the
// whole app and pops itself; it leads to registration and password recovery. Main thread.
class LoginViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  // Seconds from the success HUD to the closing step.
  static constexpr double kBackDelay = 0.7;

  LoginViewController() = default;

  void viewDidLoad() override;

  bool shouldJoinGroupChat() const { return shouldJoinGroupChat_; }
  void setShouldJoinGroupChat(bool join) { shouldJoinGroupChat_ = join; }

  // Checks the form and sends the login; ignored while a login is under way.
  void loginButtonClicked();
  // Registration (type 0) and password recovery (type 1) on the verification-code screen.
  void onTapRightButton() override;
  void forgetPassword();
  // The first failed check's alert, or true when the form may be sent.
  bool validateInput();
  // The closing step after a successful login: the account notification, the pop, then the join
  // notification when asked for.
  void back();

  bool textFieldShouldReturn(ui::TextField& textField) override;
  void textFieldDidBeginEditing(ui::TextField& textField) override;
  void textFieldDidEndEditing(ui::TextField& textField) override;

  const std::shared_ptr<ui::TextField>& phoneTextField() const { return phoneTextField_; }
  const std::shared_ptr<ui::TextField>& passwordTextField() const { return passwordTextField_; }
  const std::shared_ptr<ui::View>& phoneImageView() const { return phoneImageView_; }
  const std::shared_ptr<ui::View>& passwordImageView() const { return passwordImageView_; }
  const std::shared_ptr<ui::Button>& loginButton() const { return loginButton_; }
  const std::shared_ptr<ui::Button>& forgetPasswordButton() const { return forgetPasswordButton_; }

 private:
  void buildForm();
  void loginFinished(bool success, const ResultModel& result, const std::string& phone, const std::string& password);
  void pushRegister(long type);

  bool shouldJoinGroupChat_ = false;
  bool loggingIn_ = false;
  std::shared_ptr<ui::View> phoneImageView_;
  std::shared_ptr<ui::View> passwordImageView_;
  std::shared_ptr<ui::TextField> phoneTextField_;
  std::shared_ptr<ui::TextField> passwordTextField_;
  std::shared_ptr<ui::Button> loginButton_;
  std::shared_ptr<ui::Button> forgetPasswordButton_;
};

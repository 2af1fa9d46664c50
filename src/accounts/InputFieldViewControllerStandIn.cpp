/*
 * Titles the screen by its type: remark, friend request or nickname, with no title for any other
 * value. It also registers a factory that makes a fresh InputFieldViewControllerStandIn under
 * InputFieldScreen's class name.
 */
#include "accounts/InputFieldViewControllerStandIn.h"

#include "views/ScreenRegistry.h"

void InputFieldViewControllerStandIn::viewDidLoad() {
  BaseViewController::viewDidLoad();
  switch (type_) {
    case kTypeRemark:
      setTitle("备注信息");
      break;
    case kTypeFriendRequest:
      setTitle("添加好友");
      break;
    case kTypeNickName:
      setTitle("修改昵称");
      break;
    default:
      break;
  }
}

void registerInputFieldViewControllerStandIn() {
  ScreenRegistry::shared().add(InputFieldScreen::kClassName,
                               [] { return std::make_shared<InputFieldViewControllerStandIn>(); });
}

#include "chat/ChatRoomViewController.h"

void ChatRoomViewController::viewDidLoad() {
  ChatBaseViewController::viewDidLoad();
  setTitle(name);
}

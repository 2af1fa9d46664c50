#include "chat/ChatRoomViewController.h"

void ChatRoomViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(name);
}

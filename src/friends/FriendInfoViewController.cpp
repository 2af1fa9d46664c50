#include "friends/FriendInfoViewController.h"

#include <string>
#include <utility>

#include "friends/FriendsManager.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Image.h"
#include "views/ColorHexRGB.h"

void FriendInfoViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  auto root = view();
  const double width = root->bounds().width();
  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(12, 16, 64, 64));
  platform::imaging::setImageWithURL(*headImageView_, friendInfo_.logo.value_or(""), ui::Image::named("img_head_mr2"));
  root->addSubview(headImageView_);
  nickNameLabel_ = std::make_shared<ui::Label>(ui::Rect(88, 36, width - 100, 24));
  nickNameLabel_->setAccessibilityIdentifier("friendInfo.name");
  nickNameLabel_->setFont(ui::Font::boldSystemFont(17));
  nickNameLabel_->setText(FriendsManager::shownName(friendInfo_));
  root->addSubview(nickNameLabel_);

  const std::pair<const char*, const std::optional<std::string>*> rows[] = {
      {"昵称", &friendInfo_.nickName}, {"地区", &friendInfo_.area}, {"签名", &friendInfo_.introduction}};
  double y = 100;
  for (const auto& [title, value] : rows) {
    auto label = std::make_shared<ui::Label>(ui::Rect(12, y, width - 24, 22));
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(color::colorFromHexRGB("333333"));
    label->setText(std::string(title) + "  " + value->value_or(""));
    root->addSubview(label);
    rows_.push_back(std::move(label));
    y += 36;
  }
}

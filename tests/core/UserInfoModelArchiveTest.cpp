/*
 * Checks that a user profile keeps its fields through the keyed archiver and unarchiver.
 * fullProfile parses a JSON profile with every field set. One test archives it, unarchives it and
 * archives the result again to compare bytes. One reads the property list to see that unset fields
 * are left out and come back unset, and one checks that later changes to the original never reach
 * a copy() of it.
 */
#include <gtest/gtest.h>

#include "core/session/UserInfoModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/plist/PropertyList.h"

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

namespace {

UserInfoModel fullProfile() {
  auto profile = UserInfoModel::fromText(R"({
    "id": "1", "phone": "13800138000", "userId": "u1", "logo": "http://img/1.png", "nickName": "小明",
    "gender": "1", "area": "上海", "introduction": "hi", "birth": "1990-01-01", "trendCover": "c", "backImage": "b",
    "updateBy": "x", "createTime": "2026-01-01 08:00:00", "disUpdateTime": "t", "updateTime": "u", "remark": "r",
    "isDeleted": "0", "createBy": "y", "source": "s", "longitude": "121.47", "latitude": "31.23", "integral": 12,
    "money": "0.5"})");
  return *profile;
}

TEST(UserInfoModelArchive, AllFieldsSurviveEncodingAndDecoding) {
  const UserInfoModel original = fullProfile();
  auto data = KeyedArchiver::archivedDataWithRootObject(original);
  ASSERT_TRUE(data);
  auto back = KeyedUnarchiver::unarchiveObjectOfClass<UserInfoModel>(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id, "1");
  EXPECT_EQ(back->nickName, "小明");
  // integral arrives as the JSON number 12, but it is held and read back as the text "12".
  EXPECT_EQ(back->integral, "12");
  EXPECT_EQ(back->money, "0.5");
  KeyedArchiver::archivedDataWithRootObject(*back);
  // Archiving the decoded profile must give the same bytes as the first archive, so this fails if
  // any field was dropped or changed on the way.
  EXPECT_EQ(*KeyedArchiver::archivedDataWithRootObject(*back), *data) << "every field the same";
}

TEST(UserInfoModelArchive, EmptyFieldsAreWrittenAsNothingAndReadBackEmpty) {
  UserInfoModel partial;
  partial.userId = "u1";
  partial.nickName = "小明";
  auto data = KeyedArchiver::archivedDataWithRootObject(partial);
  auto plist = platform::property_list::read(*data);
  // The root profile's fields are read from the second entry of the archive's $objects table.
  const auto& fields = plist->find("$objects")->items()[1];
  EXPECT_TRUE(fields.find("userId"));
  EXPECT_FALSE(fields.find("phone")) << "an empty field is written as nothing";

  auto back = KeyedUnarchiver::unarchiveObjectOfClass<UserInfoModel>(*data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->userId, "u1");
  EXPECT_EQ(back->nickName, "小明");
  // Fields that were never set come back unset, not as empty text.
  EXPECT_FALSE(back->phone);
  EXPECT_FALSE(back->money);
}

TEST(UserInfoModelArchive, CopyIsIndependent) {
  UserInfoModel original = fullProfile();
  const UserInfoModel copy = original.copy();
  original.nickName = "changed";
  original.integral.reset();
  EXPECT_EQ(copy.nickName, "小明");
  EXPECT_EQ(copy.integral, "12");
}

}  // namespace

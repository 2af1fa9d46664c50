#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonModel.h"

// Another user's profile as the servers send it: an item of the friend list, and the user card that the
// session store builds from the logged-in user's profile or a found user. Every field is optional text.
class DBUserInfoModel : public platform::JsonRecord<DBUserInfoModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;      // the record's own id on the server
  std::optional<std::string> userId;  // the friend store keys friends by it
  std::optional<std::string> phone;
  std::optional<std::string> logo;
  std::optional<std::string> nickName;
  std::optional<std::string> gender;  // "1" male, "0" female
  std::optional<std::string> area;
  std::optional<std::string> introduction;
  std::optional<std::string> birth;
  std::optional<std::string> trendCover;
  std::optional<std::string> backImage;
  std::optional<std::string> createTime;
  std::optional<std::string> updateTime;
  std::optional<std::string> createBy;
  std::optional<std::string> updateBy;
  std::optional<std::string> isDeleted;  // read as a boolean: true means the friendship is gone
  std::optional<std::string> longitude;
  std::optional<std::string> latitude;
  std::optional<std::string> disUpdateTime;  // when the position, and so the distance, was last updated
  std::optional<std::string> distance;
  std::optional<std::string> remark;  // the name the logged-in user gave this friend
};

// One friend request, as the friend-request list carries it; the profile fields are the asking user's.
class DBFriendRequestModel : public platform::JsonRecord<DBFriendRequestModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> userId;    // the asking user
  std::optional<std::string> friendId;  // the asked user
  std::optional<std::string> verifyContent;
  std::optional<std::string> phone;
  std::optional<std::string> nickName;
  std::optional<std::string> logo;
  std::optional<std::string> handleResult;
  std::optional<std::string> friendResource;  // where the asking user found the other
  std::optional<std::string> createTime;
  std::optional<std::string> updateTime;
  std::optional<std::string> gender;
  std::optional<std::string> area;
  std::optional<std::string> introduction;
  std::optional<std::string> birth;
  std::optional<std::string> trendCover;
  std::optional<std::string> backImage;
};

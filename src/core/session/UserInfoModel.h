#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/json/JsonModel.h"

// The logged-in user's profile as the login reply carries it. Every field is optional text, kept as the
// server sent it; copying the record copies every field. The session file holds it only in archived form, each
// field under its own name.
class UserInfoModel : public platform::JsonRecord<UserInfoModel>, public platform::Codable {
 public:
  static const platform::ModelClass& classInfo();

  static constexpr std::string_view kArchiveClassName = "UserInfoModel";
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  // Writes every field that holds a value; an empty field is written as nothing.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // Reads every field from its own key; an absent key leaves the field empty.
  static std::optional<UserInfoModel> initWithCoder(const platform::KeyedUnarchiver& coder);
  UserInfoModel copy() const { return *this; }

  using TextField = std::optional<std::string> UserInfoModel::*;
  // The 23 fields in their order, each with its own name, which is its JSON key and archive key.
  static std::span<const std::pair<const char*, TextField>> textFields();

  std::optional<std::string> id;
  std::optional<std::string> phone;
  std::optional<std::string> userId;
  std::optional<std::string> logo;
  std::optional<std::string> nickName;
  std::optional<std::string> gender;
  std::optional<std::string> area;
  std::optional<std::string> introduction;
  std::optional<std::string> birth;
  std::optional<std::string> trendCover;
  std::optional<std::string> backImage;
  std::optional<std::string> updateBy;
  std::optional<std::string> createTime;
  std::optional<std::string> disUpdateTime;
  std::optional<std::string> updateTime;
  std::optional<std::string> remark;
  std::optional<std::string> isDeleted;
  std::optional<std::string> createBy;
  std::optional<std::string> source;
  std::optional<std::string> longitude;
  std::optional<std::string> latitude;
  std::optional<std::string> integral;
  std::optional<std::string> money;
};

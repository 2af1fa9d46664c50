/*
 * One table of JSON names and member pointers drives the JSON field description, the archive
 * writer and the archive reader, so all three see the same 23 fields under the same keys in the
 * same order.
 */
#include "core/session/UserInfoModel.h"

#include <array>
#include <utility>

#include "platform/json/JsonModelFields.h"

namespace {

// The size in the type must equal the number of entries; a field added to the class reaches JSON
// and the archive only through a line here.
constexpr std::array<std::pair<const char*, UserInfoModel::TextField>, 23> kFields{{
    {"id", &UserInfoModel::id},
    {"phone", &UserInfoModel::phone},
    {"userId", &UserInfoModel::userId},
    {"logo", &UserInfoModel::logo},
    {"nickName", &UserInfoModel::nickName},
    {"gender", &UserInfoModel::gender},
    {"area", &UserInfoModel::area},
    {"introduction", &UserInfoModel::introduction},
    {"birth", &UserInfoModel::birth},
    {"trendCover", &UserInfoModel::trendCover},
    {"backImage", &UserInfoModel::backImage},
    {"updateBy", &UserInfoModel::updateBy},
    {"createTime", &UserInfoModel::createTime},
    {"disUpdateTime", &UserInfoModel::disUpdateTime},
    {"updateTime", &UserInfoModel::updateTime},
    {"remark", &UserInfoModel::remark},
    {"isDeleted", &UserInfoModel::isDeleted},
    {"createBy", &UserInfoModel::createBy},
    {"source", &UserInfoModel::source},
    {"longitude", &UserInfoModel::longitude},
    {"latitude", &UserInfoModel::latitude},
    {"integral", &UserInfoModel::integral},
    {"money", &UserInfoModel::money},
}};

// Expands the table at compile time into one optional field descriptor per entry, since
// platform::field takes the member as a template argument; the index sequence runs from 0 to 22.
template <size_t... I>
std::vector<platform::FieldDescriptor> jsonFields(std::index_sequence<I...>) {
  return {platform::field<kFields[I].second>(kFields[I].first, platform::Presence::Optional)...};
}

}  // namespace

std::span<const std::pair<const char*, UserInfoModel::TextField>> UserInfoModel::textFields() { return kFields; }

const platform::ModelClass& UserInfoModel::classInfo() {
  // Built on the first call and shared by every later one.
  static const auto cls =
      platform::describeClass<UserInfoModel>("UserInfoModel", jsonFields(std::make_index_sequence<kFields.size()>()));
  return cls;
}

void UserInfoModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  for (const auto& [key, member] : kFields) coder.encodeString(this->*member, key);
}

std::optional<UserInfoModel> UserInfoModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  UserInfoModel record;
  for (const auto& [key, member] : kFields) record.*member = coder.decodeStringForKey(key);
  return record;
}

/*
 * Describes the phone-search reply: the base reply's fields plus `friendInfoDtos`, marked
 * required. The description is built once, on the first call.
 */
#include "friends/FindFriendByPhoneModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindFriendByPhoneModel::classInfo() {
  using M = FindFriendByPhoneModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>("FindFriendByPhoneModel",
                                                                            {VELMO_FIELD(M, friendInfoDtos, Required)});
  return cls;
}

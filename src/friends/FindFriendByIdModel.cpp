/*
 * Describes the by-id look-up reply to the JSON model library: the base reply's fields plus an
 * optional `friendInfoDto`, built once.
 */
#include "friends/FindFriendByIdModel.h"

#include "platform/json/JsonModelFields.h"

const platform::ModelClass& FindFriendByIdModel::classInfo() {
  using M = FindFriendByIdModel;
  static const auto cls = platform::describeClass<M, JavaBasicRespondModel>("FindFriendByIdModel",
                                                                            {VELMO_FIELD(M, friendInfoDto, Optional)});
  return cls;
}

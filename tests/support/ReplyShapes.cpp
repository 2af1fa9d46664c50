/*
 * Runs table checks of registered reply classes. For each shape it looks the class up, makes an
 * instance and compares the declared field names in order. It then maps variants of the minimal
 * JSON reply, and SCOPED_TRACE tags every failure with the shape's name and the key under test.
 */
#include "support/ReplyShapes.h"

#include <gtest/gtest.h>

#include "platform/json/Json.h"
#include "platform/json/JsonModel.h"
#include "platform/json/ModelRegistry.h"

namespace velmo_test {

void expectReplyShapes(const std::vector<ReplyShape>& shapes) {
  for (const ReplyShape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const platform::ModelClass* cls = platform::ModelRegistry::shared().find(shape.name);
    // ASSERT returns from the whole function, so a class that is missing also stops the checks for
    // every shape after it.
    ASSERT_NE(cls, nullptr) << "not registered";
    EXPECT_EQ(cls->name(), shape.name);
    auto made = cls->make();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(&made->modelClass(), cls);

    std::vector<std::string> declared;
    for (const auto& field : cls->fields()) declared.push_back(field.name);
    EXPECT_EQ(declared, shape.keys);

    const platform::Json minimal = platform::Json::parse(shape.minimal);
    std::string why;
    EXPECT_NE(cls->map(minimal, &why), nullptr) << why;
    for (const auto& [key, value] : minimal.items()) {
      SCOPED_TRACE("required " + key);
      platform::Json without = minimal;
      without.erase(key);
      EXPECT_EQ(cls->map(without), nullptr);
      platform::Json nulled = minimal;
      nulled[key] = nullptr;
      EXPECT_EQ(cls->map(nulled), nullptr);
    }
    // Keys already in the minimal reply keep their values, and every other declared key is set to
    // null.
    platform::Json allNull = minimal;
    for (const std::string& key : shape.keys) {
      if (!minimal.contains(key)) allNull[key] = nullptr;
    }
    EXPECT_NE(cls->map(allNull, &why), nullptr) << why;
  }
}

}  // namespace velmo_test

// Table-driven checks of reply mapping: each case names a reply class as the configuration tables do, gives a
// reply text, and says whether it maps and what the record then holds.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/network/CoreReplyModels.h"
#include "platform/json/JsonModel.h"
#include "platform/json/ModelRegistry.h"

namespace velmo_test {

struct MappingCase {
  std::string label;
  std::string className;
  std::string text;
  bool maps = false;
  std::function<void(const platform::JsonModel&)> check = nullptr;
};

// A check of a mapped record as its concrete class.
template <class T>
std::function<void(const platform::JsonModel&)> as(std::function<void(const T&)> check) {
  return [check = std::move(check)](const platform::JsonModel& record) {
    const T* typed = dynamic_cast<const T*>(&record);
    ASSERT_NE(typed, nullptr) << "mapped as " << record.modelClass().name();
    check(*typed);
  };
}

// The reply class registered under `name`; null when there is none.
inline const platform::ModelClass* replyClass(std::string_view name) {
  registerCoreReplyModels();
  return platform::ModelRegistry::shared().find(name);
}

inline void runMappingCases(std::initializer_list<MappingCase> cases) {
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.label);
    const platform::ModelClass* cls = replyClass(c.className);
    if (!cls) {
      ADD_FAILURE() << "no reply class named " << c.className;
      continue;
    }
    std::string why;
    std::shared_ptr<platform::JsonModel> record = cls->mapText(c.text, &why);
    if (!c.maps) {
      EXPECT_EQ(record, nullptr) << "unexpectedly mapped";
      // A refusal always carries its reason: the app-server transport makes it the call's failure value.
      EXPECT_FALSE(why.empty());
      continue;
    }
    if (!record) {
      ADD_FAILURE() << "did not map: " << why;
      continue;
    }
    EXPECT_EQ(&record->modelClass(), cls);
    if (c.check) c.check(*record);
  }
}

// A library's reply cases: its reply classes (with those of the libraries below) registered first, as the app
// registers them at set-up.
inline void runMappingCases(void (*registerReplyModels)(), std::initializer_list<MappingCase> cases) {
  registerReplyModels();
  runMappingCases(cases);
}

}  // namespace velmo_test

/*
 * Keeps factories in a name-ordered map: add replaces any factory of the same name, and an empty
 * factory counts as known, yet make returns null for it and classNames leaves it out.
 */
#include "views/ScreenRegistry.h"

#include "platform/runtime/Process.h"

ScreenRegistry& ScreenRegistry::shared() { return platform::Process::current().singleton<ScreenRegistry>(); }

void ScreenRegistry::add(std::string className, Factory factory) {
  factories_[std::move(className)] = std::move(factory);
}

std::shared_ptr<ui::ViewController> ScreenRegistry::make(std::string_view className) const {
  auto it = factories_.find(className);
  if (it == factories_.end() || !it->second) return nullptr;
  return it->second();
}

bool ScreenRegistry::knows(std::string_view className) const { return factories_.count(className) != 0; }

std::vector<std::string> ScreenRegistry::classNames() const {
  std::vector<std::string> names;
  names.reserve(factories_.size());
  for (const auto& entry : factories_) {
    if (entry.second) names.push_back(entry.first);
  }
  return names;
}

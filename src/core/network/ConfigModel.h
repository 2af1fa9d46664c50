#pragma once

#include <optional>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/json/JsonModel.h"

// The app server's configuration of this device's session: the heartbeat interval, the page templates of
// pushed messages and the binding-check page. Every field may be missing from a reply.
class ConfigModel : public platform::JsonRecord<ConfigModel>, public platform::Codable {
 public:
  static const platform::ModelClass& classInfo();

  // The configuration in force before the server has sent one: a 120 s heartbeat and the page templates on
  // the hosts of the settings.
  static ConfigModel defaults();

  static constexpr std::string_view kArchiveClassName = "ConfigModel";
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  static std::optional<ConfigModel> initWithCoder(const platform::KeyedUnarchiver& coder);
  ConfigModel copy() const { return *this; }

  // `interval` as a whole number of seconds, 0 when missing.
  long intervalInteger() const;
  // `interval` in seconds, 0 when missing.
  double intervalSeconds() const { return interval.value_or(0); }

  std::optional<std::string> msg;
  std::optional<double> interval;                // seconds between heartbeats
  std::optional<std::string> messagedetailpage;  // "{msgid}" stands for a pushed message's id
  std::optional<std::string> sharepage;          // the same placeholder
  std::optional<double> isExist;                 // 1 once a fetched configuration was accepted
  std::optional<std::string> redirectpage;       // the binding-check page
};

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/network/JavaBasicRespondModel.h"
#include "platform/json/JsonModel.h"

// The scale replies are router replies: each carries the envelope's fields beside its own. Heights, weights and
// body fat are in the server's units and shown as sent.

// One reading of the user's health history.
class UserHealthInfo : public platform::JsonRecord<UserHealthInfo> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> id;
  std::optional<std::string> userId;
  std::optional<std::string> height;
  std::optional<std::string> weight;
  std::optional<std::string> bodyFat;
  std::optional<std::string> date;
  std::optional<std::string> currentDate;
};

// Reply of a scan upload; the health screen reads the envelope's successCount.
class HealthScanModel : public platform::JsonRecord<HealthScanModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> result;  // the server's text about the scanned code
};

// Reply of the current reading.
class HealthCurrentDataModel : public platform::JsonRecord<HealthCurrentDataModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> height;
  std::optional<std::string> weight;
  std::optional<std::string> bodyFat;
  std::optional<std::string> result;
};

// Reply of the latest check after login.
class HealthDataModel : public platform::JsonRecord<HealthDataModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> height;
  std::optional<std::string> weight;
  std::optional<std::string> bodyFat;
  std::optional<std::string> date;
};

// Reply of the history request. Both fields are required.
class HealthHistoryDataModel : public platform::JsonRecord<HealthHistoryDataModel, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::vector<UserHealthInfo> userHealthList;
  std::string weight;
};

// Reply of the user's basic data.
class HealthBasicData : public platform::JsonRecord<HealthBasicData, JavaBasicRespondModel> {
 public:
  static const platform::ModelClass& classInfo();

  std::optional<std::string> sex;
  std::optional<std::string> birthday;
  std::optional<std::string> weight;  // the target weight, read as a decimal; above 0 it is drawn on the chart
};

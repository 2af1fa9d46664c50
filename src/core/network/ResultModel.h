#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/json/JsonAny.h"
#include "platform/json/JsonModel.h"

// The parsed reply a result carries: a reply record, a plain JSON value taken unchanged from the reply
// (text, number, list, dictionary), or nothing when nothing could be parsed.
class ReplyObject {
 public:
  ReplyObject() = default;
  explicit ReplyObject(std::shared_ptr<platform::JsonModel> model) : model_(std::move(model)) {}
  explicit ReplyObject(platform::JsonAny value) : value_(std::move(value)) {}

  bool empty() const { return !model_ && !value_.has_value(); }
  bool isModel() const { return model_ != nullptr; }

  const std::shared_ptr<platform::JsonModel>& model() const { return model_; }
  // The record as class T (or a class derived from it); null when the reply is not one.
  template <class T>
  std::shared_ptr<T> as() const {
    return std::dynamic_pointer_cast<T>(model_);
  }
  // The plain value; empty when the reply is a record or nothing.
  const platform::JsonAny& value() const { return value_; }

 private:
  std::shared_ptr<platform::JsonModel> model_;
  platform::JsonAny value_;
};

// What every transport hands back for one exchange. A new result has code 0 and every other field empty.
struct ResultModel {
  int32_t code = 0;         // 0 is success
  std::string message;      // the text shown to the user for this reply
  ReplyObject response;     // owned by the result; the completion that receives it may keep it
  std::string msg;          // a second copy of the message (configured requests only)
  std::string requestType;  // the request-type name of a configured request; empty otherwise
};

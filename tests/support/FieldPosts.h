// A request's fields posted to the development server the ways the app encodes them: a form, a JSON body or a
// multipart body with an optional file part. Header-only, so that the benchmarks post as the tests do.
#pragma once

#include <httplib.h>

#include <string>

#include "core/network/RequestSignature.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"

namespace velmo_test {

enum class Body { Form, Json, Multipart };

// Posts the fields (each a text) with the login token when there is one; `upload` goes as the part `part`.
inline httplib::Result postFields(httplib::Client& client, const std::string& path, const platform::Json& fields,
                                  Body body, const std::string& token = {}, const std::string& upload = {},
                                  const char* part = "file") {
  httplib::Headers headers;
  if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
  if (body == Body::Json) return client.Post(path, headers, fields.dump(), "application/json");
  if (body == Body::Multipart) {
    httplib::MultipartFormDataItems items;
    for (const auto& [name, value] : fields.items()) items.push_back({name, value.get<std::string>(), "", ""});
    if (!upload.empty()) items.push_back({part, upload, "photo.jpg", "image/jpeg"});
    return client.Post(path, headers, items);
  }
  httplib::Params form;
  for (const auto& [name, value] : fields.items()) form.emplace(name, value.get<std::string>());
  return client.Post(path, headers, form);
}

// A router call as the app signs it: the method's fields, the application key and the signature, from the running
// Process's settings.
inline platform::Json routerFields(const char* method, platform::Json fields) {
  const auto& settings = platform::Settings::shared();
  fields["appKey"] = settings.value("API_APP_KEY");
  fields["method"] = method;
  fields["sign"] = request_signature::sign(fields, settings.value("ROUTER_SIGNING_SECRET"));
  return fields;
}

// The device-session fields every "/app" call carries, with the device's id.
inline platform::Json portalFields(const std::string& device) {
  const std::string client = platform::Settings::shared().value("PORTAL_CLIENT_KEY");
  return {{"v", "1.0"}, {"ukey", client}, {"key", platform::base64::encode(client)}, {"ucode", device}};
}

// A router call posted as the app signs it: the reply as JSON, an empty object for none or for one that is not JSON.
inline platform::Json routerReply(httplib::Client& client, const char* method, const platform::Json& fields,
                                  Body body = Body::Form, const std::string& token = {},
                                  const std::string& upload = {}) {
  const auto answer = postFields(client, "/forward/api/rest/router", routerFields(method, fields), body, token, upload);
  const auto reply = answer ? platform::parseJson(answer->body) : std::nullopt;
  return reply && reply->is_object() ? *reply : platform::Json::object();
}

// The demo account's login token, through the router; empty when the login was refused.
inline std::string demoAccountToken(httplib::Client& client) {
  return routerReply(client, "tarka.velmo.user.login", {{"phone", "13800000000"}, {"password", "velmo2026"}})
      .value("token", "");
}

// A chat photo or voice uploaded as the chat screen uploads one: the address the server keeps it at, or empty.
inline std::string chatUploadAddress(httplib::Client& client, const std::string& token, const std::string& bytes) {
  return routerReply(client, "tarka.velmo.chat.file.upload", {{"contentType", "image/*"}}, Body::Multipart, token,
                     bytes)
      .value("url", "");
}

}  // namespace velmo_test

// Form requests of the kit, answered as parsed JSON. The parameters go into the body, "key=value" pairs joined
// by "&" in the order given, each side escaped by urlEncodedUTF8String, for every method alike; the request
// waits 30 seconds for its reply. Each call sends through XHOperationNetworkKit; its handlers run on the main
// thread. Main thread.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "chatkit/XHOperationNetworkKit.h"
#include "platform/net/HttpMethod.h"
#include "platform/net/HttpRequest.h"

class XHHTTPClient {
 public:
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  // What the paths are joined to. The kit is given no server of its own: the text is a placeholder, so a
  // request made with it fails as an invalid address, through the failure handler.
  static constexpr const char* kBaseURL = "XHHTTPClient base URL";
  static constexpr std::chrono::seconds kTimeout{30};

  static void GETPath(const std::string& path, const Parameters& parameters,
                      XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                      XHOperationNetworkKit::FailureHandler failureHandler);
  static void POSTPath(const std::string& path, const Parameters& parameters,
                       XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                       XHOperationNetworkKit::FailureHandler failureHandler);
  // A DELETE to the base address and the path, as its name says.
  static void DELETEPath(const std::string& path, const Parameters& parameters,
                         XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                         XHOperationNetworkKit::FailureHandler failureHandler);

  // The request each of the three sends: the base address and the path, the method, the parameters.
  static platform::net::HttpRequest requestForPath(platform::net::HttpMethod method, const std::string& path,
                                                   const Parameters& parameters);
  static platform::net::HttpRequest requestWithURLString(const std::string& urlString,
                                                         platform::net::HttpMethod method,
                                                         const Parameters& parameters);
  // The body of those parameters.
  static std::string formBody(const Parameters& parameters);
};

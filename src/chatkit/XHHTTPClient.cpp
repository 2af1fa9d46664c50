/*
 * Turns the kit's GET, POST and DELETE calls into requests. Each call goes through
 * xhHTTPClientSend, which builds the request with requestForPath, passes it and both handlers to a
 * new XHOperationNetworkKit operation and starts it. requestForPath joins the path to kBaseURL,
 * and requestWithURLString sets the timeout and a form body that formBody builds.
 */
#include "chatkit/XHHTTPClient.h"

#include "chatkit/XHURLEncoding.h"

namespace {

void xhHTTPClientSend(platform::net::HttpMethod method, const std::string& path,
                      const XHHTTPClient::Parameters& parameters,
                      XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                      XHOperationNetworkKit::FailureHandler failureHandler) {
  // The handlers are moved into the operation, so what happens on success or failure is up to that
  // operation.
  auto operation = XHOperationNetworkKit::initWithRequest(XHHTTPClient::requestForPath(method, path, parameters),
                                                          std::move(jsonSuccessHandler), std::move(failureHandler));
  operation->startRequest();
}

}  // namespace

void XHHTTPClient::GETPath(const std::string& path, const Parameters& parameters,
                           XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                           XHOperationNetworkKit::FailureHandler failureHandler) {
  xhHTTPClientSend(platform::net::HttpMethod::Get, path, parameters, std::move(jsonSuccessHandler),
                   std::move(failureHandler));
}

void XHHTTPClient::POSTPath(const std::string& path, const Parameters& parameters,
                            XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                            XHOperationNetworkKit::FailureHandler failureHandler) {
  xhHTTPClientSend(platform::net::HttpMethod::Post, path, parameters, std::move(jsonSuccessHandler),
                   std::move(failureHandler));
}

void XHHTTPClient::DELETEPath(const std::string& path, const Parameters& parameters,
                              XHOperationNetworkKit::JSONSuccessHandler jsonSuccessHandler,
                              XHOperationNetworkKit::FailureHandler failureHandler) {
  xhHTTPClientSend(platform::net::HttpMethod::Delete, path, parameters, std::move(jsonSuccessHandler),
                   std::move(failureHandler));
}

platform::net::HttpRequest XHHTTPClient::requestForPath(platform::net::HttpMethod method, const std::string& path,
                                                        const Parameters& parameters) {
  // A plain join with no separator added: the path has to bring its own leading slash if the
  // address needs one.
  return requestWithURLString(std::string(kBaseURL) + path, method, parameters);
}

platform::net::HttpRequest XHHTTPClient::requestWithURLString(const std::string& urlString,
                                                              platform::net::HttpMethod method,
                                                              const Parameters& parameters) {
  platform::net::HttpRequest request(method, urlString);
  request.timeout = kTimeout;
  // Also for GET: the parameters never go into the address.
  request.body = platform::net::RawBody{formBody(parameters)};
  return request;
}

std::string XHHTTPClient::formBody(const Parameters& parameters) {
  std::string body;
  for (const auto& [key, value] : parameters) {
    // Every pair adds at least '=', so the body is non-empty from the second pair on and '&' goes
    // only between pairs, even when a key is empty. For ("id", "7") and ("page", "2") the body is
    // id=7&page=2.
    if (!body.empty()) body += '&';
    body += urlEncodedUTF8String(key);
    body += '=';
    body += urlEncodedUTF8String(value);
  }
  return body;
}

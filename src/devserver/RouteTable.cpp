#include "devserver/RouteTable.h"

#include <mutex>
#include <optional>
#include <regex>
#include <string_view>

#include "devserver/KeptFileWriter.h"

namespace devserver {

struct RouteTable::Route {
  std::string pattern;
  Handler handler;
  // A plain path: no character of a regular expression but the dot.
  bool plain = false;
  std::once_flag compiled;
  std::optional<std::regex> expression;

  bool matchesPlainly(std::string_view path) const {
    if (path.size() != pattern.size()) return false;
    for (size_t i = 0; i < path.size(); ++i) {
      // A dot matches any character but a line end, as in the expression it stands for.
      if (pattern[i] == '.' ? (path[i] == '\n' || path[i] == '\r') : pattern[i] != path[i]) return false;
    }
    return true;
  }
};

namespace {

bool isPlainPath(std::string_view pattern) { return pattern.find_first_of("[](){}*+?^$|\\") == std::string_view::npos; }

}  // namespace

RouteTable::RouteTable() = default;
RouteTable::~RouteTable() = default;

RouteTable& RouteTable::Get(const std::string& pattern, Handler handler) {
  add(gets_, pattern, std::move(handler));
  return *this;
}

RouteTable& RouteTable::Post(const std::string& pattern, Handler handler) {
  add(posts_, pattern, std::move(handler));
  return *this;
}

void RouteTable::setCheck(Check check) { check_ = std::move(check); }

void RouteTable::setUnwrittenAnswer(Handler answer) { unwritten_ = std::move(answer); }

void RouteTable::add(std::vector<std::unique_ptr<Route>>& routes, const std::string& pattern, Handler handler) {
  auto route = std::make_unique<Route>();
  route->pattern = pattern;
  route->handler = std::move(handler);
  route->plain = isPlainPath(pattern);
  routes.push_back(std::move(route));
}

bool RouteTable::dispatch(const std::vector<std::unique_ptr<Route>>& routes, const httplib::Request& request,
                          httplib::Response& response) {
  // httplib hands handlers the request it owns (not a constant one) and fills its matches itself before calling
  // one; here the table's route fills them instead.
  auto& matches = const_cast<httplib::Request&>(request).matches;
  for (const auto& route : routes) {
    // A plain route keeps the whole path as its one match, as httplib's would.
    if (route->plain) {
      if (!route->matchesPlainly(request.path)) continue;
    } else {
      std::call_once(route->compiled, [&route] { route->expression.emplace(route->pattern); });
      if (!std::regex_match(request.path, matches, *route->expression)) continue;
    }
    route->handler(request, response);
    return true;
  }
  return false;
}

void RouteTable::serveOn(httplib::Server& server) {
  const auto serve = [this](const std::vector<std::unique_ptr<Route>>& routes) {
    return [this, &routes](const httplib::Request& request, httplib::Response& response) {
      // What the route changes of the kept files is written before it is answered.
      KeptFileWriter::Confirmed confirmed;
      if (check_ && check_(request, response)) return;
      if (!dispatch(routes, request, response)) response.status = 404;
      if (!confirmed.written() && unwritten_) unwritten_(request, response);
    };
  };
  // Any path at all, line ends included: the table decides.
  server.Get(R"([\s\S]*)", serve(gets_));
  server.Post(R"([\s\S]*)", serve(posts_));
}

}  // namespace devserver

// The development server's routes, matched here rather than by httplib. Internal to the server.
#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devserver {

// httplib compiles a std::regex for every route it is given, and that was most of the server's start, which
// `velmo` pays on every run. Routes given here are tried in the order given, as httplib tries them, and fill
// the request's matches as httplib would; a pattern that is a plain path (its dots matching any character, as
// in a regular expression) is compared character by character, and any other is compiled on the first request
// that reaches it. httplib is given one route of its own per method, which hands every request to the table.
class RouteTable {
 public:
  using Handler = httplib::Server::Handler;

  RouteTable();
  ~RouteTable();
  RouteTable(const RouteTable&) = delete;
  RouteTable& operator=(const RouteTable&) = delete;

  RouteTable& Get(const std::string& pattern, Handler handler);
  RouteTable& Post(const std::string& pattern, Handler handler);

  // What every request meets before the routes: when it answers the request itself (true), no route sees it.
  using Check = std::function<bool(const httplib::Request&, httplib::Response&)>;
  void setCheck(Check check);
  // What a request is answered, in place of its route's answer, when a change it made of a kept file could not be
  // written: the server confirms nothing the disk did not take.
  void setUnwrittenAnswer(Handler answer);

  // Hands `server`'s GET, HEAD and POST requests to the table; a path no route takes is answered 404. The
  // table must outlive the server's serving.
  void serveOn(httplib::Server& server);

 private:
  struct Route;
  void add(std::vector<std::unique_ptr<Route>>& routes, const std::string& pattern, Handler handler);
  // True when a route took the request.
  static bool dispatch(const std::vector<std::unique_ptr<Route>>& routes, const httplib::Request& request,
                       httplib::Response& response);

  Check check_;
  Handler unwritten_;
  std::vector<std::unique_ptr<Route>> gets_;
  std::vector<std::unique_ptr<Route>> posts_;
};

}  // namespace devserver

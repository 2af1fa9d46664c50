#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <thread>

#include "devserver/RouteTable.h"

namespace {

// A server whose routes come from a table, as the development server's do, asked over loopback.
class RouteTableTest : public ::testing::Test {
 protected:
  void serve() {
    routes_.serveOn(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // The socket listens from the bind on: a request made before the loop runs waits in its queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  void TearDown() override {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  // "status body" of a GET or POST.
  std::string ask(const char* method, const std::string& path) {
    httplib::Client client("127.0.0.1", port_);
    auto result =
        std::string(method) == "GET" ? client.Get(path) : client.Post(path, "a=1", "application/x-www-form-urlencoded");
    if (!result) return "no answer";
    return std::to_string(result->status) + " " + result->body;
  }
  static httplib::Server::Handler says(std::string word) {
    return [word](const httplib::Request& request, httplib::Response& response) {
      std::string text = word;
      for (size_t i = 1; i < request.matches.size(); ++i) text += "|" + request.matches[i].str();
      if (!request.body.empty()) text += " body=" + request.body;
      response.set_content(text, "text/plain");
    };
  }

  devserver::RouteTable routes_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(RouteTableTest, TheFirstRouteThatTakesTheWholePathAnswersWithItsMatches) {
  routes_.Get("/api/store/list", says("list"));
  routes_.Get(R"(/Store/Detail2/(\d+))", says("detail"));
  routes_.Get(R"(/img/([a-z]{1,8})\.png)", says("img"));
  routes_.Get("/service/getIpInfo.php", says("ip"));
  routes_.Get(R"(/Store/.*)", says("any store"));
  routes_.Post("/api/store/list", says("posted"));
  routes_.Post(R"(/app/articles.*)", says("articles"));
  serve();

  const struct {
    const char* method;
    const char* path;
    const char* answer;
  } cases[] = {
      {"GET", "/api/store/list", "200 list"},
      {"GET", "/api/store/list?page=2", "200 list"},
      {"GET", "/api/store/listing", "404 "},
      {"GET", "/Store/Detail2/42", "200 detail|42"},
      {"GET", "/Store/Detail2/4x", "200 any store"},
      {"GET", "/img/abc.png", "200 img|abc"},
      {"GET", "/img/abcxpng", "404 "},
      // A dot of a plain path stands for any character, as it does in httplib's expressions.
      {"GET", "/service/getIpInfoXphp", "200 ip"},
      {"GET", "/nowhere", "404 "},
      {"POST", "/api/store/list", "200 posted body=a=1"},
      {"POST", "/app/articles/7", "200 articles body=a=1"},
      {"POST", "/Store/Detail2/42", "404 "},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(c.method, c.path), c.answer) << c.method << " " << c.path;
}

}  // namespace

/*
 * Hands requests to the Process's shared HttpEngine, each tagged with this client's token and a
 * per-client transfer id. It also counts the Process's transfers in flight. Each completion is
 * wrapped in a lambda that holds an InFlight mark, so the count falls only when the last copy of
 * that wrapper is destroyed, whether it ran or was dropped. The destructor clears the token's
 * alive flag and then cancels every transfer under the client's id.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/FormerOrigins.h"
#include "platform/net/HttpEngine.h"
#include "platform/runtime/Process.h"

namespace platform::net {

namespace {

struct TransferCount {
  // Shared, so clients and pending completions that hold it keep the counter alive on their own.
  std::shared_ptr<std::atomic<size_t>> count = std::make_shared<std::atomic<size_t>>(0);
};

std::shared_ptr<std::atomic<size_t>> countOfCurrentProcess() {
  return Process::current().singleton<TransferCount>().count;
}

// Held by a transfer's completion: the transfer is over when the last copy of its completion has gone, run or
// dropped.
struct InFlight {
  // Counting up here and down in the destructor ties the count to the mark's lifetime. Copying is
  // deleted, so one mark stands for each transfer, shared through a shared_ptr.
  explicit InFlight(std::shared_ptr<std::atomic<size_t>> c) : count(std::move(c)) { ++*count; }
  ~InFlight() { --*count; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
  std::shared_ptr<std::atomic<size_t>> count;
};

}  // namespace

HttpClient::HttpClient()
    : engine_(detail::HttpEngine::ofCurrentProcess()),
      token_(std::make_shared<detail::ClientToken>(detail::HttpEngine::nextClientId())),
      inFlight_(countOfCurrentProcess()) {}

size_t HttpClient::transfersInFlight() { return countOfCurrentProcess()->load(); }

HttpClient::~HttpClient() {
  // The token is also held by every order this client submitted, so those orders see the flag
  // cleared.
  token_->alive.store(false);
  engine_->cancel(token_->id, std::nullopt, std::nullopt);
}

HttpClient::TransferId HttpClient::send(HttpRequest request, Completion completion) {
  return submit(std::move(request), std::nullopt, std::move(completion));
}

HttpClient::TransferId HttpClient::download(HttpRequest request, std::filesystem::path destination,
                                            Completion completion) {
  return submit(std::move(request), std::move(destination), std::move(completion));
}

HttpClient::TransferId HttpClient::download(std::string url, std::filesystem::path destination, Completion completion) {
  return download(HttpRequest(HttpMethod::Get, std::move(url)), std::move(destination), std::move(completion));
}

void HttpClient::cancel(TransferId transfer) { engine_->cancelTransfer(token_->id, transfer); }

void HttpClient::cancel(std::optional<HttpMethod> method, std::string_view path) {
  engine_->cancel(token_->id, method, std::string(path));
}

void HttpClient::cancelAll() { engine_->cancel(token_->id, std::nullopt, std::nullopt); }

HttpClient::TransferId HttpClient::submit(HttpRequest request, std::optional<std::filesystem::path> destination,
                                          Completion completion) {
  // An address the phone stored while the service stood elsewhere goes where the service is now, never to the
  // port it has left, which another program may hold.
  request.url = currentAddressOf(request.url);
  // Created before the order reaches the engine, so the count has already risen when the transfer
  // can start. Every copy of the wrapper shares this one mark.
  auto mark = std::make_shared<InFlight>(inFlight_);
  Completion counted = [mark, completion = std::move(completion)](HttpResult result) {
    if (completion) completion(std::move(result));
  };
  // fetch_add returns the value from before the increment, so concurrent submits on one client get
  // distinct ids.
  const TransferId id = token_->nextTransfer.fetch_add(1);
  engine_->submit(detail::TransferOrder{std::move(request), std::move(destination), std::move(counted), token_, id});
  return id;
}

}  // namespace platform::net

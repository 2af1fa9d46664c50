#include "platform/net/HttpClient.h"

#include "platform/net/HttpEngine.h"

namespace platform::net {

HttpClient::HttpClient()
    : engine_(detail::HttpEngine::ofCurrentProcess()),
      token_(std::make_shared<detail::ClientToken>(detail::HttpEngine::nextClientId())) {}

HttpClient::~HttpClient() {
  token_->alive.store(false);
  engine_->cancel(token_->id, std::nullopt, std::nullopt);
}

void HttpClient::send(HttpRequest request, Completion completion) {
  submit(std::move(request), std::nullopt, std::move(completion));
}

void HttpClient::download(HttpRequest request, std::filesystem::path destination, Completion completion) {
  submit(std::move(request), std::move(destination), std::move(completion));
}

void HttpClient::download(std::string url, std::filesystem::path destination, Completion completion) {
  download(HttpRequest(HttpMethod::Get, std::move(url)), std::move(destination), std::move(completion));
}

void HttpClient::cancel(std::optional<HttpMethod> method, std::string_view path) {
  engine_->cancel(token_->id, method, std::string(path));
}

void HttpClient::cancelAll() { engine_->cancel(token_->id, std::nullopt, std::nullopt); }

void HttpClient::submit(HttpRequest request, std::optional<std::filesystem::path> destination, Completion completion) {
  engine_->submit(detail::TransferOrder{std::move(request), std::move(destination), std::move(completion), token_});
}

}  // namespace platform::net

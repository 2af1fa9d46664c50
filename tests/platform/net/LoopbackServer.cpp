#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace net_test {

// The arrival is counted and announced before waiting, so awaitHeld() can see it. The wait returns
// when the gate opens or after 20 seconds, whichever comes first, and the count is lowered either
// way.
void Gate::wait() {
  std::unique_lock lock(mutex_);
  ++waiting_;
  arrivals_.notify_all();
  opened_.wait_for(lock, std::chrono::seconds(20), [&] { return open_; });
  --waiting_;
}

// Counts handlers waiting now, not all that ever arrived: one that has been let go no longer
// counts.
bool Gate::awaitHeld(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return arrivals_.wait_for(lock, timeout, [&] { return waiting_ >= count; });
}

// open_ is never reset, so once opened, later wait() calls return at once. The notify comes after
// the lock is released.
void Gate::open() {
  {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  opened_.notify_all();
}

// Returns the first entry under the name, or an empty string when there is none.
std::string SeenRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

// The scheme chosen here is the one url() puts in front of every address.
LoopbackServer::LoopbackServer() : server_(std::make_unique<httplib::Server>()), scheme_("http") {}

LoopbackServer::LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& key)
    : server_(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str())), scheme_("https") {}

LoopbackServer::~LoopbackServer() { stop(); }

// The gate is opened first so that held handlers finish rather than wait out their delay while the
// server shuts down. If the server never started, or stop() already ran, the thread is not
// joinable and nothing more happens.
void LoopbackServer::stop() {
  gate.open();
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

// The handler captures this, so the server must outlive every use of it; each response gets a copy
// of the body.
httplib::Server::Handler LoopbackServer::reply(int status, std::string body, std::string contentType) {
  return [this, status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request& request,
                                                                                      httplib::Response& response) {
    record(request);
    response.status = status;
    response.set_content(body, contentType);
  };
}

// The request is recorded before the wait, so seen() shows it while it is still held.
httplib::Server::Handler LoopbackServer::held() {
  return [this](const httplib::Request& request, httplib::Response& response) {
    record(request);
    gate.wait();
    response.set_content("released", "text/plain");
  };
}

// The copy is built outside the lock; only the append needs it, because handlers run on several
// server threads.
void LoopbackServer::record(const httplib::Request& request) {
  SeenRequest seen{request.method, request.path,  request.headers,    request.body,
                   request.params, request.files, request.remote_port};
  std::lock_guard lock(mutex_);
  seen_.push_back(std::move(seen));
}

void LoopbackServer::start() {
  // The server writes a reply's head and body separately; without this, the body would wait for the
  // client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
  // The system picks the port; -1 comes back when binding fails.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
  // The port is already bound, so clients can connect before the thread starts accepting.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server whose accept loop has begun.
  while (!server_->is_running()) std::this_thread::yield();
}

std::string LoopbackServer::url(std::string_view path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Returns a copy, so the caller can read it while handlers keep appending.
std::vector<SeenRequest> LoopbackServer::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

size_t LoopbackServer::seenCount(std::string_view path) const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& request : seen_) count += request.path == path ? 1 : 0;
  return count;
}

namespace {

// The certificate is both issuer and subject in the context, as a self-signed certificate needs.
// X509_add_ext stores a copy, so the local extension is freed.
void addExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str());
  if (!extension) throw std::runtime_error("bad certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

}  // namespace

// Version value 2 means X.509 v3, which extensions require. The certificate is valid from an hour
// ago to a day ahead, so small clock skew does not reject it. Issuer equals subject, and CA:TRUE
// with keyCertSign lets the file serve as its own trust anchor when given as a CA file. The key is
// written unencrypted.
TestCertificate makeSelfSignedCertificate(const std::filesystem::path& folder, const std::string& subjectAltName) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a key");
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24L * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("velmo test"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(certificate, NID_subject_alt_name, subjectAltName);
  X509_sign(certificate, key, EVP_sha256());

  TestCertificate files{folder / "certificate.pem", folder / "key.pem"};
  FILE* out = std::fopen(files.certificate.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write the certificate");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(files.key.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write the key");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
  return files;
}

// Binding to port 0 makes the system choose a free port; getsockname reads which one. Closing the
// socket leaves the port free, with nothing listening there.
int closedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot find a free loopback port");
  }
  ::close(fd);
  // The port comes back in network byte order and is converted to host order.
  return ntohs(address.sin_port);
}

}  // namespace net_test

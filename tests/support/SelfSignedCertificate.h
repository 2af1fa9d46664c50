#pragma once

#include <filesystem>

// OpenSSL's own type names, declared here so that users of this header need no OpenSSL headers.
struct x509_st;
struct evp_pkey_st;

namespace velmo_test {

// A fresh P-256 key and a self-signed certificate for "127.0.0.1" and "localhost", made with OpenSSL when
// constructed. The certificate is written as PEM into a temporary folder that the destructor removes, so a client
// can name it as its only trusted authority. Throws std::runtime_error when OpenSSL fails.
class SelfSignedCertificate {
 public:
  SelfSignedCertificate();
  ~SelfSignedCertificate();
  SelfSignedCertificate(const SelfSignedCertificate&) = delete;
  SelfSignedCertificate& operator=(const SelfSignedCertificate&) = delete;

  const std::filesystem::path& certificateFile() const { return certificateFile_; }
  // Owned by this object.
  x509_st* certificate() const { return certificate_; }
  evp_pkey_st* privateKey() const { return key_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path certificateFile_;
  x509_st* certificate_ = nullptr;
  evp_pkey_st* key_ = nullptr;
};

}  // namespace velmo_test

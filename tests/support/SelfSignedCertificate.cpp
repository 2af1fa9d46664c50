/*
 * Builds a throwaway TLS identity when constructed. It makes a fresh temporary folder and a P-256
 * key, then an X.509 v3 certificate with a random serial, a short validity, local names and CA
 * extensions. The certificate is signed with SHA-256 by its own key and written as PEM. Any
 * failing step throws through require, and the catch block frees what was made and removes the
 * folder before rethrowing; the destructor does the same cleanup.
 */
#include "support/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmo_test {

namespace {

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Both subject and issuer are the certificate itself, so the identifier extensions are computed
  // from its own key.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  require(ext != nullptr, value);
  bool added = X509_add_ext(cert, ext, -1) == 1;
  // X509_add_ext stores its own copy, so the local extension is freed whether or not adding it
  // succeeded.
  X509_EXTENSION_free(ext);
  require(added, value);
}

}  // namespace

SelfSignedCertificate::SelfSignedCertificate() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmo-tls-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the created folder.
  require(::mkdtemp(pattern.data()) != nullptr, "temporary folder");
  folder_ = pattern;
  certificateFile_ = folder_ / "certificate.pem";

  try {
    key_ = EVP_EC_gen("P-256");
    require(key_ != nullptr, "key");
    certificate_ = X509_new();
    require(certificate_ != nullptr, "certificate");

    // A random serial keeps clients that cache certificates by issuer and serial from mixing up two servers.
    unsigned char serial[16];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the 16-byte serial positive when it is read as a DER integer.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    bool serialSet = bn != nullptr && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(certificate_)) != nullptr;
    BN_free(bn);
    require(serialSet, "serial");

    // The version value 2 means X.509 v3, which extensions need.
    require(X509_set_version(certificate_, 2) == 1, "version");
    // Valid from one hour before now until seven days after.
    require(X509_gmtime_adj(X509_getm_notBefore(certificate_), -3600) != nullptr, "validity");
    require(X509_gmtime_adj(X509_getm_notAfter(certificate_), 7L * 24 * 3600) != nullptr, "validity");
    require(X509_set_pubkey(certificate_, key_) == 1, "public key");

    X509_NAME* name = X509_get_subject_name(certificate_);
    auto text = [](const char* s) { return reinterpret_cast<const unsigned char*>(s); };
    require(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, text("Velmo fake backend"), -1, -1, 0) == 1, "name");
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, text("127.0.0.1"), -1, -1, 0) == 1, "name");
    // The issuer is the same as the subject because the certificate signs itself.
    require(X509_set_issuer_name(certificate_, name) == 1, "issuer");

    // The certificate is its own authority, so it is marked as a CA the way `openssl req -x509` does.
    addExtension(certificate_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate_, NID_subject_key_identifier, "hash");
    addExtension(certificate_, NID_authority_key_identifier, "keyid:always");
    addExtension(certificate_, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(certificate_, NID_ext_key_usage, "serverAuth");
    addExtension(certificate_, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    require(X509_sign(certificate_, key_, EVP_sha256()) > 0, "signature");

    FILE* file = std::fopen(certificateFile_.c_str(), "w");
    require(file != nullptr, "certificate file");
    bool written = PEM_write_X509(file, certificate_) == 1;
    // The result of fclose counts too, because buffered PEM data may only fail to reach the file
    // when it is closed.
    written = std::fclose(file) == 0 && written;
    require(written, "certificate file");
  } catch (...) {
    // Pointers not yet set are still nullptr, which these OpenSSL free functions accept.
    X509_free(certificate_);
    EVP_PKEY_free(key_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    throw;
  }
}

SelfSignedCertificate::~SelfSignedCertificate() {
  X509_free(certificate_);
  EVP_PKEY_free(key_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

}  // namespace velmo_test

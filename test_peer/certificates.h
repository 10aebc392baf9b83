#pragma once
// A certificate authority and a server certificate made fresh for one run of
// the peer, so clients under test verify the peer exactly as they would a real
// server: they trust the run's CA file, and nothing else is trusted.
#include <filesystem>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "core/base/expected.h"

namespace tovlane::test_peer {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertificatePtr = std::unique_ptr<X509, CertificateFree>;

struct RunCertificates {
  KeyPtr ca_key;
  CertificatePtr ca;
  KeyPtr leaf_key;
  CertificatePtr leaf;  // IP:127.0.0.1 and DNS:localhost, signed by `ca`
  std::filesystem::path ca_file;  // the CA in PEM form, for clients to trust
};

// Makes the CA and the leaf, and writes the CA's PEM file into `directory`.
Expected<RunCertificates, std::string> make_run_certificates(const std::filesystem::path& directory);

}  // namespace tovlane::test_peer

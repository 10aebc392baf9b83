/*
 * Makes two P-256 keys, a self-signed CA certificate and a server certificate signed by that CA,
 * and hands them back in memory. Each certificate is filled in first, then given its extensions,
 * and signed last, because the signature covers all that came before. The CA has to be finished
 * before the leaf, which takes its issuer name and key identifier from it. Only the CA certificate
 * is written to disk; the keys are not.
 */
#include "test_peer/certificates.h"

#include <cstdio>

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace tovlane::test_peer {
namespace {

Unexpected<std::string> failure(const char* text) { return fail(std::string(text)); }

// Null when generation fails; the caller checks both keys before using them.
KeyPtr make_key() { return KeyPtr(EVP_EC_gen("P-256")); }

// `value` is in OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. The context supplies the certificates from which key identifiers are derived.
bool add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  bool added = X509_add_ext(certificate, extension, -1) == 1;
  // X509_add_ext stores a copy, so this one is freed whether or not it was added.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key`, valid from an hour ago for a day, issued by
// `issuer` (itself when null); the caller adds extensions and signs it.
CertificatePtr make_certificate(EVP_PKEY* key, const char* common_name, long serial, X509* issuer) {
  CertificatePtr certificate(X509_new());
  if (!certificate) return nullptr;
  X509* c = certificate.get();
  // Versions count from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Both offsets count from now, so the whole span is 25 hours.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name),
                             -1, -1, 0);
  // A self-issued certificate copies its own name, which must therefore be filled in by now.
  X509_set_issuer_name(c, issuer != nullptr ? X509_get_subject_name(issuer) : name);
  return certificate;
}

bool sign(X509* certificate, EVP_PKEY* key) { return X509_sign(certificate, key, EVP_sha256()) > 0; }

bool write_pem(const std::filesystem::path& path, X509* certificate) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool written = PEM_write_X509(file, certificate) == 1;
  // fclose comes first so that the file is closed even after a failed write; its own failure
  // counts too, as buffered bytes may be lost.
  return std::fclose(file) == 0 && written;
}

}  // namespace

Expected<RunCertificates, std::string> make_run_certificates(const std::filesystem::path& directory) {
  RunCertificates out;
  out.ca_key = make_key();
  out.leaf_key = make_key();
  if (!out.ca_key || !out.leaf_key) return failure("could not make a key");

  out.ca = make_certificate(out.ca_key.get(), "Tovlane test peer CA", 1, nullptr);
  if (!out.ca || !add_extension(out.ca.get(), out.ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !add_extension(out.ca.get(), out.ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
      !add_extension(out.ca.get(), out.ca.get(), NID_subject_key_identifier, "hash") ||
      !sign(out.ca.get(), out.ca_key.get())) {
    return failure("could not make the CA certificate");
  }

  out.leaf = make_certificate(out.leaf_key.get(), "localhost", 2, out.ca.get());
  // The authority key identifier is taken from the CA's subject key identifier, so the CA must
  // already carry one.
  if (!out.leaf || !add_extension(out.leaf.get(), out.ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
      !add_extension(out.leaf.get(), out.ca.get(), NID_key_usage, "critical,digitalSignature") ||
      !add_extension(out.leaf.get(), out.ca.get(), NID_ext_key_usage, "serverAuth") ||
      !add_extension(out.leaf.get(), out.ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !add_extension(out.leaf.get(), out.ca.get(), NID_authority_key_identifier, "keyid:always") ||
      !sign(out.leaf.get(), out.ca_key.get())) {
    return failure("could not make the server certificate");
  }

  out.ca_file = directory / "ca.pem";
  if (!write_pem(out.ca_file, out.ca.get())) return failure("could not write the CA file");
  return out;
}

}  // namespace tovlane::test_peer

/*
 * Keeps one secret in the Secret Service under an attribute derived from the database path. The
 * constructor works that attribute out once, and lookup, store and clear all pass it with the same
 * schema, which is how they reach the same item. The calls are synchronous and block until the
 * service answers. Failures arrive as a GError, which failure() turns into a CredentialError and
 * frees.
 */
#include "core/store/secret_service_credential_store.h"

#include <libsecret/secret.h>

#include <memory>

namespace tovlane::store {
namespace {

constexpr const char* kDatabaseAttribute = "database";
constexpr const char* kItemLabel = "Tovlane session";

// The pointer goes to libsecret from every operation, so the schema is static and outlives each
// call. The null name ends the attribute list.
const SecretSchema* session_schema() {
  static const SecretSchema schema = {
      "app.tovlane.Session",
      SECRET_SCHEMA_NONE,
      {
          {kDatabaseAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
  };
  return &schema;
}

struct FreeError {
  void operator()(GError* error) const { g_error_free(error); }
};
struct UnrefValue {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Takes ownership of raw and frees it on return; a null raw, or one without a message, yields the
// fallback text.
CredentialError failure(GError* raw, const char* fallback) {
  std::unique_ptr<GError, FreeError> error(raw);
  return CredentialError{error && error->message ? error->message : fallback};
}

}  // namespace

std::string path_attribute(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  const char* at = path.data();
  const char* const end = path.data() + path.size();
  while (at < end) {
    const char* valid_end = nullptr;
    // Validation stops at the first bad byte, so each pass copies a valid run and then escapes one
    // byte. For b, byte E9, /x the first pass keeps b and adds %E9, and the second keeps /x.
    g_utf8_validate_len(at, end - at, &valid_end);
    for (const char* c = at; c < valid_end; ++c) {
      // Without this, a path holding the literal text %E9 would get the same attribute as one
      // holding the byte E9.
      if (*c == '%') {
        text += "%25";
      } else {
        text.push_back(*c);
      }
    }
    at = valid_end;
    if (at < end) {  // one byte that starts no valid sequence (or is NUL)
      const auto byte = static_cast<unsigned char>(*at++);
      text.push_back('%');
      text.push_back(kHex[byte >> 4]);
      text.push_back(kHex[byte & 0x0F]);
    }
  }
  return text;
}

SecretServiceCredentialStore::SecretServiceCredentialStore(std::string database_path)
    : database_attribute_(path_attribute(database_path)) {}

Expected<std::optional<std::string>, CredentialError> SecretServiceCredentialStore::read() {
  GError* error = nullptr;
  std::unique_ptr<SecretValue, UnrefValue> value(secret_password_lookup_binary_sync(
      session_schema(), nullptr, &error, kDatabaseAttribute, database_attribute_.c_str(),
      nullptr));
  if (error) return fail(failure(error, "the credential store could not be read"));
  if (!value) return std::optional<std::string>();
  // The length comes from the value, so bytes after an embedded NUL are kept.
  gsize size = 0;
  const gchar* bytes = secret_value_get(value.get(), &size);
  return std::optional<std::string>(std::string(bytes, size));
}

Expected<Unit, CredentialError> SecretServiceCredentialStore::write(std::string_view secret) {
  std::unique_ptr<SecretValue, UnrefValue> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  const gboolean stored = secret_password_store_binary_sync(
      session_schema(), SECRET_COLLECTION_DEFAULT, kItemLabel, value.get(), nullptr, &error,
      kDatabaseAttribute, database_attribute_.c_str(), nullptr);
  if (!stored || error) return fail(failure(error, "the credential store refused the session"));
  return Unit{};
}

Expected<Unit, CredentialError> SecretServiceCredentialStore::erase() {
  GError* error = nullptr;
  // FALSE without an error means there was no item, which is fine.
  secret_password_clear_sync(session_schema(), nullptr, &error, kDatabaseAttribute,
                             database_attribute_.c_str(), nullptr);
  if (error) return fail(failure(error, "the credential store could not delete the session"));
  return Unit{};
}

}  // namespace tovlane::store

/*
 * Signs a small release with freshly made keys and checks which signatures verify_release()
 * accepts. One key pair plays the configured key and the other a stranger's. Refusals are compared
 * by their full reason, so each case also proves which of the checks stopped it, not merely that
 * one did.
 */
#include "desktop/updates/release_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/updates/testing/release_signer.h"

namespace tovlane::desktop::updates {
namespace {

using testing::ReleaseSigner;

const std::string kRelease = std::string("\x7f" "ELF tovlane 0.1.6 build\0\x01\x02", 30);

class ReleaseSignatureTest : public ::testing::Test {
 protected:
  // The two signers are made once for the whole suite and shared by its tests, hence the static
  // members; the tests only sign with them.
  static void SetUpTestSuite() {
    signer_ = new ReleaseSigner();
    other_ = new ReleaseSigner();
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete other_;
  }

  static ReleaseKey key() { return read_release_key(signer_->public_key()).value(); }

  static ReleaseSigner* signer_;
  static ReleaseSigner* other_;
};

ReleaseSigner* ReleaseSignatureTest::signer_ = nullptr;
ReleaseSigner* ReleaseSignatureTest::other_ = nullptr;

// Flips one byte of the line that starts with `prefix`, at `offset` into it.
std::string flip_in_line(std::string text, const std::string& prefix, std::size_t offset) {
  // The search needs a newline before the prefix, so it cannot match inside "untrusted comment: "
  // and cannot find the first line. With the 17-character "trusted comment: ", offset 20 hits the
  // fourth character of the comment.
  const std::size_t at = text.find("\n" + prefix) + 1 + offset;
  text[at] = static_cast<char>(text[at] ^ 0x01);
  return text;
}

TEST_F(ReleaseSignatureTest, AcceptsBothSignatureFormsNamingTheFeedsVersion) {
  // The flag picks the form: false signs the BLAKE2b hash of the bytes, true the bytes themselves.
  // Both must pass under the same key.
  for (bool legacy : {false, true}) {
    const std::string signature = signer_->sign(kRelease, "version:0.1.6", legacy);
    EXPECT_TRUE(verify_release(kRelease, signature, key(), "0.1.6").ok()) << "legacy " << legacy;
  }
  // minisign's own comment form: tab-separated fields.
  EXPECT_TRUE(verify_release(kRelease, signer_->sign(kRelease, "timestamp:1700000000\tversion:0.1.6"), key(), "0.1.6").ok());
}

TEST_F(ReleaseSignatureTest, RefusesEveryAlteredOrForeignSignature) {
  const std::string good = signer_->sign(kRelease, "version:0.1.6");
  std::string flipped_release = kRelease;
  // Turns the "v" of "tovlane" into "V": the length stays the same, so only the signature can show
  // the change.
  flipped_release[7] ^= 0x20;
  struct Case {
    const char* name;
    std::string bytes;
    std::string signature;
    std::string reason;
  } cases[] = {
      {"a flipped byte of the release", flipped_release, good, "the release does not match its signature"},
      {"a flipped byte of the release, legacy form", flipped_release, signer_->sign(kRelease, "version:0.1.6", true),
       "the release does not match its signature"},
      {"a flipped trusted-comment byte", kRelease, flip_in_line(good, "trusted comment: ", 20),
       "the signature's trusted comment does not match its signature"},
      {"another key", kRelease, other_->sign(kRelease, "version:0.1.6"), "the release was signed with another key"},
      {"a comment naming 0.1.5", kRelease, signer_->sign(kRelease, "version:0.1.5"),
       "the signature names another version"},
      {"a comment naming a longer version", kRelease, signer_->sign(kRelease, "version:0.1.60"),
       "the signature names another version"},
      {"a comment naming no version", kRelease, signer_->sign(kRelease, "release of tovlane 0.1.6"),
       "the signature names no version"},
      {"a comment naming two versions", kRelease, signer_->sign(kRelease, "version:0.1.6\tversion:0.1.6"),
       "the signature names no version"},
      {"no signature file", kRelease, "version:0.1.6", "the signature is not a minisign signature"},
      {"a cut signature file", kRelease, good.substr(0, good.size() / 2), "the signature is not a minisign signature"},
  };
  for (const Case& c : cases) {
    auto checked = verify_release(c.bytes, c.signature, key(), "0.1.6");
    ASSERT_FALSE(checked.ok()) << c.name;
    EXPECT_EQ(checked.error(), c.reason) << c.name;
  }
}

TEST_F(ReleaseSignatureTest, ASignatureOfAnotherKeyWithOurKeyIdStillFails) {
  // The key id only picks the key; the signature itself must check out.
  std::string forged = other_->sign(kRelease, "version:0.1.6");
  const std::string ours = signer_->sign(kRelease, "version:0.1.6");
  // The 74 bytes of a signature line take exactly 100 Base64 characters, so this cuts out the
  // second line without its newline.
  auto line = [](const std::string& text) { return text.substr(text.find('\n') + 1, 100); };
  std::string our_line = decode_base64(line(ours)).value();
  std::string their_line = decode_base64(line(forged)).value();
  // Bytes 2 to 9 hold the key id, after the two-byte algorithm tag. Only the id is swapped; the
  // signature stays the other key's.
  their_line.replace(2, 8, our_line.substr(2, 8));
  // The new line is again 100 characters long, so the lines after it stay as they were.
  forged.replace(forged.find('\n') + 1, 100, ReleaseSigner::base64(their_line));
  auto checked = verify_release(kRelease, forged, key(), "0.1.6");
  ASSERT_FALSE(checked.ok());
  // This reason, and not "signed with another key", shows that the copied id got past the id check
  // and the signature itself was what failed.
  EXPECT_EQ(checked.error(), "the release does not match its signature");
}

TEST(ReleaseKey, MalformedKeysDoNotRead) {
  // The third file has a comment but no key line. The last has both, yet four Base64 characters
  // give at most 3 bytes where 42 are needed.
  for (const std::string& bad : {std::string(""), std::string("not base64!"), ReleaseSigner::base64("untrusted comment: x\n"),
                                ReleaseSigner::base64("untrusted comment: x\nRWQ=\n")}) {
    EXPECT_FALSE(read_release_key(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace tovlane::desktop::updates

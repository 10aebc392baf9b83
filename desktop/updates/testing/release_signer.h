#pragma once
// Test support: a release key pair made with the minisign tool in a
// temporary folder, and signatures made with it the way a release is signed.
#include <stdexcept>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "desktop/updates/release_signature.h"

namespace tovlane::desktop::updates::testing {

class ReleaseSigner {
 public:
  ReleaseSigner()
      : folder_(std::filesystem::temp_directory_path() / ("tovlane-signer-" + std::to_string(std::random_device()()))) {
    std::filesystem::create_directories(folder_);
    run("-G -W -p " + quoted(folder_ / "release.pub") + " -s " + quoted(folder_ / "release.key"));
  }
  ~ReleaseSigner() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ReleaseSigner(const ReleaseSigner&) = delete;
  ReleaseSigner& operator=(const ReleaseSigner&) = delete;

  // The public key as the configuration holds it: Base64 of the key file.
  std::string public_key() const { return base64(read(folder_ / "release.pub")); }

  // The .minisig text for `bytes`; `legacy` signs the bytes themselves
  // ("Ed") instead of their BLAKE2b-512 hash ("ED").
  std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false) const {
    const std::filesystem::path file = folder_ / "release.bin";
    const std::filesystem::path signature = folder_ / "release.minisig";
    std::ofstream(file, std::ios::binary) << bytes;
    run(std::string("-S") + (legacy ? " -l" : "") + " -s " + quoted(folder_ / "release.key") + " -m " +
        quoted(file) + " -t " + quoted(trusted_comment) + " -x " + quoted(signature));
    return read(signature);
  }

  static std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
      const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                         static_cast<unsigned char>(bytes[i + 2]);
      for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
      unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      out += kAlphabet[(v >> 18) & 63];
      out += kAlphabet[(v >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
      out += '=';
    }
    return out;
  }

 private:
  static std::string quoted(const std::filesystem::path& path) { return quoted(path.string()); }
  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The tool is required: without it these tests fail, never skip.
  static void run(const std::string& arguments) {
    const std::string command = std::string(TOVLANE_MINISIGN) + " " + arguments + " </dev/null >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("minisign failed: " + command);
  }

  std::filesystem::path folder_;
};

}  // namespace tovlane::desktop::updates::testing

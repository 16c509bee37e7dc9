#include "school/Keys.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace mesarion::school::keys {

namespace {

constexpr std::string_view kTableKeyPrefix = "mesa-";
constexpr std::size_t kRandomBytes = 32;

void ready() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

std::string randomToken() {
  ready();
  std::array<unsigned char, kRandomBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return hex(bytes.data(), bytes.size());
}

std::string newTableKey() { return std::string(kTableKeyPrefix) + randomToken(); }

std::string tableKeyHash(std::string_view key) {
  ready();
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                     nullptr, 0);
  return hex(digest.data(), digest.size());
}

std::string passwordHash(std::string_view password) {
  ready();
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str_alg(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("not enough memory to hash a password");
  }
  return std::string(out.data());
}

bool passwordMatches(std::string_view stored, std::string_view password) {
  ready();
  const std::string text(stored);
  return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

}  // namespace mesarion::school::keys

// The secrets of the school: a table's key (random, shown once, kept as a hash)
// and a teacher's password (argon2id). Through libsodium; any thread.
#pragma once

#include <string>
#include <string_view>

namespace mesarion::school::keys {

// A new table key: 32 random bytes as 64 hexadecimal digits, with a prefix
// that tells it apart from a password in a configuration file.
std::string newTableKey();

// The hash kept for a table key (BLAKE2b-256, hexadecimal). The key is 256
// random bits, so a fast hash protects it as well as a slow one would.
std::string tableKeyHash(std::string_view key);

// A teacher's password, as crypto_pwhash_str writes it (argon2id, salt and cost
// inside). Throws std::runtime_error when memory runs out.
std::string passwordHash(std::string_view password);
bool passwordMatches(std::string_view stored, std::string_view password);

// A random token of 256 bits as hexadecimal (sessions, CSRF).
std::string randomToken();

}  // namespace mesarion::school::keys

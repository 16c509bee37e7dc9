// A teacher's way in: name and password checked against the argon2id hash the
// `docente` command kept, a session whose random id lives in PostgreSQL (only
// its hash is kept, with the CSRF token of its forms and its end), and failed
// logins counted per name and per address so that guessing is slowed down.
// Nothing is kept in the process, so any server of the school answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "school/Postgres.h"

namespace mesarion::school::pages {

inline constexpr const char* kSessionCookie = "mesarion_sesion";
// The login form's token before there is a session: the same random value in a
// cookie and in the form.
inline constexpr const char* kLoginCookie = "mesarion_entrada";
inline constexpr int kSessionSeconds = 8 * 60 * 60;  // a school day
inline constexpr int kFailureWindowMinutes = 15;
inline constexpr int kMaxFailuresPerName = 5;
inline constexpr int kMaxFailuresPerAddress = 20;
inline constexpr std::size_t kMaxPasswordBytes = 1024;

struct Teacher {
  std::int64_t id = 0;
  std::string name;
  bool administrator = false;
  std::string csrf;
};

enum class LoginOutcome { entered, wrong, tooMany };

struct Login {
  LoginOutcome outcome = LoginOutcome::wrong;
  std::string sessionId;  // when entered: for the cookie, never stored as it is
};

// A session not yet ended, and its teacher.
std::optional<Teacher> sessionTeacher(pg::Connection& db, std::string_view sessionId);

Login logIn(pg::Connection& db, const std::string& name, const std::string& password, const std::string& address);
void logOut(pg::Connection& db, std::string_view sessionId);

// Two tokens compared in a time that does not tell how much of them agreed.
bool sameToken(std::string_view a, std::string_view b);
// A token as randomToken writes it: 64 hexadecimal digits. Anything else is no token.
bool looksLikeToken(std::string_view text);

// The value of one cookie of a Cookie header, empty when absent.
std::string cookieValue(std::string_view header, std::string_view name);
// A Set-Cookie value: HttpOnly, SameSite=Strict, Secure over TLS; 0 seconds ends it.
std::string setCookie(std::string_view name, std::string_view value, int seconds, bool secure);

// What the teacher may see: their own classes, or every class for the administrator.
bool mayOpenClass(pg::Connection& db, const Teacher& teacher, std::int64_t classId);
// The child's class when the teacher may see it.
std::optional<std::int64_t> childClassFor(pg::Connection& db, const Teacher& teacher, std::int64_t childId);

}  // namespace mesarion::school::pages

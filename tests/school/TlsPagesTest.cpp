// The teacher's pages served over HTTPS: their cookies are marked Secure, so a
// browser never sends a session over the school's plain network.
#include <gtest/gtest.h>

#include "school/PagesFixture.h"
#include "school/pages/Session.h"

namespace mesarion::testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(30);

using TlsPagesTest = PagesTest;

TEST_F(TlsPagesTest, OverTlsEveryCookieIsSecure) {
  TempDir dir;
  const auto key = dir.path() / "clave.pem";
  const auto certificate = dir.path() / "certificado.pem";
  ASSERT_EQ(runToEnd({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(),
                      "-out", certificate.string(), "-days", "1", "-subj", "/CN=127.0.0.1"},
                     dir.path() / "openssl.log"),
            0)
      << readText(dir.path() / "openssl.log");
  ChildProcess server({MESARION_SCHOOL_PROGRAM, "servir", "--db", uri_, "--escuchar", "127.0.0.1:0", "--certificado",
                       certificate.string(), "--clave-tls", key.string()},
                      dir.path() / "out.txt", dir.path() / "err.txt");
  const std::string marker = "https://127.0.0.1:";
  int port = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (port == 0 && std::chrono::steady_clock::now() < deadline && !server.wait(std::chrono::milliseconds(0))) {
    const std::string text = readText(dir.path() / "out.txt");
    if (const auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
      port = std::stoi(text.substr(at + marker.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_NE(port, 0) << readText(dir.path() / "err.txt");

  httplib::SSLClient c("127.0.0.1", port);
  c.enable_server_certificate_verification(false);
  c.set_read_timeout(30, 0);
  auto form = c.Get("/entrar");
  ASSERT_TRUE(form);
  const std::string loginCookie = form->get_header_value("Set-Cookie");
  EXPECT_NE(loginCookie.find("; Secure"), std::string::npos) << loginCookie;
  auto entered =
      c.Post("/entrar", {{"Cookie", loginCookie.substr(0, loginCookie.find(';'))}},
             httplib::Params{{"csrf", Visitor::tokenIn(form->body)}, {"nombre", "Marta"}, {"clave", kMartaPassword}});
  ASSERT_TRUE(entered);
  ASSERT_EQ(entered->status, 303);
  const std::string session = entered->get_header_value("Set-Cookie");
  EXPECT_EQ(session.rfind(std::string(school::pages::kSessionCookie) + "=", 0), 0u) << session;
  for (const char* part : {"; Secure", "; HttpOnly", "; SameSite=Strict"}) {
    EXPECT_NE(session.find(part), std::string::npos) << part << " in " << session;
  }
}

}  // namespace
}  // namespace mesarion::testing

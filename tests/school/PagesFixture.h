// A school with teachers, for the teacher's pages: the administrator, Marta with
// class 1A (Ana and Luis) and Pablo with class 2B (Sara), answers sent through
// the tables' own API, and a small browser that keeps its cookies.
#pragma once

#include <time.h>

#include <chrono>
#include <map>

#include "data/Csv.h"
#include "school/SchoolFixture.h"

namespace mesarion::testing {

inline constexpr const char* kMartaPassword = "clave-de-marta";
inline constexpr const char* kPabloPassword = "clave-de-pablo";
inline constexpr const char* kAdminPassword = "clave-de-direccion";

// Cookies as a browser keeps them, and the CSRF token of the last form it read.
class Visitor {
 public:
  explicit Visitor(int port) : port_(port) {}

  httplib::Result get(const std::string& path) {
    httplib::Client c = client();
    auto r = c.Get(path.c_str(), headers());
    keep(r);
    return r;
  }

  httplib::Result post(const std::string& path, const httplib::Params& form) {
    httplib::Client c = client();
    auto r = c.Post(path.c_str(), headers(), form);
    keep(r);
    return r;
  }

  // Reads the login form, then sends it.
  httplib::Result logIn(const std::string& name, const std::string& password) {
    auto form = get("/entrar");
    if (!form) return form;
    return post("/entrar", {{"csrf", tokenIn(form->body)}, {"nombre", name}, {"clave", password}});
  }

  static std::string tokenIn(const std::string& body) {
    const std::string marker = "name=\"csrf\" value=\"";
    const auto at = body.find(marker);
    if (at == std::string::npos) return {};
    return body.substr(at + marker.size(), body.find('"', at + marker.size()) - at - marker.size());
  }

  std::map<std::string, std::string>& cookies() { return cookies_; }
  std::vector<std::string>& setCookies() { return setCookies_; }

 private:
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(30, 0);
    return c;
  }

  httplib::Headers headers() const {
    std::string jar;
    for (const auto& [name, value] : cookies_) jar += (jar.empty() ? "" : "; ") + name + "=" + value;
    httplib::Headers h;
    if (!jar.empty()) h.emplace("Cookie", jar);
    return h;
  }

  void keep(const httplib::Result& r) {
    if (!r) return;
    const auto range = r->headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it) {
      setCookies_.push_back(it->second);
      const std::string pair = it->second.substr(0, it->second.find(';'));
      const auto eq = pair.find('=');
      const std::string name = pair.substr(0, eq);
      const std::string value = pair.substr(eq + 1);
      if (value.empty() || it->second.find("Max-Age=0;") != std::string::npos) {
        cookies_.erase(name);
      } else {
        cookies_[name] = value;
      }
    }
  }

  int port_;
  std::map<std::string, std::string> cookies_;
  std::vector<std::string> setCookies_;
};

class PagesTest : public SchoolTest {
 protected:
  void SetUp() override {
    SchoolTest::SetUp();
    school::admin::setTeacher(*db_, "Dirección", kAdminPassword, {});
    school::admin::setTeacher(*db_, "Marta", kMartaPassword, {"1A"});
    school::admin::setTeacher(*db_, "Pablo", kPabloPassword, {"2B"});
    school::admin::importChildren(*db_, "Clase,Nombre\n2B,Sara\n");
    sara_ = childId("Sara");
    classA_ = classId("1A");
    classB_ = classId("2B");
  }

  std::int64_t classId(const std::string& name) {
    return db_->exec("SELECT id FROM clases WHERE nombre = $1", {name}).integer(0, 0);
  }

  // A moment `hoursAgo` before now, as a table writes it.
  static std::string momentAgo(int hoursAgo) {
    const auto at = std::chrono::system_clock::now() - std::chrono::hours(hoursAgo);
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
  }

  json answerAt(std::int64_t child, const std::string& question, int figure, bool right, int hoursAgo, int level = 1) {
    return json{{"mesa", "mesa-a"},    {"secuencia", ++sequence_},       {"alumno", child},
                {"tipo", "respuesta"}, {"momento", momentAgo(hoursAgo)}, {"actividad", 1},
                {"nivel", level},      {"pregunta", question},           {"figura", figure},
                {"correcta", right}};
  }

  void send(const json& records) {
    if (!server_) startServer();
    auto r = post(keyA_, batch(records));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
  }

  static std::vector<std::vector<std::string>> rowsOf(const std::string& csvText) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : data::csv::parse(csvText)) {
      std::vector<std::string> fields;
      for (const auto& f : r.fields) fields.push_back(data::csv::fromTextField(f));
      rows.push_back(fields);
    }
    return rows;
  }

  Visitor visitor() const { return Visitor(server_->port()); }

  std::int64_t sara_ = 0;
  std::int64_t classA_ = 0;
  std::int64_t classB_ = 0;
  std::int64_t sequence_ = 0;
};

}  // namespace mesarion::testing

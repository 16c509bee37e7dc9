// A test's own school: a fresh database with its schema, two enrolled tables, a
// class of children, and the server serving it over HTTP on loopback.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "school/Admin.h"
#include "school/Migrations.h"
#include "school/PostgresFixture.h"
#include "school/Sync.h"

namespace mesarion::testing {

using nlohmann::json;

class SchoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uri_ = cluster().freshDatabase();
    db_ = std::make_unique<school::pg::Connection>(uri_);
    school::migrate(*db_);
    keyA_ = school::admin::enrolTable(*db_, "mesa-a");
    keyB_ = school::admin::enrolTable(*db_, "mesa-b");
    school::admin::importChildren(*db_, "Clase,Nombre\n1A,Ana\n1A,Luis\n");
    ana_ = childId("Ana");
    luis_ = childId("Luis");
  }

  void startServer() { server_ = std::make_unique<SchoolServer>(uri_); }

  std::int64_t childId(const std::string& name) {
    return db_->exec("SELECT id FROM alumnos WHERE nombre = $1", {name}).integer(0, 0);
  }

  long long count(const std::string& table) { return db_->exec("SELECT count(*) FROM " + table).integer(0, 0); }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(30, 0);
    return c;
  }

  httplib::Result post(const std::string& key, const std::string& body) const {
    httplib::Headers headers;
    if (!key.empty()) headers.emplace(school::sync::kKeyHeader, key);
    return client().Post("/api/v1/lotes", headers, body, "application/json");
  }

  httplib::Result get(const std::string& key, const std::string& path) const {
    httplib::Headers headers;
    if (!key.empty()) headers.emplace(school::sync::kKeyHeader, key);
    return client().Get(path.c_str(), headers);
  }

  static json answer(const std::string& mesa, std::int64_t sequence, std::int64_t child, bool right = true,
                     const std::string& question = "¿Cuántos patos?") {
    return json{{"mesa", mesa},
                {"secuencia", sequence},
                {"alumno", child},
                {"tipo", "respuesta"},
                {"momento", "2027-01-04T09:00:00Z"},
                {"actividad", 1},
                {"nivel", 1},
                {"pregunta", question},
                {"figura", 3},
                {"correcta", right}};
  }

  static std::string batch(const json& records) { return json{{"registros", records}}.dump(); }

  std::string uri_;
  std::unique_ptr<school::pg::Connection> db_;
  std::string keyA_;
  std::string keyB_;
  std::int64_t ana_ = 0;
  std::int64_t luis_ = 0;
  std::unique_ptr<SchoolServer> server_;
};

}  // namespace mesarion::testing

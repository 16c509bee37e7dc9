// The teacher's progress file over years of answers, beside the one GROUP BY a
// spreadsheet user would write on the same file with plain SQLite: 1,000,000
// answers over 15 levels, and 10,000 answers over each of 100 levels.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "data/ProgressExport.h"
#include "store/Sqlite.h"

namespace mesarion::bench {
namespace {

namespace fs = std::filesystem;

struct Shape {
  int levels;
  int answers;
};

fs::path pathOf(const Shape& shape) {
  return fs::temp_directory_path() / ("mesarion-bench-progress-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(shape.levels) + "x" + std::to_string(shape.answers) + ".db");
}

// A database of the game's layout with `shape`'s levels and answers, made once per shape.
fs::path databaseOf(const Shape& shape) {
  const fs::path file = pathOf(shape);
  if (fs::exists(file)) return file;
  engine::sqlite::Connection db(file, engine::sqlite::OpenMode::ReadWriteCreate);
  db.exec(
      "CREATE TABLE Niveles (id INTEGER PRIMARY KEY, Actividad INTEGER NOT NULL, Estrellas INTEGER NOT NULL DEFAULT 0,"
      " Nivel INTEGER NOT NULL, Estado INTEGER NOT NULL DEFAULT 0, Record INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE RewardsUser (id INTEGER PRIMARY KEY, Nombre TEXT NOT NULL, Descripcion TEXT NOT NULL,"
      " Imagen INTEGER NOT NULL, Estado INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE Respuestas (id INTEGER PRIMARY KEY, Momento TEXT NOT NULL, Perfil TEXT NOT NULL,"
      " Actividad INTEGER NOT NULL, Nivel INTEGER NOT NULL, Pregunta TEXT NOT NULL, Figura INTEGER NOT NULL,"
      " Correcta INTEGER NOT NULL);"
      "CREATE INDEX RespuestasPorNivel ON Respuestas (Actividad, Nivel, Correcta);");
  db.exec("BEGIN");
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(shape.levels) +
          ") INSERT INTO Niveles (Actividad, Estrellas, Nivel, Estado, Record) SELECT 1, i % 4, i, 1, 50 FROM n");
  const int total = shape.levels * shape.answers;
  db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(total) +
          ") INSERT INTO Respuestas (Momento, Perfil, Actividad, Nivel, Pregunta, Figura, Correcta)"
          " SELECT '2026-03-02T09:00:00Z', 'ana', 1, 1 + i % " +
          std::to_string(shape.levels) + ", '¿Cuántas patas tiene un perro?', 1 + i % 9, i % 3 = 0 FROM n");
  db.exec("COMMIT");
  return file;
}

Shape shapeOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

void BM_ProgressExport(benchmark::State& state) {
  const std::vector<data::ProfileDatabase> profiles = {{"ana", databaseOf(shapeOf(state))}};
  std::size_t bytes = 0;
  for (auto _ : state) {
    data::writeProgressCsv(profiles, [&](std::string_view piece) { bytes += piece.size(); });
  }
  benchmark::DoNotOptimize(bytes);
}

// The peer: one GROUP BY of the answers by level on the same file, every row read.
void BM_PlainGroupBy(benchmark::State& state) {
  engine::sqlite::Connection db(databaseOf(shapeOf(state)), engine::sqlite::OpenMode::ReadOnly);
  std::int64_t sum = 0;
  for (auto _ : state) {
    auto rows =
        db.prepare("SELECT Actividad, Nivel, count(*), sum(Correcta = 1) FROM Respuestas GROUP BY Actividad, Nivel");
    while (rows.step()) sum += rows.getInt64(2);
  }
  benchmark::DoNotOptimize(sum);
}

constexpr auto kUnit = benchmark::kMillisecond;

BENCHMARK(BM_ProgressExport)->Args({15, 1000000 / 15})->Args({100, 10000})->Unit(kUnit)->Iterations(5);
BENCHMARK(BM_PlainGroupBy)->Args({15, 1000000 / 15})->Args({100, 10000})->Unit(kUnit)->Iterations(5);

// The files are the size of a school year's record: removed when the run ends.
struct RemoveFiles {
  ~RemoveFiles() {
    for (const Shape s : {Shape{15, 1000000 / 15}, Shape{100, 10000}}) {
      std::error_code ec;
      fs::remove(pathOf(s), ec);
    }
  }
};
RemoveFiles removeFiles;

}  // namespace
}  // namespace mesarion::bench

BENCHMARK_MAIN();

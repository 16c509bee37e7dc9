// The things to count beside a question: what a question's value asks for, and
// where the copies go in their box, for every count and for boxes of odd shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/Dibujos.h"

namespace mesarion::testing {
namespace {

namespace d = game::dibujos;
using engine::Rect;

struct Valor {
  const char* texto;
  bool muestra;
  const char* nombre;
  int cuenta;
};

TEST(DibujoValue, OnlyAKnownNameAndACountOfOneToNineShowPictures) {
  const Valor casos[] = {
      {"manzana:3", true, "manzana", 3},
      {"pez:1", true, "pez", 1},
      {"gato:9", true, "gato", 9},
      {"globo:09", true, "globo", 9},
      {"manzana:0", false, "", 0},
      {"manzana:10", false, "", 0},
      {"manzana:-1", false, "", 0},
      {"manzana:+3", false, "", 0},
      {"manzana:3x", false, "", 0},
      {"manzana: 3", false, "", 0},
      {"manzana:", false, "", 0},
      {"manzana", false, "", 0},
      {":3", false, "", 0},
      {"tigre:3", false, "", 0},
      {"MANZANA:3", false, "", 0},
      {"manzana:3:4", false, "", 0},
      {"manzana:99999999999999999999", false, "", 0},
      {"dibujo-manzana:3", false, "", 0},
  };
  for (const Valor& c : casos) {
    const d::Lectura lectura = d::leer(c.texto);
    if (c.muestra) {
      ASSERT_TRUE(lectura.dibujo.has_value()) << c.texto << ": " << lectura.problema;
      EXPECT_EQ(*lectura.dibujo, (d::Dibujo{c.nombre, c.cuenta})) << c.texto;
      EXPECT_TRUE(lectura.problema.empty()) << c.texto;
    } else {
      EXPECT_FALSE(lectura.dibujo.has_value()) << c.texto;
      EXPECT_NE(lectura.problema.find(c.texto), std::string::npos) << "the problem names the value: " << c.texto;
    }
  }
}

// A long value is named by its start only, cut between characters.
TEST(DibujoValue, ALongValueIsNamedByItsStart) {
  const std::string largo = std::string(39, 'x') + "ñ" + std::string(5000, 'y');
  const d::Lectura lectura = d::leer(largo);
  EXPECT_FALSE(lectura.dibujo.has_value());
  EXPECT_LT(lectura.problema.size(), 120U);
  EXPECT_EQ(lectura.problema.rfind("'" + std::string(39, 'x') + "...'", 0), 0U) << lectura.problema;
}

TEST(DibujoValue, AnEmptyValueIsNoPictureAndNoProblem) {
  const d::Lectura lectura = d::leer("");
  EXPECT_FALSE(lectura.dibujo.has_value());
  EXPECT_TRUE(lectura.problema.empty());
}

TEST(DibujoValue, EveryNameHasItsPicture) {
  for (std::string_view nombre : d::kNombres) {
    EXPECT_TRUE(d::leer(std::string(nombre) + ":2").dibujo.has_value()) << nombre;
    EXPECT_EQ(d::imagen(nombre), "dibujo-" + std::string(nombre));
  }
}

constexpr float kTolerance = 1e-3F;

bool inside(const Rect& r, const Rect& box) {
  return r.left >= box.left - kTolerance && r.right <= box.right + kTolerance && r.bottom >= box.bottom - kTolerance &&
         r.top <= box.top + kTolerance;
}

// The rows as the child sees them: pictures grouped by their height on the screen.
std::map<float, std::vector<Rect>, std::greater<>> rows(const std::vector<Rect>& sitios) {
  std::map<float, std::vector<Rect>, std::greater<>> byRow;
  for (const Rect& r : sitios) {
    const float y = std::round((r.bottom + r.top) * 0.5F * 100.0F) / 100.0F;
    byRow[y].push_back(r);
  }
  return byRow;
}

TEST(DibujoLayout, EveryCountFitsEveryBoxWithoutOverlapInRowsOfAtMostFive) {
  const Rect boxes[] = {
      {820, 185, 1170, 485},  // the exercise scene's box
      {0, 0, 1000, 90},       // a strip
      {0, 0, 60, 700},        // a column
      {-50, -50, 50, 50},     // around the origin
      {10.5F, 3.25F, 47.75F, 211.5F},
      {0, 0, 1, 1},
      {0, 0, 333, 333},
  };
  for (const Rect& box : boxes) {
    for (int cuenta = 1; cuenta <= d::kMaxCuenta; ++cuenta) {
      SCOPED_TRACE("box " + std::to_string(box.width()) + "x" + std::to_string(box.height()) + ", count " +
                   std::to_string(cuenta));
      const std::vector<Rect> sitios = d::colocar(box, cuenta);
      ASSERT_EQ(sitios.size(), static_cast<std::size_t>(cuenta));
      for (std::size_t i = 0; i < sitios.size(); ++i) {
        EXPECT_TRUE(inside(sitios[i], box)) << "picture " << i;
        EXPECT_GT(sitios[i].width(), 0.0F);
        EXPECT_NEAR(sitios[i].width(), sitios[0].width(), kTolerance) << "picture " << i << " has its own size";
        EXPECT_NEAR(sitios[i].height(), sitios[i].width(), kTolerance) << "picture " << i << " is not square";
        for (std::size_t j = i + 1; j < sitios.size(); ++j) {
          EXPECT_FALSE(sitios[i].overlaps(sitios[j])) << "pictures " << i << " and " << j;
        }
      }
      const auto byRow = rows(sitios);
      std::size_t previous = sitios.size();
      for (const auto& [y, row] : byRow) {
        EXPECT_LE(row.size(), static_cast<std::size_t>(d::kMaxPorFila)) << "row at " << y;
        EXPECT_LE(row.size(), previous) << "a row longer than the one above it";
        previous = row.size();
        // Centred: as much room to the left of the row as to the right.
        const auto [lo, hi] =
            std::minmax_element(row.begin(), row.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
        EXPECT_NEAR(lo->left - box.left, box.right - hi->right, kTolerance) << "row at " << y;
      }
      // Reading order: left to right, then the next row down.
      for (std::size_t i = 1; i < sitios.size(); ++i) {
        const bool sameRow = std::abs(sitios[i].top - sitios[i - 1].top) < kTolerance;
        EXPECT_TRUE(sameRow ? sitios[i].left > sitios[i - 1].left : sitios[i].top < sitios[i - 1].top) << i;
      }
    }
  }
}

struct Forma {
  Rect box;
  int cuenta;
  std::vector<std::size_t> filas;
  float lado;
};

// As big as the box allows: the grid that gives the biggest pictures, never a
// row of more than five even where a single row would give bigger ones.
TEST(DibujoLayout, TheGridIsTheOneThatGivesTheBiggestPictures) {
  const float k = 1.0F - d::kMargen;
  const Forma casos[] = {
      {{0, 0, 350, 300}, 9, {3, 3, 3}, 100 * k},  {{0, 0, 350, 300}, 4, {2, 2}, 150 * k},
      {{0, 0, 350, 300}, 1, {1}, 300 * k},        {{0, 0, 1000, 100}, 5, {5}, 100 * k},
      {{0, 0, 1000, 100}, 9, {5, 4}, 50 * k},     {{0, 0, 2000, 100}, 7, {4, 3}, 50 * k},
      {{0, 0, 100, 1000}, 3, {1, 1, 1}, 100 * k}, {{0, 0, 300, 300}, 9, {3, 3, 3}, 100 * k},
  };
  for (const Forma& c : casos) {
    const std::vector<Rect> sitios = d::colocar(c.box, c.cuenta);
    std::vector<std::size_t> filas;
    for (const auto& [y, row] : rows(sitios)) filas.push_back(row.size());
    EXPECT_EQ(filas, c.filas) << c.cuenta << " in " << c.box.width() << "x" << c.box.height();
    ASSERT_FALSE(sitios.empty());
    EXPECT_NEAR(sitios[0].width(), c.lado, kTolerance) << c.cuenta << " in " << c.box.width() << "x" << c.box.height();
  }
}

TEST(DibujoLayout, NoCountOrNoBoxGivesNoPictures) {
  EXPECT_TRUE(d::colocar({0, 0, 350, 300}, 0).empty());
  EXPECT_TRUE(d::colocar({0, 0, 350, 300}, -4).empty());
  EXPECT_TRUE(d::colocar({0, 0, 0, 300}, 3).empty());
  EXPECT_TRUE(d::colocar({0, 300, 350, 0}, 3).empty()) << "a box upside down";
  EXPECT_TRUE(d::colocar({0, 0, NAN, 300}, 3).empty());
}

}  // namespace
}  // namespace mesarion::testing

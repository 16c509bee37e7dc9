// The things a question shows to be counted: which picture and how many, read
// from the question's text value, and where each copy goes in the box the scene
// gives them. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/QuestionBank.h"
#include "engine/Math.h"

namespace mesarion::game::dibujos {

// A question never asks to count more than a figure can answer; the questions
// file is checked against the same bounds and names.
inline constexpr int kMaxCuenta = data::kMaxDibujoCount;
// More in a row is hard to count at a glance.
inline constexpr int kMaxPorFila = 5;
// The share of each cell left empty around its picture, so that neighbours never touch.
inline constexpr float kMargen = 0.14F;

// The pictures of our own art that a question may name (assets/art/dibujo-<name>.svg).
inline constexpr const auto& kNombres = data::kPictureNames;

struct Dibujo {
  std::string nombre;
  int cuenta = 0;
  friend bool operator==(const Dibujo&, const Dibujo&) = default;
};

// What a question's value asks for: nothing for '' (no pictures), a Dibujo for
// "NOMBRE:CUENTA" with a known name and a count of 1 to kMaxCuenta, else why it
// cannot be shown.
struct Lectura {
  std::optional<Dibujo> dibujo;
  std::string problema;
};
Lectura leer(std::string_view valor);

// The picture's asset name: "manzana" -> "dibujo-manzana".
std::string imagen(std::string_view nombre);

// `cuenta` squares of one size inside `caja`, as big as it allows: rows of at
// most kMaxPorFila from the top, each row centred, the last one the shortest.
// None for a count below 1 or a box without area.
std::vector<engine::Rect> colocar(engine::Rect caja, int cuenta);

}  // namespace mesarion::game::dibujos

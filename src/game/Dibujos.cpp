#include "game/Dibujos.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace mesarion::game::dibujos {

namespace {

bool conocido(std::string_view nombre) {
  return std::find(std::begin(kNombres), std::end(kNombres), nombre) != std::end(kNombres);
}

// A value is named in the log, but a whole pasted paragraph is not: at most this many bytes.
constexpr std::size_t kMostNamed = 40;

// The start of a value, cut before a character's continuation bytes.
std::string_view principio(std::string_view valor) {
  if (valor.size() <= kMostNamed) return valor;
  std::size_t fin = kMostNamed;
  while (fin > 0 && (static_cast<unsigned char>(valor[fin]) & 0xC0U) == 0x80U) --fin;
  return valor.substr(0, fin);
}

Lectura problema(std::string_view valor, std::string_view porque) {
  std::string texto = "'";
  texto.append(principio(valor)).append(valor.size() > kMostNamed ? "...': " : "': ").append(porque);
  return {std::nullopt, std::move(texto)};
}

}  // namespace

Lectura leer(std::string_view valor) {
  if (valor.empty()) return {};
  const auto dosPuntos = valor.find(':');
  if (dosPuntos == std::string_view::npos) return problema(valor, "falta ':CUENTA'");
  const std::string_view nombre = valor.substr(0, dosPuntos);
  const std::string_view numero = valor.substr(dosPuntos + 1);
  if (!conocido(nombre)) return problema(valor, "no hay dibujo con ese nombre");
  // Digits only: from_chars alone would take "3x" as 3.
  if (numero.empty() || !std::all_of(numero.begin(), numero.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return problema(valor, "la cuenta no es un número");
  }
  int cuenta = 0;
  const auto [fin, error] = std::from_chars(numero.data(), numero.data() + numero.size(), cuenta);
  if (error != std::errc() || fin != numero.data() + numero.size() || cuenta < 1 || cuenta > kMaxCuenta) {
    return problema(valor, "la cuenta va de 1 a " + std::to_string(kMaxCuenta));
  }
  return {Dibujo{std::string(nombre), cuenta}, ""};
}

std::string imagen(std::string_view nombre) { return "dibujo-" + std::string(nombre); }

std::vector<engine::Rect> colocar(engine::Rect caja, int cuenta) {
  const float ancho = caja.width();
  const float alto = caja.height();
  if (cuenta < 1 || !(ancho > 0) || !(alto > 0)) return {};

  // The number of columns that gives the biggest cells; on a tie the fewer rows,
  // then the rows most alike (four and three rather than five and two).
  int columnas = 1;
  int filas = cuenta;
  float celda = 0;
  for (int c = 1; c <= std::min(cuenta, kMaxPorFila); ++c) {
    const int f = (cuenta + c - 1) / c;
    const float lado = std::min(ancho / static_cast<float>(c), alto / static_cast<float>(f));
    if (lado > celda || (lado == celda && f < filas)) {
      celda = lado;
      columnas = c;
      filas = f;
    }
  }
  const float lado = celda * (1.0F - kMargen);
  const float arriba = caja.top - (alto - celda * static_cast<float>(filas)) * 0.5F;

  std::vector<engine::Rect> sitios;
  sitios.reserve(static_cast<std::size_t>(cuenta));
  for (int fila = 0; fila < filas; ++fila) {
    const int enFila = std::min(columnas, cuenta - fila * columnas);
    const float izquierda = caja.left + (ancho - celda * static_cast<float>(enFila)) * 0.5F;
    const float centroY = arriba - celda * (static_cast<float>(fila) + 0.5F);
    for (int i = 0; i < enFila; ++i) {
      const float centroX = izquierda + celda * (static_cast<float>(i) + 0.5F);
      sitios.push_back(engine::Rect::around({centroX, centroY}, {lado, lado}));
    }
  }
  return sitios;
}

}  // namespace mesarion::game::dibujos

#include "game/GameController.h"

#include <memory>

#include "data/ActivityShown.h"
#include "data/ComandoDB.h"
#include "data/DatabaseError.h"
#include "data/PlayerKeys.h"
#include "data/Profiles.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "engine/Engine.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "game/DetectorRespuesta.h"
#include "game/Dibujos.h"
#include "game/Voz.h"
#include "rewards/RewardController.h"

namespace mesarion::game {

namespace keys = data::keys;
namespace log = engine::log;

namespace {

constexpr int kPuntosPorCorazon = 50;
constexpr int kCorazones = 3;
// The scene of the exercise, which the next-level action reloads, and the level
// map, where the next-level action leads after the activity's last level.
constexpr const char* kEscenaEjercicio = "ejercicio";
constexpr const char* kEscenaMapa = "mapa";
// Where the review leads after its last question: the choice of activity.
constexpr const char* kEscenaActividades = "actividades";
constexpr float kEsperaFiguras = 1.0F;
constexpr engine::Color kColorCorrecta{45, 87, 44, 255};
// Warm and light, far from the green of a right answer even to a child who
// does not tell red from green; the sign says it too.
constexpr engine::Color kColorIncorrecta{232, 96, 58, 255};
constexpr engine::Color kBlanco{255, 255, 255, 255};
constexpr const char* kSignoCorrecta = "\u2714";
constexpr const char* kSignoIncorrecta = "\u2718";
constexpr const char* kTextoCorrecta = "¡Muy bien!";
constexpr const char* kTextoIncorrecta = "¡Sigue intentando!";
constexpr const char* kFinalGanado = "¡Felicidades, lo has logrado!";
constexpr const char* kFinalUltimoNivel = "¡Felicidades, ganaste todos los niveles!";
constexpr const char* kFinalPerdido = "¡Sigue intentando!";
constexpr const char* kUnaSolaFigura = "Pon solo una figura";
constexpr const char* kVuelveAPonerla = "Levanta tu figura y vuelve a ponerla";
constexpr const char* kEtiquetaPuntos = "Puntos: ";
// How long an answer's colour, sign and words stay before any panel may cover
// them: about as long as its spoken feedback.
constexpr float kSegundosRespuesta = 1.5F;

void mostrar(engine::SceneObject* o, bool visible) {
  if (o != nullptr) o->setShown(visible);
}

}  // namespace

void GameController::prepare() { instance = this; }

void GameController::start() {
  if (indicacion != nullptr) indicacionInicial_ = indicacion->text();
  for (const engine::Image* slot : Estrellas) {
    estrellasVacias_.push_back(slot != nullptr ? slot->picture : engine::Picture{});
  }
}

void GameController::update(float dt) {
  if (diciendo_ > 0) {
    diciendo_ -= dt;
    if (diciendo_ > 0) return;
    terminarDeDecir();
  }
  if (!finalPendiente_ || medallasPorVer()) return;
  finalPendiente_ = false;
  mostrarFinal();
}

void GameController::mostrarFinal() {
  mostrar(panelFinalizacion, true);
  // The pictures would stick out either side of the panel, cut by it.
  mostrar(cajaDibujos, false);
}

bool GameController::medallasPorVer() const {
  if (panelBadges != nullptr && panelBadges->shownOnScreen()) return true;
  return rewards::RewardController::instance != nullptr && rewards::RewardController::instance->hayPendientes();
}

void GameController::terminarDeDecir() {
  diciendo_ = 0;
  // The badges waited for the answer to be told; the end panel waits for them.
  if (rewards::RewardController::instance != nullptr) rewards::RewardController::instance->retener(false);
  if (borrarAlTerminar_) {
    borrarAlTerminar_ = false;
    borrarRespuesta();
  }
  ponerIndicacion();
}

void GameController::mostrarRespuesta(bool correcta) {
  if (colorFondo != nullptr) colorFondo->color = correcta ? kColorCorrecta : kColorIncorrecta;
  if (signoRespuesta != nullptr) signoRespuesta->setText(correcta ? kSignoCorrecta : kSignoIncorrecta);
  respuestaALaVista_ = true;
  ultimaCorrecta_ = correcta;
  borrarAlTerminar_ = false;
  diciendo_ = kSegundosRespuesta;
  if (rewards::RewardController::instance != nullptr) rewards::RewardController::instance->retener(true);
  ponerIndicacion();
}

void GameController::borrarRespuesta() {
  if (diciendoRespuesta()) {
    borrarAlTerminar_ = true;
    return;
  }
  if (colorFondo != nullptr) colorFondo->color = kBlanco;
  if (signoRespuesta != nullptr) signoRespuesta->setText("");
  respuestaALaVista_ = false;
  ponerIndicacion();
}

void GameController::avisoCirculo(DetectorRespuesta::Aviso aviso) {
  if (aviso == aviso_) return;
  aviso_ = aviso;
  // Said aloud too: a child who cannot read yet hears why nothing happens.
  if (aviso == DetectorRespuesta::Aviso::UnaSola) reproducirVoz(kUnaSolaFigura);
  ponerIndicacion();
}

void GameController::ponerIndicacion() {
  if (indicacion == nullptr) return;
  using Aviso = DetectorRespuesta::Aviso;
  // The answer's words first while it is told, and as long as nothing else is to be said.
  if (respuestaALaVista_ && (diciendoRespuesta() || aviso_ == Aviso::Ninguno)) {
    indicacion->setText(ultimaCorrecta_ ? kTextoCorrecta : kTextoIncorrecta);
  } else if (aviso_ == Aviso::UnaSola) {
    indicacion->setText(kUnaSolaFigura);
  } else if (aviso_ == Aviso::Levantar) {
    indicacion->setText(kVuelveAPonerla);
  } else {
    indicacion->setText(indicacionInicial_);
  }
}

void GameController::ponerPuntos() {
  if (mostrarScore != nullptr) mostrarScore->setText(kEtiquetaPuntos + std::to_string(guardarScore));
}

bool GameController::enRepaso() { return engine().settings().get(keys::Repaso) == 1; }

int GameController::siguienteNivel(int nivel, bool siNoSeSabe) {
  if (!enRepaso()) return hayNivel(nivel + 1, siNoSeSabe) ? nivel + 1 : 0;
  try {
    return data::ComandoDB::current().scalar(data::sql::nextReview(nivel));
  } catch (const data::DatabaseError& e) {
    log::error(std::string("No se sabe si hay otra pregunta de repaso: ") + e.what());
    return siNoSeSabe ? nivel + 1 : 0;
  }
}

bool GameController::hayNivel(int nivel, bool siNoSeSabe) {
  try {
    return data::ComandoDB::current().scalar(data::sql::countQuestionsOfLevel(nivel, actividadElegida())) > 0;
  } catch (const data::DatabaseError& e) {
    log::error(std::string("No se sabe si hay un nivel ") + std::to_string(nivel) + ": " + e.what());
    return siNoSeSabe;
  }
}

void GameController::onRemoved() {
  if (instance == this) instance = nullptr;
}

DetectorRespuesta* GameController::zona() const { return scene().findScript<DetectorRespuesta>(); }

void GameController::SeleccionarActividad() {
  auto& settings = engine().settings();
  // Adding 0 creates the key when absent and never overwrites another game's coins.
  settings.add(keys::DineroUsuario, 0);
  respuestasEnRonda_ = 0;
  ConsultarActividad();
  quitarPista();
  ponerDibujos();
  RealizarEjercicio();
  ponerPuntos();
  if (!settings.has(keys::numeroActividades)) settings.set(keys::numeroActividades, 0);
  // Only now is there a question to answer: a figure put in the circle before is judged from here on.
  if (Pregunta.empty()) {
    log::error("El nivel " + std::to_string(settings.get(keys::nivelActividad)) + " no tiene pregunta");
    return;
  }
  log::info("Pregunta del nivel " + std::to_string(settings.get(keys::nivelActividad)) + ": " + Pregunta);
  if (DetectorRespuesta* z = zona()) z->abrir();
}

void GameController::ConsultarActividad() {
  const int nivel = engine().settings().get(keys::nivelActividad);
  try {
    ComandoWhere_AND(nivel);
  } catch (const data::DatabaseError& e) {
    // Held by another program past the wait: the screen says so. Anything else ends the start.
    if (!e.isBusy()) throw;
    const auto* db = data::ComandoDB::instance;
    engine().storageStatus().readFailed(db != nullptr ? db->rutaDB() : std::filesystem::path(), e.what());
  }
  ConsultarDibujoYPista(nivel);
}

void GameController::ConsultarDibujoYPista(int nivel) {
  namespace t = data::schema::tabla_actividades;
  Dibujo.clear();
  Pista.clear();
  try {
    // A review question keeps its own copy of both; its number is the list's row.
    const std::string sql = enRepaso() ? data::sql::pictureAndHintOfReview(nivel)
                                       : data::sql::pictureAndHintOfLevel(nivel, actividadElegida());
    data::ComandoDB::current().select(sql, data::RowErrors::AnyKind, [this](const data::Row& row) {
      // The row of the question asked, should a level hold more than one.
      if (row.getString(t::kPosPreguntaDeDibujo) != Pregunta) return;
      Dibujo = row.getString(t::kPosDibujo);
      Pista = row.getString(t::kPosPista);
    });
  } catch (const data::DatabaseError& e) {
    // Both are extras: the question is asked without them.
    log::warning(std::string("La pregunta se hace sin dibujo ni pista: ") + e.what());
  }
}

void GameController::ponerDibujos() {
  if (cajaDibujos == nullptr) return;
  const dibujos::Lectura lectura = dibujos::leer(Dibujo);
  if (!lectura.problema.empty()) log::warning("El dibujo de la pregunta no se muestra: " + lectura.problema);
  std::vector<engine::Rect> sitios;
  if (lectura.dibujo) sitios = dibujos::colocar(cajaDibujos->worldRect(), lectura.dibujo->cuenta);
  while (dibujosHechos_.size() < sitios.size()) {
    auto hecho = std::make_unique<engine::SceneObject>(scene(), "Dibujo" + std::to_string(dibujosHechos_.size() + 1));
    hecho->addComponent<engine::Image>();
    dibujosHechos_.push_back(&cajaDibujos->addChild(std::move(hecho)));
  }
  const engine::Vec3 caja = cajaDibujos->worldPosition();
  for (std::size_t i = 0; i < dibujosHechos_.size(); ++i) {
    engine::SceneObject& hecho = *dibujosHechos_[i];
    const bool usado = i < sitios.size();
    hecho.setShown(usado);
    if (!usado) continue;
    const engine::Rect& sitio = sitios[i];
    hecho.position = {(sitio.left + sitio.right) * 0.5F - caja.x, (sitio.bottom + sitio.top) * 0.5F - caja.y, 0};
    hecho.size = {sitio.width(), sitio.height()};
    hecho.getComponent<engine::Image>()->picture = engine::Picture{dibujos::imagen(lectura.dibujo->nombre)};
  }
  hayDibujos_ = !sitios.empty();
  mostrar(cajaDibujos, hayDibujos_);
}

void GameController::darPista() {
  if (pistaDada_ || Pista.empty()) return;
  pistaDada_ = true;
  log::info("Pista: " + Pista);
  if (textoPista != nullptr) textoPista->setText(Pista);
  mostrar(panelPista, true);
  voz::decirDespuesConCultura(*this, "es", Pista, fuenteAudio);
}

void GameController::quitarPista() {
  pistaDada_ = false;
  mostrar(panelPista, false);
}

int GameController::actividadElegida() {
  if (enRepaso()) {
    try {
      const int actividad =
          data::ComandoDB::current().scalar(data::sql::reviewActivity(engine().settings().get(keys::nivelActividad)));
      if (actividad > 0) return actividad;
    } catch (const data::DatabaseError& e) {
      log::error(std::string("No se sabe la actividad de la pregunta de repaso: ") + e.what());
    }
  }
  return data::activityShown(engine().settings());
}

void GameController::ComandoWhere_AND(int nivel) {
  const std::string consulta =
      enRepaso() ? data::sql::reviewQuestion(nivel) : data::sql::questionOfLevel(nivel, actividadElegida());
  data::ComandoDB::current().select(consulta, data::RowErrors::AnyKind, [this](const data::Row& row) {
    Pregunta = row.getString(0);
    Respuesta = row.getInt32(1);
    rewards = row.getInt32(2);
  });
}

void GameController::UPDATE(int estrellas, int record, int nivel) {
  // A worse replay keeps the level's best stars and score; the money is the play's own.
  data::ComandoDB::current().update(data::sql::saveBestLevelResult(estrellas, record, nivel));
}

bool GameController::GuardarNivel(int nivel, const data::AnswerRecord& respuesta) {
  data::GameDatabase& db = data::ComandoDB::current();
  try {
    // The level's stars and record, the next level's unlock and the answer's row are
    // saved together or not at all.
    data::GameDatabase::Transaction saved(db);
    if (!enRepaso()) {
      UPDATE(guardarIntentos, guardarScore, nivel);
      UPDATE2(nivel + 1);
    }
    db.recordAnswer(respuesta);
    saved.commit();
    return true;
  } catch (const data::DatabaseError& e) {
    // The child still hears the answer's feedback; the screen says nothing is saved.
    const std::string statement = data::sql::saveBestLevelResult(guardarIntentos, guardarScore, nivel);
    engine().storageStatus().writeFailed(db.file(), "saving \"" + statement + "\": " + e.what());
    return false;
  }
}

void GameController::UPDATE2(int nivel) { data::ComandoDB::current().update(data::sql::unlockLevel(nivel)); }

void GameController::RealizarEjercicio() {
  if (mostrarPregunta != nullptr) mostrarPregunta->setText(Pregunta);
  reproducirVoz(Pregunta);
  MostrarFiguras(voz::duracion(*this, Pregunta));
}

void GameController::MostrarFiguras(float segundos) {
  startRoutine(segundos + kEsperaFiguras, [this] { mostrar(cajaFiguras, true); });
}

void GameController::reproducirVoz(const std::string& decirTexto) {
  voz::decirConCultura(*this, "es", decirTexto, fuenteAudio);
}

void GameController::EvaluarResultado() {
  auto& settings = engine().settings();
  const int evaluadas = settings.get(keys::numeroActividades);
  if (evaluadas <= 2) settings.set(keys::numeroActividades, evaluadas + 1);
  ++respuestasEnRonda_;

  log::info("Respuesta: figura " + std::to_string(FiguraEntrante) +
            (FiguraEntrante == Respuesta ? ", correcta" : ", incorrecta"));
  if (FiguraEntrante == Respuesta) {
    guardarScore = guardarIntentos * kPuntosPorCorazon;
    const int nivel = settings.get(keys::nivelActividad);
    if (scorePanel != nullptr) {
      // The review has no levels to have won them all: its last question is won like any.
      scorePanel->setText(enRepaso() || siguienteNivel(nivel, true) != 0 ? kFinalGanado : kFinalUltimoNivel);
    }
    mostrarRespuesta(true);
    ponerPuntos();
    // The coins go with the level they were won on: a level that could not be saved
    // earns none, so the files never hold coins for a level still unwon.
    if (GuardarNivel(nivel, respuestaJuzgada(true))) {
      settings.add(keys::DineroUsuario, guardarScore);
    } else {
      log::warning("Las " + std::to_string(guardarScore) + " monedas del nivel " + std::to_string(nivel) +
                   " no se suman: el nivel no se pudo guardar");
    }
    reproducirVoz("Felicidades. Respuesta correcta");
    TerminarJuego(true);
    MostrarEstrellas();
    MostrarBadges();
  } else {
    mostrarRespuesta(false);
    if (scorePanel != nullptr) scorePanel->setText(kFinalPerdido);
    reproducirVoz("Sigue intentando, Respuesta incorrecta");
    guardarIntentos = guardarIntentos - 1;
    if (guardarIntentos >= 0 && static_cast<std::size_t>(guardarIntentos) < Corazones.size()) {
      mostrar(Corazones[static_cast<std::size_t>(guardarIntentos)], false);
    } else {
      log::error("No hay corazón " + std::to_string(guardarIntentos) + " en la escena");
    }
    if (guardarIntentos == 0) {
      TerminarJuego(false);
    } else {
      // Once a round: it stays on the screen, and the repeat control says it again.
      darPista();
    }
    RegistrarRespuesta(respuestaJuzgada(false));
  }

  if (rewards::RewardController::instance != nullptr) {
    rewards::RewardController::instance->RewardControl();
  } else {
    log::error("No hay RewardController en la escena");
  }
}

data::AnswerRecord GameController::respuestaJuzgada(bool correcta) {
  const auto* profile = engine().services().get<data::Profile>();
  data::AnswerRecord answer;
  answer.perfil = profile != nullptr ? profile->name : std::string(data::kMainProfile);
  answer.actividad = actividadElegida();
  answer.pregunta = Pregunta;
  answer.figura = FiguraEntrante;
  answer.correcta = correcta;
  answer.primerIntento = respuestasEnRonda_ == 1;
  answer.respuesta = Respuesta;
  const int nivel = engine().settings().get(keys::nivelActividad);
  // A review question belongs to no level of the map.
  if (enRepaso()) return answer;
  try {
    // The teacher counts levels within the activity, as in the questions file.
    answer.nivel = data::ComandoDB::current().scalar(data::sql::levelNumberInActivity(answer.actividad, nivel));
  } catch (const data::DatabaseError& e) {
    // The row is still written, numbered as the game stores the level, if the file takes it.
    log::error(std::string("No se sabe el número del nivel en la actividad: ") + e.what());
    answer.nivel = nivel;
  }
  return answer;
}

void GameController::RegistrarRespuesta(const data::AnswerRecord& answer) {
  // The record is for the teacher: losing one row must not stop the child's game, and a
  // store that cannot be written is said once, as for the level's stars.
  data::GameDatabase* db = nullptr;
  try {
    db = &data::ComandoDB::current();
    db->recordAnswer(answer);
  } catch (const data::DatabaseError& e) {
    if (db == nullptr) {
      log::error(std::string("No se pudo guardar la respuesta: ") + e.what());
      return;
    }
    engine().storageStatus().writeFailed(db->file(), std::string("recording an answer: ") + e.what());
  }
}

void GameController::TerminarJuego(bool estadoSiguiente) {
  if (auto* z = zona()) z->terminar();
  mostrar(panelPista, false);
  log::info("Juego terminado");
  // The answer is told first, and the badges it earned are shown before the end panel.
  if (diciendoRespuesta() || medallasPorVer()) {
    finalPendiente_ = true;
  } else {
    mostrarFinal();
  }
  Siguiente = estadoSiguiente;
  // The panel shows what this play earned: no stars after a loss.
  if (!estadoSiguiente) pintarEstrellas(0);
  // A lost round has no cup and no way on: only the controls that do something.
  mostrar(botonSiguiente, estadoSiguiente);
  if (MostrarCopa != nullptr) {
    if (!estadoSiguiente && !dibujoPerdido.empty()) MostrarCopa->picture = dibujoPerdido;
    mostrar(&MostrarCopa->sceneObject(), estadoSiguiente || !dibujoPerdido.empty());
  }
}

void GameController::MostrarEstrellas() {
  if (guardarIntentos < 1 || guardarIntentos > kCorazones) {
    log::error("Número de estrellas fuera de rango: " + std::to_string(guardarIntentos));
    return;
  }
  pintarEstrellas(guardarIntentos);
  const auto copa = static_cast<std::size_t>(guardarIntentos - 1);
  if (copa >= Copas.size() || MostrarCopa == nullptr) {
    log::error("No hay copa para " + std::to_string(guardarIntentos) + " corazones");
    return;
  }
  MostrarCopa->picture = Copas[copa];
}

void GameController::pintarEstrellas(int llenas) {
  for (std::size_t slot = 0; slot < Estrellas.size(); ++slot) {
    if (Estrellas[slot] == nullptr) continue;
    const bool llena = static_cast<int>(slot) < llenas;
    if (llena) {
      Estrellas[slot]->picture = Estrella;
    } else if (slot < estrellasVacias_.size()) {
      Estrellas[slot]->picture = estrellasVacias_[slot];
    }
  }
}

void GameController::MostrarBadges() {
  if (rewards == 0) return;
  // The question's badge is a badge of the badge table: granted and shown, with its
  // description, only while it is not yet earned.
  if (rewards::RewardController::instance != nullptr) {
    rewards::RewardController::instance->MedallaDePregunta(rewards);
    return;
  }
  if (rewards < 1 || static_cast<std::size_t>(rewards) > rewardsUser.size()) {
    log::error("Número de medalla fuera de rango: " + std::to_string(rewards));
    return;
  }
  mostrar(panelBadges, true);
  if (MBadges != nullptr) MBadges->picture = rewardsUser[static_cast<std::size_t>(rewards - 1)];
  log::info("Dar medalla al usuario");
}

void GameController::JuegoNuevo() {
  guardarIntentos = kCorazones;
  respuestasEnRonda_ = 0;
  guardarScore = 0;
  finalPendiente_ = false;
  if (diciendoRespuesta()) terminarDeDecir();
  borrarRespuesta();
  quitarPista();
  ponerPuntos();
  pintarEstrellas(0);
  RealizarEjercicio();
  // The figure of the last round may still be in the circle: it stays no answer to
  // this one (the end of the round set it aside) until it is put back.
  if (DetectorRespuesta* z = zona()) z->activar();
  mostrar(panelFinalizacion, false);
  mostrar(cajaDibujos, hayDibujos_);
  for (std::size_t i = 0; i < Corazones.size() && i < static_cast<std::size_t>(kCorazones); ++i) {
    mostrar(Corazones[i], true);
  }
}

void GameController::SiguienteNivel() {
  if (!Siguiente) return;
  auto& settings = engine().settings();
  const int siguiente = siguienteNivel(settings.get(keys::nivelActividad), false);
  // After the activity's last level there is no question to play: back to the map
  // (after the review's last question, to the choice of activity). Unknown (the
  // database cannot answer): there too, as those always open.
  if (siguiente == 0) {
    engine().loadScene(enRepaso() ? kEscenaActividades : kEscenaMapa);
    return;
  }
  settings.set(keys::nivelActividad, siguiente);
  engine().loadScene(kEscenaEjercicio);
}

void GameController::RepetirPregunta() {
  // Before the question has been asked there is none to repeat (the instruction is playing).
  const DetectorRespuesta* z = zona();
  if (Pregunta.empty() || (z != nullptr && !z->abierto())) return;
  reproducirVoz(Pregunta);
  if (pistaDada_) voz::decirDespuesConCultura(*this, "es", Pista, fuenteAudio);
}

void GameController::MostrarPanel() { mostrarFinal(); }

void GameController::MostrarPanelPause() {
  estadoPanel = !estadoPanel;
  mostrar(panelPause, estadoPanel);
  // The panel lies over the circle: no answer is taken under it.
  if (DetectorRespuesta* z = zona()) z->pausar(estadoPanel);
}

MESARION_SCRIPT(
    GameController, field("mostrarPregunta", &GameController::mostrarPregunta),
    field("mostrarScore", &GameController::mostrarScore), field("scorePanel", &GameController::scorePanel),
    field("panelFinalizacion", &GameController::panelFinalizacion), field("panelPause", &GameController::panelPause),
    field("panelBadges", &GameController::panelBadges), field("fuenteAudio", &GameController::fuenteAudio),
    field("guardarIntentos", &GameController::guardarIntentos), field("colorFondo", &GameController::colorFondo),
    field("Estrella", &GameController::Estrella), field("MostrarCopa", &GameController::MostrarCopa),
    field("MBadges", &GameController::MBadges), field("Estrellas", &GameController::Estrellas),
    field("Copas", &GameController::Copas), field("Corazones", &GameController::Corazones),
    field("cajaFiguras", &GameController::cajaFiguras), field("Pregunta", &GameController::Pregunta),
    field("Respuesta", &GameController::Respuesta), field("rewards", &GameController::rewards),
    field("rewardsUser", &GameController::rewardsUser), field("signoRespuesta", &GameController::signoRespuesta),
    field("indicacion", &GameController::indicacion), field("botonSiguiente", &GameController::botonSiguiente),
    field("dibujoPerdido", &GameController::dibujoPerdido), field("cajaDibujos", &GameController::cajaDibujos),
    field("panelPista", &GameController::panelPista), field("textoPista", &GameController::textoPista),
    field("Dibujo", &GameController::Dibujo), field("Pista", &GameController::Pista),
    operation("SeleccionarActividad", &GameController::SeleccionarActividad),
    operation("EvaluarResultado", &GameController::EvaluarResultado),
    operation("MostrarEstrellas", &GameController::MostrarEstrellas),
    operation("MostrarBadges", &GameController::MostrarBadges), operation("JuegoNuevo", &GameController::JuegoNuevo),
    operation("SiguienteNivel", &GameController::SiguienteNivel),
    operation("MostrarPanel", &GameController::MostrarPanel),
    operation("MostrarPanelPause", &GameController::MostrarPanelPause),
    operation("RepetirPregunta", &GameController::RepetirPregunta));

}  // namespace mesarion::game

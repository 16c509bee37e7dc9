// The exercise controller: loads the question of the stored level, shows and
// speaks it, reveals the figures once it has been spoken, judges the figure the
// answer circle reports, and keeps the hearts, score, stars, cup, the level's
// row, the next level's unlock and the money. One per exercise scene; main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/AudioSource.h"
#include "engine/SceneObject.h"
#include "engine/ScriptRegistry.h"
#include "engine/Widgets.h"
#include "game/DetectorRespuesta.h"

namespace mesarion::data {
struct AnswerRecord;
}

namespace mesarion::game {

class GameController : public engine::Script {
 public:
  static inline GameController* instance = nullptr;

  // Set in the scene.
  engine::Text* mostrarPregunta = nullptr;
  engine::Text* mostrarScore = nullptr;
  engine::Text* scorePanel = nullptr;
  engine::SceneObject* panelFinalizacion = nullptr;
  engine::SceneObject* panelPause = nullptr;
  engine::SceneObject* panelBadges = nullptr;
  engine::AudioSource* fuenteAudio = nullptr;
  engine::Image* colorFondo = nullptr;
  engine::Picture Estrella;
  engine::Image* MostrarCopa = nullptr;
  engine::Image* MBadges = nullptr;
  std::vector<engine::Image*> Estrellas;
  std::vector<engine::Picture> Copas;
  std::vector<engine::SceneObject*> Corazones;
  engine::SceneObject* cajaFiguras = nullptr;
  std::vector<engine::Picture> rewardsUser;
  // The sign drawn in the answer circle beside its colour, so that right and wrong
  // never differ by colour alone, and the line under the circle that says it in words.
  engine::Text* signoRespuesta = nullptr;
  engine::Text* indicacion = nullptr;
  // The end panel's next-level control: there is no next level after a loss.
  engine::SceneObject* botonSiguiente = nullptr;
  // The box beside the question where the things to count are drawn; the pictures
  // in it are made here, as many as the question asks for.
  engine::SceneObject* cajaDibujos = nullptr;
  // Shown after a first miss, with the hint in its text, clear of the answer circle.
  engine::SceneObject* panelPista = nullptr;
  engine::Text* textoPista = nullptr;
  // Shown in the cup's place after a loss (no cup is won); none leaves the place empty.
  engine::Picture dibujoPerdido;

  // Written by the answer circle: the figure that entered it last.
  int FiguraEntrante = 0;
  // Hearts left.
  int guardarIntentos = 3;
  // The question of the level and its answer, from the database.
  std::string Pregunta;
  int Respuesta = 0;
  int rewards = 0;
  // The things to count ("manzana:3", '' none) and the hint after a miss ('' none),
  // from the database.
  std::string Dibujo;
  std::string Pista;

  void prepare() override;
  void start() override;
  // Ends the telling of an answer, then shows the end panel once the badges
  // over it have been closed.
  void update(float dt) override;
  void onRemoved() override;

  void SeleccionarActividad();
  void ConsultarActividad();
  void reproducirVoz(const std::string& decirTexto);
  void EvaluarResultado();
  void TerminarJuego(bool estadoSiguiente);
  void MostrarEstrellas();
  void MostrarBadges();
  void JuegoNuevo();
  void SiguienteNivel();
  void MostrarPanel();
  void MostrarPanelPause();
  // Speaks the question again, for a child who missed it (bound to a control).
  void RepetirPregunta();

  // The circle as it is with no answer in it: white, no sign, the plain instruction.
  // While an answer is being told this waits for the end of it.
  void borrarRespuesta();
  // What the circle has to say about the figures in it (written by the circle).
  void avisoCirculo(DetectorRespuesta::Aviso aviso);
  // Whether the answer just judged is still being told: no panel covers it and
  // the circle judges nothing meanwhile.
  bool diciendoRespuesta() const { return diciendo_ > 0; }

  int score() const { return guardarScore; }
  bool siguiente() const { return Siguiente; }

 private:
  MESARION_SCRIPT_ACCESS(GameController);

  void RealizarEjercicio();
  void MostrarFiguras(float segundos);
  void ComandoWhere_AND(int nivel);
  void ConsultarDibujoYPista(int nivel);
  // Draws the question's things to count, or none.
  void ponerDibujos();
  // Shows and says the hint once a round, after the feedback of a miss.
  void darPista();
  void quitarPista();
  // The end panel, alone over the exercise.
  void mostrarFinal();
  void UPDATE(int estrellas, int record, int nivel);
  void UPDATE2(int nivel);
  // A right answer's result: the level's stars and record, the next level's unlock
  // and the answer's row, in one transaction. False when none of it was saved.
  bool GuardarNivel(int nivel, const data::AnswerRecord& respuesta);
  // The answer just judged, as the teacher's record keeps it.
  data::AnswerRecord respuestaJuzgada(bool correcta);
  // Adds a wrong answer to the answer record.
  void RegistrarRespuesta(const data::AnswerRecord& respuesta);
  int actividadElegida();
  // While the child's review list is asked, a "level" is a row of that list:
  // nothing is unlocked, and the next one is the list's next row.
  bool enRepaso();
  // The level (or review row) after `nivel`, 0 when there is none; `siNoSeSabe`
  // stands for the next when the database cannot say.
  int siguienteNivel(int nivel, bool siNoSeSabe);
  DetectorRespuesta* zona() const;
  void mostrarRespuesta(bool correcta);
  // Whether the activity has a question for `nivel`; `siNoSeSabe` when the
  // database cannot say.
  bool hayNivel(int nivel, bool siNoSeSabe);
  // Whether a badge is shown or waits to be: the end panel comes after them.
  bool medallasPorVer() const;
  void terminarDeDecir();
  void ponerIndicacion();
  void ponerPuntos();
  // The first `llenas` star slots get the earned star, the others their empty one.
  void pintarEstrellas(int llenas);

  int guardarScore = 0;
  // Answers judged in this round: the first one counts for the review list.
  int respuestasEnRonda_ = 0;
  bool Siguiente = false;
  bool estadoPanel = false;
  bool finalPendiente_ = false;
  std::string indicacionInicial_;
  // The star slots' pictures as the scene draws them before anything is won.
  std::vector<engine::Picture> estrellasVacias_;
  // Seconds left of telling the answer just judged.
  float diciendo_ = 0;
  bool respuestaALaVista_ = false;
  bool ultimaCorrecta_ = false;
  bool pistaDada_ = false;
  bool hayDibujos_ = false;
  // The pictures made in cajaDibujos, kept for the next question of the scene.
  std::vector<engine::SceneObject*> dibujosHechos_;
  bool borrarAlTerminar_ = false;
  DetectorRespuesta::Aviso aviso_ = DetectorRespuesta::Aviso::Ninguno;
};

}  // namespace mesarion::game

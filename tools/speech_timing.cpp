// Prints the speaking-time estimate beside the real length of espeak-ng's speech for
// the game's fixed texts and typical questions, as a Markdown table. The estimate is
// the only timing the game uses, so this is how it is checked against the voice.
//
//   speech_timing [more texts...]
#include <cstdio>
#include <string>
#include <vector>

#include "speech/EspeakSpeaker.h"
#include "speech/SpeechText.h"

namespace {

using mesarion::speech::EspeakSpeaker;

// The game's own arguments for every estimate.
constexpr float kRate = 1.0F;
constexpr float kWordsPerMinute = 175.0F;
constexpr float kTimeFactor = 0.9F;

const std::vector<std::string> kTexts = {
    "Escucha la pregunta y arrastra tu respuesta dentro del círculo.",
    "Juegas con figuras de verdad: la mesa ve dónde las pones.",
    "Aún no. Te faltan 50 monedas",
    "Felicidades. Respuesta correcta",
    "Sigue intentando, Respuesta incorrecta",
    "¿Cuántas patas tiene un perro?",
    "¿Cuántas ruedas tiene una bicicleta?",
    "¿Cuántos dedos tienes en una mano?",
    "¿Cuántos lados tiene un triángulo?",
    "¿Cuánto es dos más tres?",
    "¿Cuántos días tiene una semana?",
    "¿Cuántas patas tiene una araña?",
    "¿Cuánto es siete menos cinco?",
    "¿Cuántas estaciones tiene el año?",
    "¿Cuántos colores tiene el arcoíris?",
};

double realSeconds(EspeakSpeaker& speaker, const std::string& culture, const std::string& text) {
  const auto clip = speaker.synthesize(text, speaker.getVoiceForCulture(culture, 0, "", true), kRate, 1.0F, 1.0F, true);
  return clip ? clip->seconds() : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  EspeakSpeaker speaker;
  if (!speaker.available()) {
    std::fprintf(stderr, "espeak-ng with a Spanish voice is needed\n");
    return 1;
  }
  std::vector<std::string> texts = kTexts;
  for (int i = 1; i < argc; ++i) texts.emplace_back(argv[i]);

  std::printf(
      "| Text | Words | Estimate (s) | espeak es (s) | es / est. | espeak mx (s) | mx / est. | words-only (s) |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const auto& text : texts) {
    const auto counts = mesarion::speech::countSpeech(text);
    const float estimate = speaker.estimateSeconds(text, kRate, kWordsPerMinute, kTimeFactor);
    const double es = realSeconds(speaker, "es", text);
    const double mx = realSeconds(speaker, "mx", text);
    // The plain words ÷ (wpm × rate) × 60 × factor, for comparison.
    const double wordsOnly = counts.words / (kWordsPerMinute * kRate) * 60.0 * kTimeFactor;
    std::printf("| %s | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n", text.c_str(), counts.words, estimate, es,
                estimate > 0 ? es / estimate : 0.0, mx, estimate > 0 ? mx / estimate : 0.0, wordsOnly);
  }
  return 0;
}

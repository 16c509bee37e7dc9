// Speech latency: from speak() on the main thread to the clip being ready at the
// audio source, for sentences the game says; and what speak() itself costs a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/AudioOutput.h"
#include "engine/AudioSource.h"
#include "speech/EspeakSpeaker.h"

namespace {

using mesarion::engine::AudioChannel;
using mesarion::engine::AudioClip;
using mesarion::engine::AudioSource;
using mesarion::speech::EspeakSpeaker;

// An output that only notes when a clip arrives.
class ArrivalOutput final : public mesarion::engine::AudioOutput {
 public:
  int acquireChannel() override { return 0; }
  void releaseChannel(int) override {}
  void play(int, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    ++arrived_;
    seconds_ = clip ? clip->seconds() : 0.0;
    changed_.notify_all();
  }
  void stop(int) override {}
  bool isPlaying(int) const override { return false; }

  // Waits for the clip after `seen` arrivals; returns the new count.
  long waitPast(long seen) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ > seen; });
    return arrived_;
  }
  double seconds() const {
    std::lock_guard lock(mutex_);
    return seconds_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  long arrived_ = 0;
  double seconds_ = 0.0;
};

const std::string kQuestion = "¿Cuántas patas tiene un perro?";
const std::string kInstruction = "Escucha la pregunta y arrastra tu respuesta dentro del círculo.";
const std::string kDescription =
    "Una interfaz tangible es una interfaz de usuario en la cual una persona interactua con información "
    "digital a través de objetos físicos.";

void BM_SpeakToClipReady(benchmark::State& state, const std::string& text) {
  ArrivalOutput out;
  AudioSource source(std::make_shared<AudioChannel>(out, out.acquireChannel()));
  EspeakSpeaker speaker;
  if (!speaker.available()) {
    state.SkipWithError("espeak-ng with a Spanish voice is needed");
    return;
  }
  const auto voice = speaker.getVoiceForCulture("es", 0, "", true);
  long seen = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    speaker.speak(text, &source, voice, true, 1.0F, 1.0F, 1.0F, "", true);
    seen = out.waitPast(seen);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["speech_s"] = out.seconds();
}
BENCHMARK_CAPTURE(BM_SpeakToClipReady, question, kQuestion)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpeakToClipReady, instruction, kInstruction)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpeakToClipReady, description, kDescription)->UseManualTime()->Unit(benchmark::kMillisecond);

// The part a frame pays: queueing the request.
void BM_SpeakCall(benchmark::State& state) {
  ArrivalOutput out;
  AudioSource source(std::make_shared<AudioChannel>(out, out.acquireChannel()));
  EspeakSpeaker speaker;
  if (!speaker.available()) {
    state.SkipWithError("espeak-ng with a Spanish voice is needed");
    return;
  }
  long seen = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    speaker.speak(kQuestion, &source, std::nullopt, true, 1.0F, 1.0F, 1.0F, "", true);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    seen = out.waitPast(seen);
  }
}
BENCHMARK(BM_SpeakCall)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Estimate(benchmark::State& state) {
  EspeakSpeaker speaker;
  for (auto _ : state) {
    benchmark::DoNotOptimize(speaker.approximateSpeechLength(kDescription, 1.0F, 175.0F, 0.9F));
  }
}
BENCHMARK(BM_Estimate);

}  // namespace

BENCHMARK_MAIN();

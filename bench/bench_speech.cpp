// Speech latency: from speak() on the main thread to the clip being ready at the
// audio source, for sentences the game says, beside espeak-ng's own synthesis of
// the same sentences (espeak_Synth in this process, the voice set once); and what
// speak() itself costs a frame. This program is also its own speech worker, as the
// game is.
#include <benchmark/benchmark.h>
#include <espeak-ng/speak_lib.h>

#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "engine/AudioOutput.h"
#include "engine/AudioSource.h"
#include "speech/EspeakEngine.h"
#include "speech/EspeakSpeaker.h"
#include "speech/SpeechWorker.h"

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

// espeak-ng alone: synchronous synthesis into memory, initialised and the voice set
// once, every sample kept, as the worker keeps them.
std::vector<short>* bareSamples = nullptr;

int keepSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  if (wav != nullptr && count > 0 && bareSamples != nullptr) bareSamples->insert(bareSamples->end(), wav, wav + count);
  return 0;
}

void BM_BareEspeakSynth(benchmark::State& state, const std::string& text) {
  static const bool ready = [] {
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0) <= 0) return false;
    espeak_SetSynthCallback(keepSamples);
    return espeak_SetVoiceByName("es") == EE_OK;
  }();
  if (!ready) {
    state.SkipWithError("espeak-ng with a Spanish voice is needed");
    return;
  }
  std::vector<short> samples;
  samples.reserve(22050 * 20);
  bareSamples = &samples;
  for (auto _ : state) {
    samples.clear();
    const auto start = std::chrono::steady_clock::now();
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  bareSamples = nullptr;
  state.counters["speech_s"] = static_cast<double>(samples.size()) / 22050.0;
}
// After the game's own: this process's espeak-ng is set up for these from here on.
BENCHMARK_CAPTURE(BM_BareEspeakSynth, question, kQuestion)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareEspeakSynth, instruction, kInstruction)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareEspeakSynth, description, kDescription)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Estimate(benchmark::State& state) {
  EspeakSpeaker speaker;
  for (auto _ : state) {
    benchmark::DoNotOptimize(speaker.estimateSeconds(kDescription, 1.0F, 175.0F, 0.9F));
  }
}
BENCHMARK(BM_Estimate);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], mesarion::speech::kWorkerOption) == 0) {
    const std::string_view text(argv[2]);
    int fd = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
    if (error != std::errc() || end != text.data() + text.size() || fd < 0) return 2;
    return mesarion::speech::runSpeechWorker(fd);
  }
  mesarion::speech::EspeakEngine::instance().setWorkerProgram("/proc/self/exe");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

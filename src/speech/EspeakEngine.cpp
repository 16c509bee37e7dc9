#include "speech/EspeakEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "speech/SpeechText.h"
#include "speech/SpeechWorker.h"

// espeak-ng 1.51 opens a sound device through pcaudio whenever its output starts, even
// in the synchronous mode that only hands samples to a callback: that connects to the
// sound server (reading its settings, maybe starting it) in the game, in every speech
// worker and in a command that only writes a file. The program's own definition comes
// before pcaudio's for espeak-ng's call, and says there is no device; espeak-ng then
// synthesises as before and never touches one.
struct audio_object;
extern "C" __attribute__((visibility("default"))) audio_object* create_audio_device_object(
    const char* /*device*/, const char* /*applicationName*/, const char* /*description*/) {
  return nullptr;
}

namespace mesarion::speech {

namespace {

// espeak-ng hands samples back in pieces of this many milliseconds.
constexpr int kChunkMilliseconds = 200;
// Fewer than espeak-ng speaks at the game's rates, so a clip's first guess is enough room.
constexpr std::size_t kCharactersPerSecond = 10;
// A runaway text stops here rather than filling memory.
constexpr int kMaxClipSeconds = 600;
// Plain text goes to espeak-ng in pieces no longer than this.
constexpr std::size_t kMaxPieceBytes = kSynthesisPieceBytes;

// The clip being made; set under the engine's lock for the length of one synthesis,
// which runs its callbacks on the synthesising thread.
struct Synthesis {
  std::vector<std::int16_t> samples;
  std::size_t maxSamples = 0;
  bool truncated = false;
  // The worker's socket: once the game is gone, the rest of the text is not spoken.
  int watchFd = -1;
  bool abandoned = false;
};
Synthesis* current = nullptr;

int onSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  Synthesis* s = current;
  if (s == nullptr) return 1;
  if (s->watchFd >= 0) {
    pollfd p{s->watchFd, POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      s->abandoned = true;
      return 1;
    }
  }
  if (wav != nullptr && count > 0) {
    const auto n = static_cast<std::size_t>(count);
    if (n > s->maxSamples - s->samples.size()) {
      s->truncated = true;
      return 1;
    }
    s->samples.insert(s->samples.end(), wav, wav + n);
  }
  return 0;
}

// espeak-ng's message for a status, with the detail of its error context (which
// file was missing) when it gives one.
std::string statusText(espeak_ng_STATUS status, espeak_ng_ERROR_CONTEXT context) {
  std::array<char, 256> buffer{};
  espeak_ng_GetStatusCodeMessage(status, buffer.data(), buffer.size());
  std::string text(buffer.data());
  if (context != nullptr) {
    char* detail = nullptr;
    std::size_t size = 0;
    if (FILE* stream = open_memstream(&detail, &size); stream != nullptr) {
      espeak_ng_PrintStatusCodeMessage(status, stream, context);
      std::fclose(stream);
      if (detail != nullptr && size > 0) {
        text.assign(detail, size);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      }
      std::free(detail);
    }
  }
  return text;
}

std::vector<VoiceLanguage> languagesOf(const espeak_VOICE& voice) {
  // espeak-ng packs them as (priority byte, NUL-terminated tag) pairs, ending in a 0 byte.
  std::vector<VoiceLanguage> out;
  const char* p = voice.languages;
  if (p == nullptr) return out;
  while (*p != '\0') {
    const int priority = static_cast<unsigned char>(*p);
    ++p;
    const std::size_t length = std::strlen(p);
    out.push_back({priority, std::string(p, length)});
    p += length + 1;
  }
  return out;
}

VoiceCatalog listVoices() {
  std::vector<CatalogVoice> voices;
  const espeak_VOICE** list = espeak_ListVoices(nullptr);
  for (std::size_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
    const espeak_VOICE& v = *list[i];
    if (v.name == nullptr || v.identifier == nullptr) continue;
    const std::string identifier = v.identifier;
    // MBROLA voices need a program that is not part of espeak-ng; variants are not voices.
    if (identifier.rfind("mb/", 0) == 0 || identifier.rfind("variant", 0) == 0) continue;
    auto languages = languagesOf(v);
    if (languages.empty()) continue;
    voices.push_back({{v.name, identifier, languages.front().tag}, std::move(languages)});
  }
  return VoiceCatalog(std::move(voices));
}

}  // namespace

std::chrono::milliseconds synthesisDeadline(const std::string& text) {
  const std::size_t pieces = std::max<std::size_t>(1, (text.size() + kSynthesisPieceBytes - 1) / kSynthesisPieceBytes);
  return kWorkerStartAllowance + kDeadlinePerPiece * static_cast<long>(pieces);
}

EspeakEngine::EspeakEngine() : worker_(std::make_unique<SpeechWorker>(std::string())) {}

// The worker ends with the process that started it.
EspeakEngine::~EspeakEngine() = default;

EspeakEngine& EspeakEngine::instance() {
  static EspeakEngine engine;
  return engine;
}

std::optional<std::string> EspeakEngine::start(const std::string& voiceData) {
  std::lock_guard lock(mutex_);
  if (running_) {
    if (voiceData == voiceData_) return std::nullopt;
    return "espeak-ng already runs on the data in '" + (voiceData_.empty() ? "(installed)" : voiceData_) + "'";
  }
  // espeak-ng quietly falls back to the installed data when a folder is missing; a
  // folder asked for by name must be there.
  std::error_code ec;
  if (!voiceData.empty() && !std::filesystem::is_directory(voiceData, ec)) {
    return "no espeak-ng data folder at '" + voiceData + "'";
  }
  espeak_ng_InitializePath(voiceData.empty() ? nullptr : voiceData.c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  if (status != ENS_OK) {
    std::string reason = "espeak-ng cannot start: " + statusText(status, context);
    espeak_ng_ClearErrorContext(&context);
    return reason;
  }
  status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kChunkMilliseconds, nullptr);
  if (status != ENS_OK) return "espeak-ng cannot start its output: " + statusText(status, nullptr);
  espeak_SetSynthCallback(onSamples);
  sampleRate_ = espeak_ng_GetSampleRate();
  if (sampleRate_ <= 0) return "espeak-ng reports no sample rate";
  voices_ = listVoices();
  voiceData_ = voiceData;
  running_ = true;
  return std::nullopt;
}

void EspeakEngine::setWorkerProgram(const std::string& program) {
  std::lock_guard lock(mutex_);
  worker_->setProgram(program);
}

pid_t EspeakEngine::workerProcess() const {
  // Not under the lock, which a synthesis holds for its whole length.
  return worker_->process();
}

int EspeakEngine::sampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

VoiceCatalog EspeakEngine::voices() const {
  std::lock_guard lock(mutex_);
  return voices_;
}

// espeak-ng 1.51 reads uninitialised memory while it translates a long clause and, after
// enough sentences, crashes the process that runs it. So synthesis runs in the speech
// worker, a process of its own: a crash there costs one line of speech, never the game.
SynthesisResult EspeakEngine::synthesize(const std::string& text, const std::string& voiceId, const Prosody& prosody,
                                         bool ssml, const std::atomic<bool>& abort) {
  std::lock_guard lock(mutex_);
  if (!running_) return synthesisFailed("espeak-ng is not running");
  const auto maxSamples = static_cast<std::size_t>(sampleRate_) * kMaxClipSeconds;
  return worker_->synthesize({text, voiceId, voiceData_, prosody, ssml}, sampleRate_, maxSamples,
                             synthesisDeadline(text), abort);
}

SynthesisResult EspeakEngine::synthesizeInThisProcess(const std::string& text, const std::string& voiceId,
                                                      const Prosody& prosody, bool ssml, int watchFd) {
  std::lock_guard lock(mutex_);
  // Loading a voice reads its files and tables: done once while requests keep to it.
  if (voiceLoaded_ != voiceId) {
    voiceLoaded_.reset();
    const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voiceId.c_str());
    if (status != ENS_OK) return synthesisFailed("voice '" + voiceId + "': " + statusText(status, nullptr));
    voiceLoaded_ = voiceId;
  }
  espeak_ng_SetParameter(espeakRATE, prosody.wordsPerMinute, 0);
  espeak_ng_SetParameter(espeakPITCH, prosody.pitch, 0);
  espeak_ng_SetParameter(espeakVOLUME, prosody.volume, 0);
  // Markup may change the voice part-way; the next request sets it again.
  if (ssml) voiceLoaded_.reset();

  const std::string safe = ssml ? safeSsml(sanitizeUtf8(text)) : sanitizeUtf8(text);
  Synthesis synthesis;
  synthesis.maxSamples = static_cast<std::size_t>(sampleRate_) * kMaxClipSeconds;
  // Room for about a tenth of a second a character, so the clip is not copied as it grows.
  synthesis.samples.reserve(
      std::min(synthesis.maxSamples, text.size() * static_cast<std::size_t>(sampleRate_) / kCharactersPerSecond));
  synthesis.watchFd = watchFd;
  current = &synthesis;
  const unsigned flags = espeakCHARS_UTF8 | (ssml ? espeakSSML : 0U);
  // Markup is not cut (a cut could fall inside a tag); the game's markup is short.
  const std::vector<std::string> pieces =
      ssml ? std::vector<std::string>{safe} : splitForSynthesis(safe, kMaxPieceBytes);
  espeak_ng_STATUS status = ENS_OK;
  for (const std::string& piece : pieces) {
    status = espeak_ng_Synthesize(piece.c_str(), piece.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
    if (status != ENS_OK || synthesis.truncated) break;
  }
  current = nullptr;

  if (synthesis.abandoned) return std::optional<engine::AudioClip>();
  if (status != ENS_OK && !synthesis.truncated)
    return synthesisFailed("synthesis failed: " + statusText(status, nullptr));
  engine::AudioClip clip;
  clip.sampleRate = sampleRate_;
  clip.channels = 1;
  clip.samples = std::move(synthesis.samples);
  return std::optional<engine::AudioClip>(std::move(clip));
}

}  // namespace mesarion::speech

#include "speech/EspeakEngine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "speech/SpeechText.h"

namespace mesarion::speech {

namespace {

// espeak-ng hands samples back in pieces of this many milliseconds.
constexpr int kChunkMilliseconds = 200;
// A runaway text stops here rather than filling memory.
constexpr int kMaxClipSeconds = 600;
// Plain text goes to espeak-ng in pieces no longer than this.
constexpr std::size_t kMaxPieceBytes = 400;

// The clip being made; set under the engine's lock for the length of one synthesis,
// which runs its callbacks on the synthesising thread.
struct Synthesis {
  std::vector<std::int16_t> samples;
  std::size_t maxSamples = 0;
  bool truncated = false;
};
Synthesis* current = nullptr;

int onSamples(short* wav, int count, espeak_EVENT* /*events*/) {
  Synthesis* s = current;
  if (s == nullptr) return 1;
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

EspeakEngine& EspeakEngine::instance() {
  static EspeakEngine engine;
  return engine;
}

std::optional<std::string> EspeakEngine::start(const std::string& dataPath) {
  std::lock_guard lock(mutex_);
  if (running_) {
    if (dataPath == dataPath_) return std::nullopt;
    return "espeak-ng already runs on the data in '" + (dataPath_.empty() ? "(installed)" : dataPath_) + "'";
  }
  // espeak-ng quietly falls back to the installed data when a folder is missing; a
  // folder asked for by name must be there.
  std::error_code ec;
  if (!dataPath.empty() && !std::filesystem::is_directory(dataPath, ec)) {
    return "no espeak-ng data folder at '" + dataPath + "'";
  }
  espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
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
  dataPath_ = dataPath;
  running_ = true;
  return std::nullopt;
}

int EspeakEngine::sampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

VoiceCatalog EspeakEngine::voices() const {
  std::lock_guard lock(mutex_);
  return voices_;
}

namespace {

// Nothing to play, with the reason for whoever asked.
std::optional<engine::AudioClip> failed(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
  return std::nullopt;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The child's answer: a status byte, then either an error text or the samples.
void answer(int fd, const std::optional<engine::AudioClip>& clip, const std::string& error) {
  const std::uint8_t ok = clip ? 1 : 0;
  const std::uint64_t size = clip ? clip->samples.size() * sizeof(std::int16_t) : error.size();
  if (!writeAll(fd, &ok, 1) || !writeAll(fd, &size, sizeof size)) return;
  if (clip) {
    writeAll(fd, clip->samples.data(), size);
  } else {
    writeAll(fd, error.data(), size);
  }
}

// Reads what a child sent until it closes its end, giving up when `abort` turns true.
bool readAnswer(int fd, const std::atomic<bool>& abort, std::string& bytes) {
  constexpr int kPollMilliseconds = 20;
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    if (abort.load()) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace

// espeak-ng 1.51 reads uninitialised memory while it translates a long clause and, after
// enough sentences, crashes the process that runs it. So each synthesis runs in a child
// forked from this process, with espeak-ng's clean, started state: a crash there costs one
// line of speech, never the game.
std::optional<engine::AudioClip> EspeakEngine::synthesize(const std::string& text, const std::string& voiceId,
                                                          const Prosody& prosody, bool ssml,
                                                          const std::atomic<bool>& abort, std::string* error) {
  auto fail = [error](std::string why) { return failed(error, std::move(why)); };
  std::lock_guard lock(mutex_);
  if (!running_) return fail("espeak-ng is not running");
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return fail(std::string("socketpair: ") + std::strerror(errno));
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pair[0]);
    close(pair[1]);
    return fail(std::string("fork: ") + std::strerror(errno));
  }
  if (child == 0) {
    // Nothing of the game's files or sockets stays open in the child.
    dup2(pair[1], 3);
    close_range(4, ~0U, 0);
    std::string why;
    const auto clip = synthesizeHere(text, voiceId, prosody, ssml, &why);
    answer(3, clip, why);
    _exit(0);
  }
  close(pair[1]);
  std::string bytes;
  const bool complete = readAnswer(pair[0], abort, bytes);
  close(pair[0]);
  if (!complete) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (abort.load()) return std::nullopt;
  constexpr std::size_t kHeader = 1 + sizeof(std::uint64_t);
  std::uint64_t size = 0;
  if (bytes.size() >= kHeader) std::memcpy(&size, bytes.data() + 1, sizeof size);
  if (!complete || bytes.size() < kHeader || bytes.size() - kHeader != size) {
    return fail(WIFSIGNALED(status) ? "espeak-ng crashed (signal " + std::to_string(WTERMSIG(status)) + ")"
                                    : std::string("espeak-ng gave no answer"));
  }
  if (bytes[0] == 0) return fail(bytes.substr(kHeader));
  engine::AudioClip clip;
  clip.sampleRate = sampleRate_;
  clip.channels = 1;
  clip.samples.resize(size / sizeof(std::int16_t));
  std::memcpy(clip.samples.data(), bytes.data() + kHeader, clip.samples.size() * sizeof(std::int16_t));
  return clip;
}

std::optional<engine::AudioClip> EspeakEngine::synthesizeHere(const std::string& text, const std::string& voiceId,
                                                              const Prosody& prosody, bool ssml, std::string* error) {
  auto fail = [error](std::string why) { return failed(error, std::move(why)); };
  {
    const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(voiceId.c_str());
    if (status != ENS_OK) return fail("voice '" + voiceId + "': " + statusText(status, nullptr));
  }
  espeak_ng_SetParameter(espeakRATE, prosody.wordsPerMinute, 0);
  espeak_ng_SetParameter(espeakPITCH, prosody.pitch, 0);
  espeak_ng_SetParameter(espeakVOLUME, prosody.volume, 0);

  const std::string safe = ssml ? safeSsml(sanitizeUtf8(text)) : sanitizeUtf8(text);
  Synthesis synthesis;
  synthesis.maxSamples = static_cast<std::size_t>(sampleRate_) * kMaxClipSeconds;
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

  if (status != ENS_OK && !synthesis.truncated) return fail("synthesis failed: " + statusText(status, nullptr));
  engine::AudioClip clip;
  clip.sampleRate = sampleRate_;
  clip.channels = 1;
  clip.samples = std::move(synthesis.samples);
  return clip;
}

}  // namespace mesarion::speech

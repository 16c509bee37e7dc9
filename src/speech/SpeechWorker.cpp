#include "speech/SpeechWorker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "speech/EspeakEngine.h"

extern char** environ;

namespace mesarion::speech {

namespace {

// The worker's socket is always this descriptor; everything above it is closed.
constexpr int kWorkerFd = 3;
// Requests larger than these are refused by the worker: the game sends lines, not books.
constexpr std::uint32_t kMaxTextBytes = 1U << 20;
constexpr std::uint32_t kMaxNameBytes = 4096;
// An error text from the worker longer than this is nonsense.
constexpr std::uint64_t kMaxErrorBytes = 64 * 1024;
// How often a waiting request looks at its abort flag.
constexpr auto kAbortPoll = std::chrono::milliseconds(20);

// The request's fixed part; the three strings follow it in this order.
struct RequestHeader {
  std::uint32_t textBytes = 0;
  std::uint32_t voiceBytes = 0;
  std::uint32_t dataBytes = 0;
  std::int32_t wordsPerMinute = 0;
  std::int32_t pitch = 0;
  std::int32_t volume = 0;
  std::uint8_t ssml = 0;
};

// The answer: a status byte (1 for samples, 0 for an error text), the payload's size
// in bytes, then the payload.
constexpr std::size_t kAnswerHeader = 1 + sizeof(std::uint64_t);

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

enum class Read { kDone, kClosed, kBroken };

// Blocks until `size` bytes came. kClosed only when the peer closed before the first byte.
Read readAll(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::kBroken;
    if (n == 0) return got == 0 ? Read::kClosed : Read::kBroken;
    got += static_cast<std::size_t>(n);
  }
  return Read::kDone;
}

bool readString(int fd, std::uint32_t size, std::string& out) {
  out.resize(size);
  return size == 0 || readAll(fd, out.data(), size) == Read::kDone;
}

// Only the detail crosses to the game, which names the call again.
void answer(int fd, const engine::AudioClip* clip, const std::string& error) {
  const std::uint8_t ok = clip != nullptr ? 1 : 0;
  const std::uint64_t size = clip != nullptr ? clip->samples.size() * sizeof(std::int16_t) : error.size();
  if (!writeAll(fd, &ok, 1) || !writeAll(fd, &size, sizeof size)) return;
  if (clip != nullptr) {
    writeAll(fd, clip->samples.data(), size);
  } else {
    writeAll(fd, error.data(), size);
  }
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) return "espeak-ng crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
  if (WIFEXITED(status)) return "espeak-ng's worker ended (status " + std::to_string(WEXITSTATUS(status)) + ")";
  return "espeak-ng gave no answer";
}

}  // namespace

int runSpeechWorker(int fd) {
  // A game gone mid-answer must end the worker quietly, not by a signal.
  signal(SIGPIPE, SIG_IGN);
  EspeakEngine& engine = EspeakEngine::instance();
  while (true) {
    RequestHeader header;
    const Read got = readAll(fd, &header, sizeof header);
    if (got == Read::kClosed) return 0;
    if (got != Read::kDone || header.textBytes > kMaxTextBytes || header.voiceBytes > kMaxNameBytes ||
        header.dataBytes > kMaxNameBytes || header.ssml > 1) {
      return 2;
    }
    SynthesisRequest request;
    if (!readString(fd, header.textBytes, request.text) || !readString(fd, header.voiceBytes, request.voiceId) ||
        !readString(fd, header.dataBytes, request.voiceData)) {
      return 2;
    }
    request.prosody = {header.wordsPerMinute, header.pitch, header.volume};
    request.ssml = header.ssml == 1;

    const std::optional<std::string> failure = engine.start(request.voiceData);
    const SynthesisResult result =
        failure ? synthesisFailed(*failure)
                : engine.synthesizeInThisProcess(request.text, request.voiceId, request.prosody, request.ssml, fd);
    if (!result.ok()) {
      answer(fd, nullptr, result.error().detail());
      continue;
    }
    // The game closed its end while we spoke: nobody waits for this answer.
    if (!*result) return 0;
    answer(fd, &**result, {});
  }
}

SpeechWorker::SpeechWorker(std::string program) : program_(std::move(program)) {}

SpeechWorker::~SpeechWorker() { end(); }

std::optional<std::string> SpeechWorker::start() {
  if (program_.empty()) return std::string("no speech worker program is set");
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    return std::string("socketpair: ") + std::strerror(errno);
  }
  UniqueFd ours(pair[0]);
  UniqueFd theirs(pair[1]);
  // Nothing of the game's files or sockets reaches the worker, and it starts with no
  // signal blocked or ignored, whatever the thread that starts it had.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_adddup2(&actions, theirs.get(), kWorkerFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kWorkerFd + 1);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string option = kWorkerOption;
  std::string fd = std::to_string(kWorkerFd);
  std::array<char*, 4> argv{program_.data(), option.data(), fd.data(), nullptr};
  pid_t pid = 0;
  const int result = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  theirs.reset();
  if (result != 0) {
    return "cannot start the speech worker '" + program_ + "': " + std::strerror(result);
  }
  fd_ = std::move(ours);
  pid_ = pid;
  return std::nullopt;
}

int SpeechWorker::end() {
  int status = 0;
  fd_.reset();
  const pid_t pid = pid_.load();
  if (pid == 0) return status;
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = 0;
  return status;
}

SynthesisResult SpeechWorker::synthesize(const SynthesisRequest& request, int sampleRate, std::size_t maxSamples,
                                         std::chrono::milliseconds deadline, const std::atomic<bool>& abort) {
  const auto due = std::chrono::steady_clock::now() + deadline;
  if (request.text.size() > kMaxTextBytes || request.voiceId.size() > kMaxNameBytes ||
      request.voiceData.size() > kMaxNameBytes) {
    return synthesisFailed("the text is too long to speak");
  }
  // An idle worker says nothing: anything to read, or a closed end, means it died
  // since the last request (killed, or gone with the thread or game that watched it).
  if (fd_.valid()) {
    pollfd p{fd_.get(), POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, 0) > 0) end();
  }
  if (!fd_.valid()) {
    if (auto failure = start()) return synthesisFailed(*failure);
  }

  RequestHeader header;
  header.textBytes = static_cast<std::uint32_t>(request.text.size());
  header.voiceBytes = static_cast<std::uint32_t>(request.voiceId.size());
  header.dataBytes = static_cast<std::uint32_t>(request.voiceData.size());
  header.wordsPerMinute = request.prosody.wordsPerMinute;
  header.pitch = request.prosody.pitch;
  header.volume = request.prosody.volume;
  header.ssml = request.ssml ? 1 : 0;
  std::string message(reinterpret_cast<const char*>(&header), sizeof header);
  message += request.text;
  message += request.voiceId;
  message += request.voiceData;
  if (!writeAll(fd_.get(), message.data(), message.size())) return synthesisFailed(describe(end()));

  // The answer, read as it comes: its header, then its bytes straight into the clip
  // (or the error text), never more than it announced.
  enum class Got { kAll, kAborted, kFailed };
  std::string why;
  auto readExactly = [&](char* into, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (abort.load()) {
        // The worker would go on with speech nobody wants; a new one is quicker.
        end();
        return Got::kAborted;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        end();
        why = "espeak-ng missed its deadline of " + std::to_string(deadline.count()) + " ms";
        return Got::kFailed;
      }
      pollfd p{fd_.get(), POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(std::min(left, std::chrono::milliseconds(kAbortPoll)).count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) {
        why = std::string("poll: ") + std::strerror(errno) + "; " + describe(end());
        return Got::kFailed;
      }
      if (ready == 0) continue;
      const ssize_t n = read(fd_.get(), into + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = describe(end());
        return Got::kFailed;
      }
      done += static_cast<std::size_t>(n);
    }
    return Got::kAll;
  };
  auto unless = [&](Got got) -> SynthesisResult {
    if (got == Got::kAborted) return std::optional<engine::AudioClip>();
    return synthesisFailed(why);
  };

  std::array<char, kAnswerHeader> head{};
  if (const Got got = readExactly(head.data(), head.size()); got != Got::kAll) return unless(got);
  std::uint64_t expected = 0;
  std::memcpy(&expected, head.data() + 1, sizeof expected);
  const bool ok = head[0] == 1;
  const bool sensible = (head[0] == 0 && expected <= kMaxErrorBytes) ||
                        (ok && expected % sizeof(std::int16_t) == 0 && expected / sizeof(std::int16_t) <= maxSamples);
  if (!sensible) {
    end();
    return synthesisFailed("espeak-ng's worker gave a malformed answer");
  }
  if (!ok) {
    std::string text(static_cast<std::size_t>(expected), '\0');
    if (const Got got = readExactly(text.data(), text.size()); got != Got::kAll) return unless(got);
    return synthesisFailed(std::move(text));
  }
  engine::AudioClip clip;
  clip.sampleRate = sampleRate;
  clip.channels = 1;
  clip.samples.resize(static_cast<std::size_t>(expected) / sizeof(std::int16_t));
  if (const Got got = readExactly(reinterpret_cast<char*>(clip.samples.data()), static_cast<std::size_t>(expected));
      got != Got::kAll) {
    return unless(got);
  }
  return std::optional<engine::AudioClip>(std::move(clip));
}

}  // namespace mesarion::speech

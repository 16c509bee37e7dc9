#include "speech/EspeakSpeaker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/AudioSource.h"
#include "common/Log.h"
#include "speech/EspeakEngine.h"
#include "speech/SpeechText.h"
#include "speech/WavFile.h"

namespace mesarion::speech {

namespace {

// Rate, pitch and volume 1 are espeak-ng's normal values; other values scale them
// linearly inside espeak-ng's limits.
constexpr int kNormalWordsPerMinute = 175;
constexpr int kMinWordsPerMinute = 80;
constexpr int kMaxWordsPerMinute = 450;
constexpr int kNormalPitch = 50;
constexpr int kMaxPitch = 100;
constexpr int kNormalVolume = 100;
constexpr int kMaxVolume = 200;

// How often a clip that waits for its source to fall quiet looks again.
constexpr auto kWaitingPoll = std::chrono::milliseconds(20);

constexpr const char* kDefaultCulture = "es";

// Clamps while the value is still a double, because converting an out-of-range double to int is
// undefined. NaN and infinity count as factor 1. For the speaking rate, 1.5 gives 262.5, rounded
// to 263, and 0 gives 0, raised to the minimum of 80.
int scaled(float factor, int normal, int low, int high) {
  if (!std::isfinite(factor)) factor = 1.0F;
  const double value = std::round(static_cast<double>(factor) * normal);
  return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

// The results fill Prosody by position, so their order must match its fields. A pitch of 3 gives
// 150 and is cut to 100; a volume of 0 stays 0, which is silence.
Prosody prosodyOf(float rate, float pitch, float volume) {
  return {scaled(rate, kNormalWordsPerMinute, kMinWordsPerMinute, kMaxWordsPerMinute),
          scaled(pitch, kNormalPitch, 0, kMaxPitch), scaled(volume, kNormalVolume, 0, kMaxVolume)};
}

using ClipReply = std::promise<std::optional<engine::AudioClip>>;

// Filled by position in speak() and synthesize(), so a new or moved field must be changed there
// too.
struct Request {
  std::string text;
  std::string voiceId;
  Prosody prosody;
  bool ssml = false;
  bool immediate = true;
  // Empty when the speech goes to a file or back to a waiting caller.
  std::shared_ptr<engine::AudioChannel> channel;
  std::string outputFile;
  std::shared_ptr<ClipReply> reply;
};

// A finished clip that was not asked to interrupt: it starts when its channel is quiet.
struct Waiting {
  std::shared_ptr<engine::AudioChannel> channel;
  std::shared_ptr<const engine::AudioClip> clip;
};

}  // namespace

// The mutex guards the queue, the waiting clips, inFlight, busy and stop. The availability flag,
// the voices and the default voice are written before the worker starts and not changed
// afterwards, so they are read without it.
struct EspeakSpeaker::State {
  EspeakEngine& engine = EspeakEngine::instance();
  bool available = false;
  VoiceCatalog voices;
  std::optional<Voice> defaultVoice;

  std::mutex mutex;
  // The worker alone waits on this one, so notify_one is enough after a push; waitUntilIdle()
  // waits on the other.
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Request> queue;
  std::deque<Waiting> waiting;
  // The channel of the request being synthesised, compared only, never used.
  const engine::AudioChannel* inFlight = nullptr;
  // True from the moment a request leaves the queue until it has been delivered, so that isIdle()
  // does not miss it in between.
  bool busy = false;
  bool stop = false;
  // Atomic because the worker reads it during and after synthesis, when it does not hold the
  // mutex.
  std::atomic<bool> abort{false};
  std::thread worker;

  // A voice that the catalog does not know is treated like no voice: the default one speaks.
  std::string voiceIdFor(const std::optional<Voice>& voice) const {
    if (voice) {
      if (auto known = voices.find(*voice)) return known->identifier;
    }
    return defaultVoice ? defaultVoice->identifier : std::string();
  }

  // The caller must hold the mutex.
  bool isIdle() const { return queue.empty() && waiting.empty() && !busy; }

  void run();
  void startQuietChannels(std::unique_lock<std::mutex>& lock);
  void deliver(Request& request, std::optional<engine::AudioClip> clip);
};

// The worker's loop. The mutex is held except while a request is synthesised and delivered, while
// waiting clips are started and during the waits themselves.
void EspeakSpeaker::State::run() {
  std::unique_lock lock(mutex);
  while (true) {
    auto ready = [this] { return stop || !queue.empty(); };
    // With clips waiting, the sleep needs a time limit, since a channel that falls quiet does not
    // signal this condition.
    if (waiting.empty()) {
      wake.wait(lock, ready);
    } else {
      wake.wait_for(lock, kWaitingPoll, ready);
    }
    if (stop) return;
    startQuietChannels(lock);
    // Asked again because startQuietChannels() may have released the mutex, and the destructor
    // could have set the flag meanwhile.
    if (stop) return;
    // Reached when the poll timed out. The last waiting clip may just have been started, so those
    // waiting for idle are told to look again.
    if (queue.empty()) {
      idle.notify_all();
      continue;
    }
    Request request = std::move(queue.front());
    queue.pop_front();
    busy = true;
    inFlight = request.channel.get();
    // Cleared under the same lock that sets inFlight: a speak() that sees this channel in flight
    // sets the flag after this line, so its cancel is not lost.
    abort = false;
    lock.unlock();

    SynthesisResult result = engine.synthesize(request.text, request.voiceId, request.prosody, request.ssml, abort);
    if (!result.ok()) engine::log::warning("Speech failed: " + result.error().detail());
    std::optional<engine::AudioClip> clip = result.ok() ? std::move(*result) : std::nullopt;
    // The cancel may come when synthesis has already finished; the clip is then dropped here.
    if (abort.load()) clip.reset();
    deliver(request, std::move(clip));
    // The request may hold the last handle on its channel: let it go outside the lock.
    request = Request{};

    lock.lock();
    busy = false;
    inFlight = nullptr;
    idle.notify_all();
  }
}

// Expects the mutex held and returns with it held, but releases it while it starts clips. Just the
// oldest waiting clip of a channel is considered: with A1, A2, B1 waiting and both channels quiet,
// A1 and B1 start and A2 stays for a later round.
void EspeakSpeaker::State::startQuietChannels(std::unique_lock<std::mutex>& lock) {
  std::vector<Waiting> starting;
  std::vector<const engine::AudioChannel*> seen;
  for (auto it = waiting.begin(); it != waiting.end();) {
    const engine::AudioChannel* channel = it->channel.get();
    const bool first = std::find(seen.begin(), seen.end(), channel) == seen.end();
    seen.push_back(channel);
    if (first && !it->channel->isPlaying()) {
      starting.push_back(std::move(*it));
      it = waiting.erase(it);
    } else {
      ++it;
    }
  }
  if (starting.empty()) return;
  lock.unlock();
  for (auto& w : starting) w.channel->play(std::move(w.clip));
  // Lets go of the channel handles before the mutex is taken again.
  starting.clear();
  lock.lock();
}

void EspeakSpeaker::State::deliver(Request& request, std::optional<engine::AudioClip> clip) {
  if (request.reply) {
    request.reply->set_value(std::move(clip));
    return;
  }
  if (!clip) return;
  if (!request.outputFile.empty()) {
    try {
      writeWav(request.outputFile, *clip);
    } catch (const WavError& e) {
      engine::log::warning(std::string("Cannot write the speech: ") + e.what());
    }
    return;
  }
  if (!request.channel) return;
  auto shared = std::make_shared<const engine::AudioClip>(std::move(*clip));
  if (!request.immediate) {
    std::unique_lock lock(mutex);
    const bool behindOthers =
        std::any_of(waiting.begin(), waiting.end(), [&](const Waiting& w) { return w.channel == request.channel; });
    if (behindOthers || request.channel->isPlaying()) {
      waiting.push_back({request.channel, std::move(shared)});
      return;
    }
  }
  request.channel->play(std::move(shared));
}

EspeakSpeaker::EspeakSpeaker(const std::string& voiceData) : state_(std::make_unique<State>()) {
  State& s = *state_;
  if (auto failure = s.engine.start(voiceData)) {
    engine::log::warning("Speech is off: " + *failure);
    return;
  }
  s.voices = s.engine.voices();
  s.defaultVoice = s.voices.forCulture(kDefaultCulture, 0, "", true);
  if (!s.defaultVoice) {
    engine::log::warning("Speech is off: espeak-ng has no Spanish voice");
    return;
  }
  s.available = true;
  s.worker = std::thread([&s] { s.run(); });
}

// Setting stop and abort under the mutex matters: run() tests stop before it clears abort, so it
// cannot undo this cancel. The dropped requests and clips are destroyed after the join, outside
// the lock.
EspeakSpeaker::~EspeakSpeaker() {
  State& s = *state_;
  std::deque<Request> dropped;
  std::deque<Waiting> droppedClips;
  {
    std::lock_guard lock(s.mutex);
    s.stop = true;
    s.abort = true;
    dropped.swap(s.queue);
    droppedClips.swap(s.waiting);
  }
  s.wake.notify_all();
  if (s.worker.joinable()) s.worker.join();
}

bool EspeakSpeaker::available() const { return state_->available; }

std::optional<Voice> EspeakSpeaker::defaultVoice() const { return state_->defaultVoice; }

std::optional<Voice> EspeakSpeaker::getVoiceForCulture(const std::string& culture, int index,
                                                       const std::string& fallbackCulture, bool fuzzy) {
  return state_->voices.forCulture(culture, index, fallbackCulture, fuzzy);
}

std::optional<Voice> EspeakSpeaker::getVoiceForName(const std::string& name, bool exact) {
  return state_->voices.forName(name, exact);
}

void EspeakSpeaker::speak(const std::string& text, engine::AudioSource* source, const std::optional<Voice>& voice,
                          bool speakImmediately, float rate, float pitch, float volume, const std::string& outputFile,
                          bool markup) {
  State& s = *state_;
  if (!s.available || isBlank(text)) return;
  std::shared_ptr<engine::AudioChannel> channel;
  if (outputFile.empty()) {
    if (source == nullptr || !source->channel()) return;
    channel = source->channel();
  }
  Request request{text,
                  s.voiceIdFor(voice),
                  prosodyOf(rate, pitch, volume),
                  markup && looksLikeMarkup(text),
                  speakImmediately,
                  std::move(channel),
                  outputFile,
                  nullptr};

  std::vector<Request> superseded;
  std::vector<Waiting> supersededClips;
  {
    std::lock_guard lock(s.mutex);
    if (s.stop) return;
    // What is still on its way to this source would be replaced the moment it
    // arrived, so it is dropped now and the new request is not kept waiting for it.
    if (request.immediate && request.channel) {
      const engine::AudioChannel* target = request.channel.get();
      for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (it->channel.get() == target) {
          superseded.push_back(std::move(*it));
          it = s.queue.erase(it);
        } else {
          ++it;
        }
      }
      for (auto it = s.waiting.begin(); it != s.waiting.end();) {
        if (it->channel.get() == target) {
          supersededClips.push_back(std::move(*it));
          it = s.waiting.erase(it);
        } else {
          ++it;
        }
      }
      if (s.inFlight == target) s.abort = true;
    }
    s.queue.push_back(std::move(request));
  }
  s.wake.notify_one();
}

float EspeakSpeaker::estimateSeconds(const std::string& text, float rate, float wordsPerMinute, float timeFactor) {
  return approximateSpeechSeconds(text, rate, wordsPerMinute, timeFactor);
}

std::optional<engine::AudioClip> EspeakSpeaker::synthesize(const std::string& text, const std::optional<Voice>& voice,
                                                           float rate, float pitch, float volume, bool markup) {
  State& s = *state_;
  if (!s.available) return std::nullopt;
  if (isBlank(text)) {
    engine::AudioClip empty;
    empty.sampleRate = s.engine.sampleRate();
    return empty;
  }
  auto reply = std::make_shared<ClipReply>();
  auto result = reply->get_future();
  {
    std::lock_guard lock(s.mutex);
    s.queue.push_back({text,
                       s.voiceIdFor(voice),
                       prosodyOf(rate, pitch, volume),
                       markup && looksLikeMarkup(text),
                       true,
                       nullptr,
                       {},
                       reply});
  }
  s.wake.notify_one();
  try {
    return result.get();
  } catch (const std::future_error&) {
    // The speaker stopped before the request ran.
    return std::nullopt;
  }
}

// A clip still waiting for a quiet channel counts as work, so this can last as long as other sound
// plays there. A clip already handed to its channel does not count.
bool EspeakSpeaker::waitUntilIdle(std::chrono::milliseconds timeout) {
  State& s = *state_;
  if (!s.available) return true;
  std::unique_lock lock(s.mutex);
  return s.idle.wait_for(lock, timeout, [&s] { return s.isIdle(); });
}

}  // namespace mesarion::speech

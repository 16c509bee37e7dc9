// An audio output for tests: records every clip handed to each channel and lets a
// test wait for clips to arrive. A clip "plays" for its own length unless stopped,
// replaced or finished by the test. Thread-safe, like the real output.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/AudioOutput.h"

namespace mesarion::testing {

class RecordingAudioOutput final : public engine::AudioOutput {
 public:
  using Clock = std::chrono::steady_clock;

  struct Play {
    int channel;
    std::shared_ptr<const engine::AudioClip> clip;
  };

  int acquireChannel() override {
    std::lock_guard lock(mutex_);
    return next_++;
  }
  void releaseChannel(int channel) override {
    std::lock_guard lock(mutex_);
    released_.push_back(channel);
    changed_.notify_all();
  }
  void play(int channel, std::shared_ptr<const engine::AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    const auto length =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clip ? clip->seconds() : 0.0));
    endsAt_[channel] = Clock::now() + length;
    plays_.push_back({channel, std::move(clip)});
    changed_.notify_all();
  }
  void stop(int channel) override {
    std::lock_guard lock(mutex_);
    endsAt_.erase(channel);
  }
  bool isPlaying(int channel) const override {
    std::lock_guard lock(mutex_);
    const auto it = endsAt_.find(channel);
    return it != endsAt_.end() && Clock::now() < it->second;
  }

  // Ends the clip on a channel now, as if it had played to its end.
  void finish(int channel) {
    std::lock_guard lock(mutex_);
    endsAt_.erase(channel);
  }

  std::vector<Play> plays() const {
    std::lock_guard lock(mutex_);
    return plays_;
  }
  std::vector<Play> playsOn(int channel) const {
    std::lock_guard lock(mutex_);
    std::vector<Play> out;
    for (const auto& p : plays_) {
      if (p.channel == channel) out.push_back(p);
    }
    return out;
  }
  std::vector<int> released() const {
    std::lock_guard lock(mutex_);
    return released_;
  }

  // True once at least `count` clips have been handed over in all; false at the timeout.
  bool waitForPlays(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return plays_.size() >= count; });
  }
  bool waitForRelease(int channel, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (int c : released_) {
        if (c == channel) return true;
      }
      return false;
    });
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  int next_ = 0;
  std::vector<Play> plays_;
  std::vector<int> released_;
  std::map<int, Clock::time_point> endsAt_;
};

}  // namespace mesarion::testing

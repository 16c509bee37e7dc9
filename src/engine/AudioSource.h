// A place in the scene where sound plays. Its channel is shared so that work on
// other threads (speech synthesis) can still hand its clip over safely.
#pragma once

#include <memory>

#include "engine/AudioOutput.h"
#include "engine/Component.h"

namespace mesarion::engine {

class AudioSource : public Component {
 public:
  explicit AudioSource(std::shared_ptr<AudioChannel> channel) : channel_(std::move(channel)) {}

  void play(std::shared_ptr<const AudioClip> clip) { channel_->play(std::move(clip)); }
  void stop() { channel_->stop(); }
  bool isPlaying() const { return channel_->isPlaying(); }

  const std::shared_ptr<AudioChannel>& channel() const { return channel_; }

 private:
  std::shared_ptr<AudioChannel> channel_;
};

}  // namespace mesarion::engine

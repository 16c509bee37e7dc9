#include "speech/RecordingSpeaker.h"

#include <utility>

#include "engine/AudioSource.h"

namespace mesarion::speech {

RecordingSpeaker::RecordingSpeaker(VoiceCatalog voices, float estimate)
    : voices_(std::move(voices)), estimate_(estimate) {}

std::optional<Voice> RecordingSpeaker::getVoiceForCulture(const std::string& culture, int index,
                                                          const std::string& fallbackCulture, bool fuzzy) {
  // The catalog is set at construction and not replaced, so it is asked before the lock is taken.
  auto answer = voices_.forCulture(culture, index, fallbackCulture, fuzzy);
  std::lock_guard lock(mutex_);
  voiceQueries_.push_back({VoiceQuery::Kind::Culture, culture, index, fallbackCulture, fuzzy, answer});
  return answer;
}

std::optional<Voice> RecordingSpeaker::getVoiceForName(const std::string& name, bool exact) {
  auto answer = voices_.forName(name, exact);
  std::lock_guard lock(mutex_);
  voiceQueries_.push_back({VoiceQuery::Kind::Name, name, 0, {}, exact, answer});
  return answer;
}

void RecordingSpeaker::speak(const std::string& text, engine::AudioSource* source, const std::optional<Voice>& voice,
                             bool speakImmediately, float rate, float pitch, float volume,
                             const std::string& outputFile, bool markup) {
  const int channel = source != nullptr && source->channel() ? source->channel()->id() : -1;
  std::lock_guard lock(mutex_);
  requests_.push_back({text, source, channel, voice, speakImmediately, rate, pitch, volume, outputFile, markup});
}

float RecordingSpeaker::estimateSeconds(const std::string& text, float rate, float wordsPerMinute, float timeFactor) {
  std::lock_guard lock(mutex_);
  estimates_.push_back({text, rate, wordsPerMinute, timeFactor});
  return estimate_;
}

void RecordingSpeaker::setEstimate(float seconds) {
  std::lock_guard lock(mutex_);
  estimate_ = seconds;
}

std::vector<SpeakRequest> RecordingSpeaker::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<VoiceQuery> RecordingSpeaker::voiceQueries() const {
  std::lock_guard lock(mutex_);
  return voiceQueries_;
}

std::vector<EstimateQuery> RecordingSpeaker::estimates() const {
  std::lock_guard lock(mutex_);
  return estimates_;
}

std::vector<std::string> RecordingSpeaker::spokenTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(requests_.size());
  for (const auto& r : requests_) texts.push_back(r.text);
  return texts;
}

// Forgets the records but keeps the estimate, so a value from setEstimate() still holds
// afterwards.
void RecordingSpeaker::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  voiceQueries_.clear();
  estimates_.clear();
}

}  // namespace mesarion::speech

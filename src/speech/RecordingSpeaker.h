// A speaker for tests: it keeps every request and every voice query with all their
// arguments, answers voice queries from a catalog (by default the voices espeak-ng
// offers for Spanish) and answers every estimate with one fixed, settable value. It
// never speaks. Any thread may call; the records are guarded by a lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech/Speaker.h"
#include "speech/VoiceCatalog.h"

namespace mesarion::speech {

struct SpeakRequest {
  std::string text;
  // Compared by identity only: the source may be gone by the time a test looks.
  const engine::AudioSource* source = nullptr;
  // The source's channel id (-1 without a source): tells sources apart after they are
  // gone, without keeping their channels alive.
  int channel = -1;
  std::optional<Voice> voice;
  bool speakImmediately = false;
  float rate = 0.0F;
  float pitch = 0.0F;
  float volume = 0.0F;
  std::string outputFile;
  bool markup = false;
};

struct VoiceQuery {
  enum class Kind { Culture, Name };
  Kind kind = Kind::Culture;
  std::string culture;  // or the name, for a Name query
  int index = 0;
  std::string fallbackCulture;
  bool fuzzy = false;  // or exact, for a Name query
  std::optional<Voice> answer;
};

struct EstimateQuery {
  std::string text;
  float rate = 0.0F;
  float wordsPerMinute = 0.0F;
  float timeFactor = 0.0F;
};

class RecordingSpeaker final : public Speaker {
 public:
  static constexpr float kDefaultEstimate = 2.0F;

  explicit RecordingSpeaker(VoiceCatalog voices = VoiceCatalog::typicalSpanish(), float estimate = kDefaultEstimate);

  std::optional<Voice> getVoiceForCulture(const std::string& culture, int index, const std::string& fallbackCulture,
                                          bool fuzzy) override;
  std::optional<Voice> getVoiceForName(const std::string& name, bool exact) override;
  void speak(const std::string& text, engine::AudioSource* source, const std::optional<Voice>& voice,
             bool speakImmediately, float rate, float pitch, float volume, const std::string& outputFile,
             bool markup) override;
  float estimateSeconds(const std::string& text, float rate, float wordsPerMinute, float timeFactor) override;

  void setEstimate(float seconds);

  std::vector<SpeakRequest> requests() const;
  std::vector<VoiceQuery> voiceQueries() const;
  std::vector<EstimateQuery> estimates() const;
  // The texts spoken so far, in order: the common question of a test.
  std::vector<std::string> spokenTexts() const;
  void clear();

 private:
  VoiceCatalog voices_;
  mutable std::mutex mutex_;
  float estimate_;
  std::vector<SpeakRequest> requests_;
  std::vector<VoiceQuery> voiceQueries_;
  std::vector<EstimateQuery> estimates_;
};

}  // namespace mesarion::speech

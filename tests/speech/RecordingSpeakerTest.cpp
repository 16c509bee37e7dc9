#include <gtest/gtest.h>

#include <memory>

#include "RecordingAudioOutput.h"
#include "engine/AudioSource.h"
#include "speech/RecordingSpeaker.h"

namespace mesarion::speech {
namespace {

TEST(RecordingSpeaker, KeepsEveryRequestWithAllItsArguments) {
  testing::RecordingAudioOutput out;
  RecordingSpeaker speaker;
  engine::AudioSource source(std::make_shared<engine::AudioChannel>(out, out.acquireChannel()));
  const auto voice = speaker.getVoiceForCulture("mx", 0, "", true);
  speaker.speak("¿Cuántas patas tiene un perro?", &source, voice, true, 1.0F, 1.0F, 1.0F, "", true);
  speaker.speak("Perro", nullptr, std::nullopt, false, 0.5F, 2.0F, 0.25F, "perro.wav", false);

  const auto requests = speaker.requests();
  ASSERT_EQ(requests.size(), 2U);
  const auto& first = requests[0];
  EXPECT_EQ(first.text, "¿Cuántas patas tiene un perro?");
  EXPECT_EQ(first.source, &source);
  EXPECT_EQ(first.channel, source.channel()->id());
  EXPECT_EQ(first.voice, voice);
  EXPECT_TRUE(first.speakImmediately);
  EXPECT_EQ(first.rate, 1.0F);
  EXPECT_EQ(first.pitch, 1.0F);
  EXPECT_EQ(first.volume, 1.0F);
  EXPECT_EQ(first.outputFile, "");
  EXPECT_TRUE(first.markup);
  const auto& second = requests[1];
  EXPECT_EQ(second.source, nullptr);
  EXPECT_EQ(second.channel, -1);
  EXPECT_FALSE(second.voice);
  EXPECT_FALSE(second.speakImmediately);
  EXPECT_EQ(second.rate, 0.5F);
  EXPECT_EQ(second.pitch, 2.0F);
  EXPECT_EQ(second.volume, 0.25F);
  EXPECT_EQ(second.outputFile, "perro.wav");
  EXPECT_FALSE(second.markup);
  EXPECT_EQ(speaker.spokenTexts(), (std::vector<std::string>{"¿Cuántas patas tiene un perro?", "Perro"}));
}

TEST(RecordingSpeaker, KeepsVoiceQueriesWithTheirAnswers) {
  RecordingSpeaker speaker;
  EXPECT_TRUE(speaker.getVoiceForCulture("es", 0, "", true));
  // A query that finds no voice is logged as well, with an empty answer.
  EXPECT_FALSE(speaker.getVoiceForName("Microsoft Sabina Desktop", false));
  const auto queries = speaker.voiceQueries();
  ASSERT_EQ(queries.size(), 2U);
  EXPECT_EQ(queries[0].kind, VoiceQuery::Kind::Culture);
  EXPECT_EQ(queries[0].culture, "es");
  EXPECT_EQ(queries[0].index, 0);
  EXPECT_EQ(queries[0].fallbackCulture, "");
  EXPECT_TRUE(queries[0].fuzzy);
  ASSERT_TRUE(queries[0].answer);
  EXPECT_EQ(queries[0].answer->language, "es");
  EXPECT_EQ(queries[1].kind, VoiceQuery::Kind::Name);
  // A query by name keeps the name in the culture field; kind tells the two uses apart.
  EXPECT_EQ(queries[1].culture, "Microsoft Sabina Desktop");
  EXPECT_FALSE(queries[1].fuzzy);
  EXPECT_FALSE(queries[1].answer);
}

TEST(RecordingSpeaker, AnswersEveryEstimateWithItsFixedValue) {
  RecordingSpeaker speaker(VoiceCatalog{}, 1.5F);
  EXPECT_EQ(speaker.estimateSeconds("Hola", 1.0F, 175.0F, 0.9F), 1.5F);
  speaker.setEstimate(4.0F);
  EXPECT_EQ(speaker.estimateSeconds("Una frase mucho más larga que la otra", 2.0F, 100.0F, 1.0F), 4.0F);
  const auto estimates = speaker.estimates();
  ASSERT_EQ(estimates.size(), 2U);
  EXPECT_EQ(estimates[0].text, "Hola");
  EXPECT_EQ(estimates[0].rate, 1.0F);
  EXPECT_EQ(estimates[0].wordsPerMinute, 175.0F);
  EXPECT_EQ(estimates[0].timeFactor, 0.9F);
  EXPECT_EQ(estimates[1].rate, 2.0F);
  // A catalog without voices answers no voice at all.
  EXPECT_FALSE(speaker.getVoiceForCulture("es", 0, "", true));
  speaker.clear();
  EXPECT_TRUE(speaker.requests().empty());
  EXPECT_TRUE(speaker.voiceQueries().empty());
  EXPECT_TRUE(speaker.estimates().empty());
}

TEST(RecordingSpeaker, DoesNotKeepTheSourceChannelAlive) {
  testing::RecordingAudioOutput out;
  RecordingSpeaker speaker;
  auto source =
      std::make_unique<engine::AudioSource>(std::make_shared<engine::AudioChannel>(out, out.acquireChannel()));
  const int channel = source->channel()->id();
  speaker.speak("Hola", source.get(), std::nullopt, true, 1.0F, 1.0F, 1.0F, "", true);
  source.reset();
  // The source held the last reference to its channel, so reset releases it on this thread and no
  // wait is needed. If the speaker had kept the channel, the list would still be empty.
  EXPECT_EQ(out.released(), std::vector<int>{channel});
  // The id was copied when speak was called. The request's source pointer now refers to a
  // destroyed object and must not be followed.
  EXPECT_EQ(speaker.requests().front().channel, channel);
}

}  // namespace
}  // namespace mesarion::speech

// The real espeak-ng voice, through the speaker the game uses.
#include "speech/EspeakSpeaker.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RecordingAudioOutput.h"
#include "WorkerProcess.h"
#include "engine/AudioSource.h"
#include "common/Log.h"
#include "speech/EspeakEngine.h"
#include "speech/RecordingSpeaker.h"
#include "speech/SpeechText.h"
#include "speech/WavFile.h"
#include "store/Sqlite.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::speech {
namespace {

using namespace std::chrono_literals;
using testing::RecordingAudioOutput;

// Generous: only a hang should ever reach these.
constexpr auto kArrival = 60s;

const std::string kInstruction = "Escucha la pregunta y arrastra tu respuesta dentro del círculo.";
const std::string kDescription =
    "Una interfaz tangible es una interfaz de usuario en la cual una persona interactúa con información "
    "digital a través de objetos físicos.";
const std::string kQuestion = "¿Cuántas patas tiene un perro?";
const std::string kFigure = "Perro";

// Minutes of speech: its synthesis takes long enough to be caught under way.
std::string longText() {
  std::string text;
  for (int i = 0; i < 40; ++i) text += kDescription + " ";
  return text;
}

double rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0.0;
  double sum = 0.0;
  for (const auto s : samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Speech is far louder than this; silence and near-silence are far below.
constexpr double kAudibleRms = 300.0;

// The longest stretch of near-silence, in seconds.
double longestPause(const engine::AudioClip& clip) {
  constexpr int kQuiet = 200;
  std::size_t run = 0;
  std::size_t longest = 0;
  for (const auto s : clip.samples) {
    run = std::abs(s) < kQuiet ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) / clip.sampleRate;
}

// espeak-ng's noise sources make no two renderings alike sample for sample, and their
// lengths vary by a few samples; another text or another voice differs by far more.
constexpr double kSameLength = 0.01;

::testing::AssertionResult sameSpeech(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
  const auto longer = static_cast<double>(std::max(a.size(), b.size()));
  const auto gap = std::abs(static_cast<double>(a.size()) - static_cast<double>(b.size()));
  if (!a.empty() && !b.empty() && gap <= kSameLength * longer) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a.size() << " samples against " << b.size();
}

class EspeakSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(speaker->available()) << "espeak-ng with a Spanish voice is needed"; }

  std::unique_ptr<engine::AudioSource> makeSource() {
    return std::make_unique<engine::AudioSource>(std::make_shared<engine::AudioChannel>(out, out.acquireChannel()));
  }

  // How the game speaks: speak-immediately, rate, pitch, volume 1, no file, markup forced.
  void say(const std::string& text, engine::AudioSource* source, std::optional<Voice> voice = std::nullopt) {
    speaker->speak(text, source, voice, true, 1.0F, 1.0F, 1.0F, "", true);
  }

  std::vector<std::int16_t> samplesOf(const std::string& text, std::optional<Voice> voice = std::nullopt) {
    auto clip = speaker->synthesize(text, voice, 1.0F, 1.0F, 1.0F, true);
    return clip ? clip->samples : std::vector<std::int16_t>{};
  }

  // The output outlives the sources, which outlive the speaker.
  RecordingAudioOutput out;
  std::unique_ptr<EspeakSpeaker> speaker = std::make_unique<EspeakSpeaker>();
  testing::TempDir dir;
};

TEST_F(EspeakSpeakerTest, InstructionToWavIsAudibleAndAsLongAsEstimated) {
  const auto path = dir / "instruction.wav";
  const auto voice = speaker->getVoiceForCulture("es", 0, "", true);
  ASSERT_TRUE(voice);
  speaker->speak(kInstruction, nullptr, voice, true, 1.0F, 1.0F, 1.0F, path.string(), true);
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));

  const auto clip = readWav(path);
  const float estimate = speaker->estimateSeconds(kInstruction, 1.0F, 175.0F, 0.9F);
  EXPECT_GT(rms(clip.samples), kAudibleRms);
  EXPECT_NEAR(clip.seconds(), estimate, 0.4 * estimate) << "real " << clip.seconds() << " s, estimate " << estimate;
  EXPECT_TRUE(out.plays().empty()) << "a request with an output file plays nothing";
}

// The hints the game says after a miss, as the packaged content holds them: each
// is read aloud by the Spanish voice, audibly and about as long as the game waits for it.
TEST_F(EspeakSpeakerTest, EveryPackagedHintIsSpokenByTheSpanishVoice) {
  testing::makeDatabase(dir / "Mesarion.db", testing::Content::Shipped);
  engine::sqlite::Connection db(dir / "Mesarion.db", engine::sqlite::OpenMode::ReadOnly);
  auto rows = db.prepare("SELECT Pista FROM Actividades UNION SELECT Pista FROM TablaActividades WHERE Pista <> ''");
  std::vector<std::string> hints;
  while (rows.step()) hints.push_back(rows.getString(0));
  ASSERT_GE(hints.size(), 6U);
  const auto voice = speaker->getVoiceForCulture("es", 0, "", true);
  ASSERT_TRUE(voice);
  double spoken = 0.0;
  for (const std::string& hint : hints) {
    SCOPED_TRACE(hint);
    const auto clip = speaker->synthesize(hint, voice, 1.0F, 1.0F, 1.0F, true);
    ASSERT_TRUE(clip);
    const float estimate = speaker->estimateSeconds(hint, 1.0F, 175.0F, 0.9F);
    EXPECT_GT(rms(clip->samples), kAudibleRms);
    EXPECT_NEAR(clip->seconds(), estimate, 0.5 * estimate);
    spoken += clip->seconds();
  }
  // A hint of a few words takes a second or more to say.
  EXPECT_GT(spoken, static_cast<double>(hints.size()));
}

TEST_F(EspeakSpeakerTest, NoVoiceOrAForeignVoiceSpeaksWithTheSpanishVoice) {
  const auto es = speaker->getVoiceForCulture("es", 0, "", true);
  const auto mx = speaker->getVoiceForCulture("mx", 0, "", true);
  ASSERT_TRUE(es && mx);
  const auto spanish = samplesOf(kQuestion, es);
  ASSERT_FALSE(spanish.empty());
  EXPECT_TRUE(sameSpeech(samplesOf(kQuestion, std::nullopt), spanish));
  EXPECT_TRUE(sameSpeech(samplesOf(kQuestion, Voice{"Microsoft Sabina Desktop", "sapi/sabina", "es-mx"}), spanish));
  EXPECT_FALSE(sameSpeech(samplesOf(kQuestion, mx), spanish)) << "the voices should differ, or this test shows nothing";

  // The same through a source, as the game speaks.
  auto source = makeSource();
  say(kQuestion, source.get());
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  EXPECT_TRUE(sameSpeech(out.plays().front().clip->samples, spanish));
}

TEST_F(EspeakSpeakerTest, RateAndVolumeScaleTheSpeech) {
  const auto normal = speaker->synthesize(kInstruction, std::nullopt, 1.0F, 1.0F, 1.0F, false);
  const auto fast = speaker->synthesize(kInstruction, std::nullopt, 2.0F, 1.0F, 1.0F, false);
  const auto quiet = speaker->synthesize(kInstruction, std::nullopt, 1.0F, 1.0F, 0.25F, false);
  ASSERT_TRUE(normal && fast && quiet);
  EXPECT_LT(fast->seconds(), 0.75 * normal->seconds());
  EXPECT_LT(rms(quiet->samples), 0.5 * rms(normal->samples));
  // Out of range or senseless values are held to espeak-ng's limits, never refused.
  const auto wild = speaker->synthesize(kFigure, std::nullopt, 1e9F, -3.0F, std::nanf(""), false);
  ASSERT_TRUE(wild);
  EXPECT_FALSE(wild->samples.empty());
}

TEST_F(EspeakSpeakerTest, ForcedMarkupIsReadAsSsmlAndPlainTextStaysPlain) {
  const std::string markup = "<speak>Hola <break time=\"2s\"/> amigo</speak>";
  const auto asSsml = speaker->synthesize(markup, std::nullopt, 1.0F, 1.0F, 1.0F, true);
  const auto asText = speaker->synthesize(markup, std::nullopt, 1.0F, 1.0F, 1.0F, false);
  const auto plain = speaker->synthesize("Hola amigo", std::nullopt, 1.0F, 1.0F, 1.0F, true);
  ASSERT_TRUE(asSsml && asText && plain);
  // The break is heard as a pause; without forced markup the tags are not obeyed.
  EXPECT_GT(longestPause(*asSsml), 1.5);
  EXPECT_LT(longestPause(*asText), 1.0);
  EXPECT_LT(longestPause(*plain), 1.0);
  // A "<" in plain text is no markup and is still spoken.
  const auto comparison = speaker->synthesize("dos < tres", std::nullopt, 1.0F, 1.0F, 1.0F, true);
  ASSERT_TRUE(comparison);
  EXPECT_GT(comparison->seconds(), plain->seconds() * 0.5);
}

TEST_F(EspeakSpeakerTest, TwoRequestsInOneFrameAreBothHandedOver) {
  // The question on the exercise's source and a figure's name on another.
  auto question = makeSource();
  auto figure = makeSource();
  say(kQuestion, question.get());
  say(kFigure, figure.get());
  ASSERT_TRUE(out.waitForPlays(2, kArrival));
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));
  EXPECT_EQ(out.playsOn(question->channel()->id()).size(), 1U);
  EXPECT_EQ(out.playsOn(figure->channel()->id()).size(), 1U);
  EXPECT_TRUE(sameSpeech(out.playsOn(figure->channel()->id()).front().clip->samples, samplesOf(kFigure)));
}

TEST_F(EspeakSpeakerTest, SpeakingImmediatelyReplacesOnlyItsOwnSource) {
  auto exercise = makeSource();
  auto other = makeSource();
  say(longText(), exercise.get());
  say(kQuestion, other.get());
  say(kFigure, exercise.get());
  ASSERT_TRUE(out.waitForPlays(2, kArrival));
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));

  // Whatever reached the exercise's source first, the figure's name is what stays there.
  const auto onExercise = out.playsOn(exercise->channel()->id());
  ASSERT_FALSE(onExercise.empty());
  EXPECT_TRUE(sameSpeech(onExercise.back().clip->samples, samplesOf(kFigure)));
  const auto onOther = out.playsOn(other->channel()->id());
  ASSERT_EQ(onOther.size(), 1U);
  EXPECT_TRUE(sameSpeech(onOther.front().clip->samples, samplesOf(kQuestion)));
}

TEST_F(EspeakSpeakerTest, SpeakReturnsBeforeTheSynthesisEnds) {
  auto source = makeSource();
  say(longText(), source.get());
  // Minutes of speech cannot be ready the moment speak returns.
  EXPECT_TRUE(out.plays().empty());
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  EXPECT_GT(out.plays().front().clip->seconds(), 60.0);
}

TEST_F(EspeakSpeakerTest, SourceGoneDuringSynthesisIsSafe) {
  auto source = makeSource();
  const int channel = source->channel()->id();
  say(longText(), source.get());
  source.reset();  // the scene ends
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  EXPECT_EQ(out.plays().front().channel, channel);
  // Once the speech is handed over, nothing holds the channel any more.
  EXPECT_TRUE(out.waitForRelease(channel, kArrival));
}

// espeak-ng 1.51 crashes a process that says this sentence often enough; synthesis
// runs in the speech worker, so the game goes on speaking.
TEST_F(EspeakSpeakerTest, ManyLongSentencesNeverTakeTheGameDown) {
  int spoken = 0;
  for (int i = 0; i < 60; ++i) {
    auto clip = speaker->synthesize(kDescription, std::nullopt, 1.0F, 1.0F, 1.0F, true);
    spoken += clip && !clip->samples.empty() ? 1 : 0;
  }
  EXPECT_EQ(spoken, 60);
}

TEST_F(EspeakSpeakerTest, WorkerKilledMidSentenceCostsOnlyThatLine) {
  ASSERT_FALSE(samplesOf(kFigure).empty());
  const pid_t worker = EspeakEngine::instance().workerProcess();
  ASSERT_NE(worker, 0);
  auto next = makeSource();
  engine::log::Capture log;
  // The worker is stopped first, so that it is caught mid-sentence however late this
  // thread runs on a busy machine: a line it had already finished is no crash to
  // test, and another is tried.
  // Every source tried is kept, so that none gives its channel to the next.
  std::vector<std::unique_ptr<engine::AudioSource>> tried;
  engine::AudioSource* lost = nullptr;
  for (int attempt = 0; attempt < 5; ++attempt) {
    tried.push_back(makeSource());
    lost = tried.back().get();
    say(longText(), lost);
    ASSERT_TRUE(testing::waitUntilRunning(worker));
    kill(worker, SIGSTOP);
    if (!speaker->waitUntilIdle(200ms)) break;
    kill(worker, SIGCONT);
  }
  ASSERT_FALSE(speaker->waitUntilIdle(0ms)) << "the worker finished every long line before it could be stopped";
  kill(worker, SIGKILL);
  say(kQuestion, next.get());
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));
  EXPECT_TRUE(out.playsOn(lost->channel()->id()).empty());
  ASSERT_EQ(out.playsOn(next->channel()->id()).size(), 1U);
  EXPECT_TRUE(sameSpeech(out.playsOn(next->channel()->id()).front().clip->samples, samplesOf(kQuestion)));
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Speech failed: espeak-ng crashed (signal 9)"));
  EXPECT_TRUE(testing::reaped(worker));
}

TEST_F(EspeakSpeakerTest, NotImmediateWaitsForTheSourceToFallQuiet) {
  auto source = makeSource();
  const int channel = source->channel()->id();
  say(kDescription, source.get());
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  speaker->speak(kFigure, source.get(), std::nullopt, false, 1.0F, 1.0F, 1.0F, "", true);
  // The description "plays" for seconds: the name is synthesised but held back.
  EXPECT_FALSE(speaker->waitUntilIdle(300ms));
  EXPECT_EQ(out.playsOn(channel).size(), 1U);
  out.finish(channel);
  ASSERT_TRUE(out.waitForPlays(2, kArrival));
  EXPECT_TRUE(sameSpeech(out.playsOn(channel).back().clip->samples, samplesOf(kFigure)));
}

// A miss's feedback and the hint asked for behind it in the same frame: the
// feedback is heard whole, then the hint.
TEST_F(EspeakSpeakerTest, ALineQueuedBehindAnImmediateOneInTheSameFrameFollowsIt) {
  const std::string feedback = "Sigue intentando, Respuesta incorrecta";
  const std::string hint = "Cuéntalas una por una";
  auto source = makeSource();
  const int channel = source->channel()->id();
  say(feedback, source.get());
  speaker->speak(hint, source.get(), std::nullopt, false, 1.0F, 1.0F, 1.0F, "", true);
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  EXPECT_FALSE(speaker->waitUntilIdle(300ms));
  ASSERT_EQ(out.playsOn(channel).size(), 1U) << "the hint cut the feedback off";
  EXPECT_TRUE(sameSpeech(out.playsOn(channel).front().clip->samples, samplesOf(feedback)));
  out.finish(channel);
  ASSERT_TRUE(out.waitForPlays(2, kArrival));
  EXPECT_TRUE(sameSpeech(out.playsOn(channel).back().clip->samples, samplesOf(hint)));
}

TEST_F(EspeakSpeakerTest, NothingToSayOrNowhereToSayItDoesNothing) {
  auto source = makeSource();
  for (const char* text : {"", "   ", "\n"}) say(text, source.get());
  say(kFigure, nullptr);
  speaker->speak("", nullptr, std::nullopt, true, 1.0F, 1.0F, 1.0F, (dir / "empty.wav").string(), true);
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));
  EXPECT_TRUE(out.plays().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.wav"));
}

TEST_F(EspeakSpeakerTest, UnwritableOutputFileWarnsAndGoesOn) {
  engine::log::Capture log;
  auto source = makeSource();
  speaker->speak(kFigure, source.get(), std::nullopt, true, 1.0F, 1.0F, 1.0F, (dir / "no" / "x.wav").string(), true);
  say(kFigure, source.get());
  ASSERT_TRUE(out.waitForPlays(1, kArrival));
  ASSERT_TRUE(speaker->waitUntilIdle(kArrival));
  EXPECT_TRUE(log.contains(engine::LogLevel::Warning, "Cannot write the speech"));
}

TEST_F(EspeakSpeakerTest, DestructorStopsPromptlyAndDropsQueuedSpeech) {
  auto first = makeSource();
  auto second = makeSource();
  say(longText(), first.get());
  say(longText(), second.get());
  speaker->speak(longText(), nullptr, std::nullopt, true, 1.0F, 1.0F, 1.0F, (dir / "late.wav").string(), true);
  auto stopped = std::async(std::launch::async, [this] { speaker.reset(); });
  ASSERT_EQ(stopped.wait_for(kArrival), std::future_status::ready);
  EXPECT_TRUE(out.plays().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "late.wav"));
}

// The voice rules must hold for the real voice and for the one tests use in its place.
struct VoiceCase {
  const char* name;
  bool byName;
  std::string query;
  int index;
  std::string fallback;
  bool flag;             // fuzzy, or exact for a name
  std::string language;  // of the expected voice; "" for none
};

// Test names stay readable in the test list.
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

using SpeakerMaker = std::function<std::unique_ptr<Speaker>()>;

class VoiceChoice : public ::testing::TestWithParam<std::tuple<std::string, VoiceCase>> {
 protected:
  static std::unique_ptr<Speaker> make(const std::string& which) {
    if (which == "Espeak") return std::make_unique<EspeakSpeaker>();
    return std::make_unique<RecordingSpeaker>();
  }
};

TEST_P(VoiceChoice, PicksTheExpectedVoice) {
  const auto& [which, c] = GetParam();
  auto speaker = make(which);
  const auto voice = c.byName ? speaker->getVoiceForName(c.query, c.flag)
                              : speaker->getVoiceForCulture(c.query, c.index, c.fallback, c.flag);
  EXPECT_EQ(voice ? voice->language : "", c.language) << which << " '" << c.query << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Spanish, VoiceChoice,
    ::testing::Combine(::testing::Values("Espeak", "Recording"),
                       ::testing::Values(VoiceCase{"Es", false, "es", 0, "", true, "es"},
                                         VoiceCase{"EsExact", false, "es", 0, "", false, "es"},
                                         VoiceCase{"EsSecond", false, "es", 1, "", true, "es-419"},
                                         VoiceCase{"Mx", false, "mx", 0, "", true, "es-419"},
                                         VoiceCase{"MxExact", false, "mx", 0, "", false, ""},
                                         VoiceCase{"EsMxExact", false, "es-MX", 0, "", false, "es-419"},
                                         VoiceCase{"Fallback", false, "zz", 0, "es", true, "es"},
                                         VoiceCase{"MissingName", true, "Microsoft Sabina Desktop", 0, "", false, ""},
                                         VoiceCase{"ExactName", true, "Spanish (Spain)", 0, "", true, "es"},
                                         VoiceCase{"LooseName", true, "latin america", 0, "", false, "es-419"})),
    [](const auto& p) { return std::get<0>(p.param) + std::string(std::get<1>(p.param).name); });

}  // namespace
}  // namespace mesarion::speech

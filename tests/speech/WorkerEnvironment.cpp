// A test program is not the game and cannot be started as its speech worker: every
// test here speaks through the worker built beside it.
#include <gtest/gtest.h>

#include "speech/EspeakEngine.h"

namespace {

class SpeechWorkerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { mesarion::speech::EspeakEngine::instance().setWorkerProgram(SPEECH_TEST_WORKER); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SpeechWorkerEnvironment);

}  // namespace

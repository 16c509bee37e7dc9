// Speech as a WAV file: 16-bit PCM in a RIFF container. Plain functions on the
// calling thread's files; any thread may call.
#pragma once

#include <filesystem>

#include "common/Error.h"
#include "engine/AudioOutput.h"

namespace mesarion::speech {

// The call names the file being read or written; the detail, what is wrong with it.
class WavError : public Error {
 public:
  using Error::Error;
};

// Writes the clip as a canonical 44-byte-header WAV. The file appears whole or not at
// all: it is written beside the target and renamed over it. Throws WavError.
void writeWav(const std::filesystem::path& path, const engine::AudioClip& clip);

// Reads a 16-bit PCM WAV, skipping chunks it does not need. Every length in the file
// is checked against the bytes really there. Throws WavError.
engine::AudioClip readWav(const std::filesystem::path& path);

}  // namespace mesarion::speech

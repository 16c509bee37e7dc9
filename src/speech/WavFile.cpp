/*
 * Stores a clip as a 16-bit PCM WAV file and reads such a file back. Writing builds the whole file
 * in memory, saves it under a temporary name and renames it into place, so a failed write leaves
 * the target untouched. Reading loads the whole file and walks its chunks up to the first sample
 * data, which must follow the format. Numbers are put together byte by byte, low byte first,
 * whatever the machine's own order, and failures detected here are thrown as WavError.
 */
#include "speech/WavFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace mesarion::speech {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kBitsPerSample = 16;
constexpr std::uint32_t kFormatChunkSize = 16;
// 12 bytes of RIFF opening, 8 + 16 of format chunk and 8 of data chunk heading.
constexpr std::size_t kHeaderBytes = 44;
constexpr int kMaxChannels = 8;

void putU16(std::vector<char>& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFFU));
  out.push_back(static_cast<char>((v >> 8U) & 0xFFU));
}

void putU32(std::vector<char>& out, std::uint32_t v) {
  for (unsigned shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFFU));
}

// The array of five holds four characters and the closing zero, which is not written; a tag of
// another length does not compile.
void putTag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// Does not check the range: the caller makes sure that at + 1 is inside. The unsigned casts keep a
// byte of 0x80 or more from spreading its sign over the other byte.
std::uint16_t getU16(const std::vector<char>& in, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                    (static_cast<unsigned char>(in[at + 1]) << 8U));
}

std::uint32_t getU32(const std::vector<char>& in, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + k])) << (8U * k);
  return v;
}

bool tagAt(const std::vector<char>& in, std::size_t at, const char (&tag)[5]) {
  return std::equal(tag, tag + 4, in.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

void writeWav(const std::filesystem::path& path, const engine::AudioClip& clip) {
  const std::string writing = "Writing " + path.string();
  if (clip.sampleRate <= 0 || clip.channels <= 0 || clip.channels > kMaxChannels) {
    throw WavError(writing, "a clip of " + std::to_string(clip.channels) + " channels at " +
                                std::to_string(clip.sampleRate) + " Hz cannot be stored");
  }
  const auto dataBytes = static_cast<std::uint64_t>(clip.samples.size()) * 2U;
  // The RIFF size leaves out the file's first 8 bytes, so 1000 samples give 2000 data bytes and a
  // size of 2036. It is the larger of the two stored sizes, so checking it covers both.
  if (dataBytes + kHeaderBytes - 8 > std::numeric_limits<std::uint32_t>::max()) {
    throw WavError(writing, "clip too long for a WAV file");
  }
  const auto channels = static_cast<std::uint16_t>(clip.channels);
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
  // Bytes for one sample of every channel: 2 × 16 / 8 = 4 for stereo.
  const auto blockAlign = static_cast<std::uint16_t>(channels * kBitsPerSample / 8);

  std::vector<char> bytes;
  bytes.reserve(kHeaderBytes + static_cast<std::size_t>(dataBytes));
  putTag(bytes, "RIFF");
  putU32(bytes, static_cast<std::uint32_t>(dataBytes + kHeaderBytes - 8));
  putTag(bytes, "WAVE");
  putTag(bytes, "fmt ");
  putU32(bytes, kFormatChunkSize);
  putU16(bytes, kFormatPcm);
  putU16(bytes, channels);
  putU32(bytes, rate);
  putU32(bytes, rate * blockAlign);
  putU16(bytes, blockAlign);
  putU16(bytes, kBitsPerSample);
  putTag(bytes, "data");
  putU32(bytes, static_cast<std::uint32_t>(dataBytes));
  for (const std::int16_t s : clip.samples) putU16(bytes, static_cast<std::uint16_t>(s));

  std::filesystem::path partial = path;
  // Appended to the full name, "a.wav.part", so the file lies in the target's own folder and the
  // rename need not cross file systems.
  partial += ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) throw WavError(writing, "cannot create " + partial.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show only now; the check has to
    // come after it.
    out.close();
    if (!out) {
      // The error_code form does not throw when the removal fails, so the write's own error is the
      // one reported.
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      throw WavError(writing, "cannot write " + partial.string());
    }
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw WavError(writing, ec.message());
  }
}

engine::AudioClip readWav(const std::filesystem::path& path) {
  const std::string reading = "Reading " + path.string();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WavError(reading, "cannot open it");
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size test comes first because tagAt does not check its range.
  if (bytes.size() < 12 || !tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) {
    throw WavError(reading, "not a WAV file");
  }
  engine::AudioClip clip;
  bool haveFormat = false;
  std::size_t at = 12;
  // at never passes the end, here or after a step, so the unsigned subtraction cannot wrap round.
  while (bytes.size() - at >= 8) {
    const std::uint32_t size = getU32(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > bytes.size() - body) throw WavError(reading, "chunk runs past the end of the file");
    if (tagAt(bytes, at, "fmt ")) {
      // A longer format chunk is accepted and its extra bytes are skipped; 16 bytes cover each
      // field read below.
      if (size < kFormatChunkSize) throw WavError(reading, "short format chunk");
      const std::uint16_t format = getU16(bytes, body);
      const std::uint16_t channels = getU16(bytes, body + 2);
      const std::uint32_t rate = getU32(bytes, body + 4);
      const std::uint16_t bits = getU16(bytes, body + 14);
      if (format != kFormatPcm || bits != kBitsPerSample || channels == 0 || channels > kMaxChannels || rate == 0 ||
          rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        throw WavError(reading, "not 16-bit PCM");
      }
      clip.channels = channels;
      clip.sampleRate = static_cast<int>(rate);
      haveFormat = true;
    } else if (tagAt(bytes, at, "data")) {
      if (!haveFormat) throw WavError(reading, "data before format");
      // Rounds down, so an odd last byte is dropped: 5 bytes give 2 samples.
      clip.samples.resize(size / 2);
      for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        clip.samples[i] = static_cast<std::int16_t>(getU16(bytes, body + 2 * i));
      }
      return clip;
    }
    // Chunks are padded to an even length.
    const std::size_t padded = static_cast<std::size_t>(size) + (size & 1U);
    // A chunk of size 5 takes 6 bytes; if the file ends before the padding byte, no further chunk
    // can follow and the search ends without audio.
    if (padded > bytes.size() - body) break;
    at = body + padded;
  }
  throw WavError(reading, "no audio data");
}

}  // namespace mesarion::speech

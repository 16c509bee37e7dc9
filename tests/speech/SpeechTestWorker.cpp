// The speech worker for test programs, which cannot be the worker themselves: the
// same worker the game runs, behind the same option, without the rest of the game.
#include <charconv>
#include <cstring>
#include <string_view>

#include "speech/SpeechWorker.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], mesarion::speech::kWorkerOption) != 0) return 2;
  const std::string_view text(argv[2]);
  int fd = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || end != text.data() + text.size() || fd < 0) return 2;
  return mesarion::speech::runSpeechWorker(fd);
}

// The engine log: information, warnings and errors to the terminal and to a
// size-bounded file. Any thread may write.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::engine {

// Debug lines reach the terminal only when asked for, and never the file.
enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

namespace log {

// Sets up the terminal sink at `terminalLevel` and the file sink in `folder`
// (created if needed). Without a call, lines go to the terminal only. The file
// is written out every second and at every warning or error.
void init(const std::filesystem::path& folder, LogLevel terminalLevel);
// The folder for the log file: $XDG_STATE_HOME/mesarion, else ~/.local/state/mesarion.
std::filesystem::path defaultFolder();
std::filesystem::path filePath();
void setTerminalLevel(LogLevel level);
// Writes out what is buffered now (at the end of start-up, before a risky step).
void flush();

void debug(std::string_view text);
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Keeps every line written while it lives, for tests and diagnostics.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<LogLine> lines() const;
  bool contains(LogLevel level, std::string_view text) const;
  std::size_t count(std::string_view text) const;
  void clear();

  struct Sink;

 private:
  std::shared_ptr<Sink> sink_;
};

}  // namespace log
}  // namespace mesarion::engine

#include "common/Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/Messages.h"

namespace mesarion::engine::log {

namespace {

// The file stays small enough for a classroom machine that runs for months.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;
constexpr std::size_t kKeptFiles = 2;
constexpr const char* kFileName = "mesarion.log";
// A crash or a kill loses at most this much of what was logged.
constexpr auto kFlushPeriod = std::chrono::seconds(1);

spdlog::level::level_enum toSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return spdlog::level::debug;
    case LogLevel::Info: return spdlog::level::info;
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

struct State {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::sinks::sink> terminal;
  std::filesystem::path file;
};

State& state() {
  static State s;
  return s;
}

std::shared_ptr<spdlog::logger> logger() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.logger) {
    s.terminal = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    s.terminal->set_level(spdlog::level::info);
    s.logger = std::make_shared<spdlog::logger>("mesarion", s.terminal);
    s.logger->set_level(spdlog::level::trace);
    s.logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
  }
  return s.logger;
}

}  // namespace

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<LogLine> lines;
  std::mutex& guard() { return mutex_; }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    LogLevel level = msg.level <= spdlog::level::debug ? LogLevel::Debug : LogLevel::Info;
    if (msg.level == spdlog::level::warn) level = LogLevel::Warning;
    if (msg.level >= spdlog::level::err) level = LogLevel::Error;
    lines.push_back({level, std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}
};

std::filesystem::path defaultFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state != '\0') {
    return std::filesystem::path(state) / "mesarion";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "state" / "mesarion";
  }
  return std::filesystem::temp_directory_path() / "mesarion";
}

void init(const std::filesystem::path& folder, LogLevel terminalLevel) {
  auto lg = logger();
  setTerminalLevel(terminalLevel);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  try {
    // Each run starts a file of its own, so its start-up is never rotated away by
    // the run before; the two runs before are kept beside it.
    auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / kFileName).string(), kMaxFileBytes,
                                                                       kKeptFiles, true);
    file->set_level(spdlog::level::info);
    file->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    State& s = state();
    std::lock_guard lock(s.mutex);
    lg->sinks().push_back(file);
    s.file = folder / kFileName;
  } catch (const spdlog::spdlog_ex& e) {
    lg->warn("Cannot write the log file in {}: {}", folder.string(), e.what());
  }
  lg->flush_on(spdlog::level::warn);
  // A full disk would otherwise be reported on the terminal at every flush, all day.
  lg->set_error_handler([](const std::string& message) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
      std::fprintf(stderr, "mesarion: %s %s\n", tr("the log file cannot be written:"), message.c_str());
  });
  // The periodic flush reaches only registered loggers.
  if (!spdlog::get(lg->name())) spdlog::register_logger(lg);
  spdlog::flush_every(kFlushPeriod);
}

void flush() { logger()->flush(); }

std::filesystem::path filePath() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.file;
}

void setTerminalLevel(LogLevel level) {
  logger();
  state().terminal->set_level(toSpd(level));
}

void write(LogLevel level, std::string_view text) { logger()->log(toSpd(level), "{}", text); }
void debug(std::string_view text) { write(LogLevel::Debug, text); }
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

Capture::Capture() : sink_(std::make_shared<Sink>()) {
  auto lg = logger();
  std::lock_guard lock(state().mutex);
  lg->sinks().push_back(sink_);
}

Capture::~Capture() {
  auto lg = logger();
  std::lock_guard lock(state().mutex);
  auto& sinks = lg->sinks();
  std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(sink_));
}

std::vector<LogLine> Capture::lines() const {
  std::lock_guard lock(sink_->guard());
  return sink_->lines;
}

bool Capture::contains(LogLevel level, std::string_view text) const {
  std::lock_guard lock(sink_->guard());
  for (const auto& l : sink_->lines) {
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t Capture::count(std::string_view text) const {
  std::lock_guard lock(sink_->guard());
  std::size_t n = 0;
  for (const auto& l : sink_->lines) n += l.text == text ? 1 : 0;
  return n;
}

void Capture::clear() {
  std::lock_guard lock(sink_->guard());
  sink_->lines.clear();
}

}  // namespace mesarion::engine::log

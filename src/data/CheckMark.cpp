#include "data/CheckMark.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::data {

namespace {

constexpr std::string_view kClean = "clean";
constexpr std::string_view kInUse = "in-use";
// The longest mark this game writes, with room to spare.
constexpr std::size_t kMarkBytes = 128;

struct FileState {
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
};

std::int64_t nanosecondsSinceEpoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

bool stateOf(const std::filesystem::path& file, FileState& state) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  state.size = static_cast<std::int64_t>(st.st_size);
  state.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return true;
}

std::string readMark(const std::filesystem::path& file) {
  std::array<char, kMarkBytes> buffer{};
  const ssize_t n = ::getxattr(file.c_str(), kCheckMarkAttribute, buffer.data(), buffer.size());
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

void writeMark(const std::filesystem::path& file, const std::string& mark) {
  // A file system without user attributes, or a file this user may not change: the
  // mark is simply not there, and the next open checks.
  (void)::setxattr(file.c_str(), kCheckMarkAttribute, mark.data(), mark.size(), 0);
}

// The mark's words; it was written by this game, but is read as any outside input.
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool readNumber(std::string_view word, std::int64_t& out) {
  if (word.empty()) return false;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size();
}

// SQLite leaves its journal (or write-ahead log) beside the file only while a write is
// under way: found at an open, a write was cut short.
bool writeWasCutShort(const std::filesystem::path& file) {
  std::error_code ec;
  for (const char* side : {"-journal", "-wal"}) {
    const std::filesystem::path p = file.string() + side;
    if (std::filesystem::is_regular_file(p, ec) && std::filesystem::file_size(p, ec) > 0 && !ec) return true;
  }
  return false;
}

}  // namespace

std::int64_t secondsSinceEpoch(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

CheckNeeded checkNeeded(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
  const std::string mark = readMark(file);
  const std::vector<std::string_view> words = wordsOf(mark);
  if ((!words.empty() && words[0] == kInUse) || writeWasCutShort(file)) return {FileCheck::Full, 0};
  FileState was;
  std::int64_t markedNs = 0;
  std::int64_t checkedAt = 0;
  FileState is;
  if (words.size() != 5 || words[0] != kClean || !readNumber(words[1], was.size) ||
      !readNumber(words[2], was.modifiedNs) || !readNumber(words[3], markedNs) || !readNumber(words[4], checkedAt) ||
      !stateOf(file, is)) {
    return {FileCheck::Quick, 0};
  }
  const auto racy = std::chrono::duration_cast<std::chrono::nanoseconds>(kRacyWrite).count();
  const std::int64_t nowSeconds = secondsSinceEpoch(now);
  const auto recheck = std::chrono::duration_cast<std::chrono::seconds>(kRecheckAfter).count();
  // A clock set back makes the age unknown: checked, as an old one.
  const bool recent = checkedAt <= nowSeconds && nowSeconds - checkedAt < recheck;
  const bool unchanged = is.size == was.size && is.modifiedNs == was.modifiedNs && markedNs - was.modifiedNs >= racy;
  if (!unchanged || !recent) return {FileCheck::Quick, 0};
  return {FileCheck::None, checkedAt};
}

void markClean(const std::filesystem::path& file, std::int64_t checkedAt, std::chrono::system_clock::time_point now) {
  FileState is;
  if (!stateOf(file, is)) return;
  writeMark(file, std::string(kClean) + " " + std::to_string(is.size) + " " + std::to_string(is.modifiedNs) + " " +
                      std::to_string(nanosecondsSinceEpoch(now)) + " " + std::to_string(checkedAt));
}

void markInUse(const std::filesystem::path& file) { writeMark(file, std::string(kInUse)); }

}  // namespace mesarion::data

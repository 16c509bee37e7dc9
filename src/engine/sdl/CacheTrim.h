// Keeping a cache of textures within its limits: the entries drawn longest ago go
// first, and never one the frame just ended drew (the frame on show is compared by
// its textures). Entries are values with `bytes` and `lastUsed` (a frame number).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mesarion::engine::sdl {

inline constexpr std::size_t kBytesPerPixel = 4;

// Past `maxCount` entries or `maxBytes`, lets go of the least recently drawn until
// three quarters of both are left (so that a cache at its limit does not trim every
// frame), or only entries drawn in frame `ended` remain. True when any went.
template <class Map>
bool trimLeastRecentlyUsed(Map& entries, std::size_t& bytes, std::size_t maxCount, std::size_t maxBytes,
                           std::uint64_t ended) {
  if (entries.size() <= maxCount && bytes <= maxBytes) return false;
  const std::size_t keepCount = maxCount / 4 * 3;
  const std::size_t keepBytes = maxBytes / 4 * 3;
  std::vector<typename Map::iterator> old;
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->second.lastUsed < ended) old.push_back(it);
  }
  std::sort(old.begin(), old.end(),
            [](const auto& a, const auto& b) { return a->second.lastUsed < b->second.lastUsed; });
  bool trimmed = false;
  for (const auto& it : old) {
    if (entries.size() <= keepCount && bytes <= keepBytes) break;
    bytes -= std::min(bytes, it->second.bytes);
    entries.erase(it);
    trimmed = true;
  }
  return trimmed;
}

}  // namespace mesarion::engine::sdl

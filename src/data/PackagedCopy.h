// Copying the shipped database to the writable data folder. The copy is
// written to a temporary file beside the target, synced and renamed into place,
// so an interrupted copy never leaves a truncated database where the game
// would keep using it. Main thread only (one copy at a time per folder).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace mesarion::engine {
class Platform;
}

namespace mesarion::data {

// The temporary name a copy is written under: the target's name + ".tmp".
std::filesystem::path temporaryCopyPath(const std::filesystem::path& target);

// Writes bytes as the whole new content of target; on failure nothing is left at
// either name and DatabaseError says which step failed.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);
// The same for content made piece by piece: `produce` is handed a writer to call
// with each piece in order. Whatever `produce` throws leaves nothing behind too.
using PieceWriter = std::function<void(std::string_view)>;
void writeFileAtomically(const std::filesystem::path& target, const std::function<void(const PieceWriter&)>& produce);

// Copies assets/db/<fileName> to target. A packaged file that cannot be read or
// is not an SQLite database throws DatabaseError and writes nothing.
void copyPackagedDatabase(const engine::Platform& platform, std::string_view fileName,
                          const std::filesystem::path& target);

}  // namespace mesarion::data

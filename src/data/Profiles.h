// Several children on one table: each profile keeps its own progress, money and
// badges (the game database and the stored settings) in a folder of its own
// under the data folder's "perfiles". The main profile keeps using the data
// folder itself, so a single player's files stay where they always were.
// Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::data {

// The profile that lives in the data folder itself.
inline constexpr std::string_view kMainProfile = "principal";
inline constexpr std::string_view kProfilesFolder = "perfiles";
// In letters as a reader counts them (an accented letter is one, however it was
// typed): long enough for a first name and a surname.
inline constexpr std::size_t kMaxProfileNameLetters = 40;
// In bytes of UTF-8, what one folder's name may take on disk.
inline constexpr std::size_t kMaxProfileNameBytes = 255;

// What a scene needs to know of the profile being played. The application
// provides one through the engine's services.
struct Profile {
  std::string name{kMainProfile};
  // The data folder, which holds the main profile and the "perfiles" folder.
  std::filesystem::path root;
};

// Empty when the name may name a profile; else why not, in Spanish for the
// person who typed it. A name must be usable as one folder's name and read as
// it looks: UTF-8, no path separators, nothing invisible (control and format
// characters, bidirectional overrides, zero-width and other spaces than the
// ordinary one, line separators) and nothing that is no character (unassigned,
// private use, non-characters); no emoji (the game's font draws each as the
// same box); not starting with a dot, a dash or a lone
// accent; no ".."; at most kMaxProfileNameLetters letters.
std::string profileNameProblem(std::string_view name);

// The name in Unicode's composed form (NFC): "José" typed with a separate accent
// and with the accented letter is one child. A name that is no UTF-8 comes back as it is.
std::string profileName(std::string_view name);

// The letters of a name as a reader counts them (grapheme clusters).
std::size_t profileNameLetters(std::string_view name);

// The folder of a profile's files (the main profile's is the data folder). The
// name is taken composed (profileName); a folder already there under another form
// of the same name (one copied from a system that stores names decomposed) is
// that child's folder, unless one under the composed form is there too.
std::filesystem::path profileFolder(const std::filesystem::path& root, std::string_view name);

// Every profile with files in the data folder: the main one first (when the
// data folder holds its settings, as after it was played), then the others by
// name, as a child reads them (letters' case and accents aside). Names are
// given composed, each once, whatever form their folders have.
std::vector<std::string> listProfiles(const std::filesystem::path& root);

// What a name is sorted by as a Spanish reader looks for it: letters' case and
// accents aside ("Óscar" among the O), ñ after n.
std::string alphabeticalKey(std::string_view name);

// The key, in a profile's settings, of the number of the picture the child is
// known by (see pictureNumbers). Given once and kept, so a child's picture stays
// the same as classmates join or leave.
inline constexpr std::string_view kPictureKey = "imagenPerfil";

// A number for every profile that no other has, from each one's stored number
// (none when absent): a stored number stays unless an earlier profile holds it
// already; each profile left without one takes, in order, the smallest free one.
std::vector<std::int32_t> pictureNumbers(const std::vector<std::optional<std::int32_t>>& stored);

}  // namespace mesarion::data

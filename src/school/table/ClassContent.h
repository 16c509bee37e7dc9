// A class's own questions, as its teacher left them on the school server, brought
// to the children of that class who play at this table. The last questions the
// server gave are kept in the data folder beside the class lists, so a table with
// no network goes on with them and a child's file made later takes them too.
#pragma once

#include <httplib.h>
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace mesarion::school {

// The file, in the data folder, of each class's questions as the server last gave them.
inline constexpr const char* kContentFile = "escuela-contenido.json";

// Asks the server for every class's questions and keeps those that pass the game's
// own check; a class whose questions do not pass keeps what it had, and is logged.
// The file is written only when something in it changed. False when the server
// gave nothing usable.
bool fetchClassContent(httplib::Client& client, const httplib::Headers& headers, const std::filesystem::path& dataRoot);

// Puts each class's kept questions into the game files of its children here
// (`profiles`: the profile of each child of the roster), keeping every level's
// progress. A file that already has them is not written. A class is all or
// nothing: its files first take the questions in a trial that is rolled back, and
// one that cannot stops that class with nothing changed. A class with no questions
// of its own leaves its children's files as they are.
void applyClassContent(const std::filesystem::path& dataRoot, const nlohmann::json& roster,
                       const std::map<std::int64_t, std::string>& profiles);

// The stamp a class's questions carry in a child's file: the same for the same text.
std::int64_t contentVersion(const std::string& csv);

}  // namespace mesarion::school

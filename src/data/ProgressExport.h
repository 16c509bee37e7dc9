// The teacher's view of the children's progress as spreadsheet files: one row
// per profile and level (stars, record, attempts, badges), and the answer
// record. Text cells are quoted and kept from running as formulas; the columns
// are separated by a comma or, for a spreadsheet set to Spanish, a semicolon.
// Reads each database through a read-only connection of its own, one profile at
// a time, and hands the text on in pieces, so that years of answers never sit in
// memory whole; main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mesarion::data {

struct ProfileDatabase {
  std::string name;
  std::filesystem::path file;
};

// Takes the file's text piece after piece, in order.
using TextSink = std::function<void(std::string_view)>;

// perfil,actividad,nivel,estrellas,record,intentos,aciertos,medallas,repaso — one
// row per level of each profile, in profile order then activity and level;
// `medallas` is the profile's count of badges earned and `repaso` of the questions
// waiting on its review list, each on the profile's first row only (empty on the
// others), so that the columns add up. Throws engine::sqlite::Error.
void writeProgressCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink, char separator = ',');
std::string progressCsv(const std::vector<ProfileDatabase>& profiles, char separator = ',');

// momento,perfil,actividad,nivel,pregunta,figura,resultado — every answer of
// every profile, oldest first across the profiles, `momento` in the machine's
// time zone with its offset (2026-03-01T10:30:00+01:00). Throws engine::sqlite::Error.
void writeAnswersCsv(const std::vector<ProfileDatabase>& profiles, const TextSink& sink, char separator = ',');
std::string answersCsv(const std::vector<ProfileDatabase>& profiles, char separator = ',');

}  // namespace mesarion::data

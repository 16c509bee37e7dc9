// Arbitrary bytes as a teacher's questions file. Besides a bad read or undefined
// behaviour, a finding is a result the teacher or a child would trip over: a
// fault whose line is not a line of the file, faults out of line order, a file
// taken with a question out of range or an unknown picture, or taken questions
// that do not read back the same once written out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/Csv.h"
#include "data/QuestionBank.h"

namespace {

namespace csv = mesarion::data::csv;
using mesarion::data::parseQuestions;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

int lineCount(std::string_view text) {
  int lines = 1;
  for (const char c : text) lines += (c == '\n' || c == '\r') ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = parseQuestions(text);
  int previous = 0;
  for (const auto& p : parsed.problems) {
    check(p.line >= 1 && p.line <= lineCount(text));
    check(p.line >= previous);
    check(!p.message.empty());
    previous = p.line;
  }
  if (!parsed.problems.empty()) return 0;
  check(!parsed.questions.empty());
  // Written out as export writes it, all seven columns, and read back.
  std::string again(mesarion::data::kQuestionsHeaderWithPictures);
  again += "\n";
  for (const auto& q : parsed.questions) {
    check(q.respuesta >= 1 && q.respuesta <= 9);
    check(q.actividad >= 1 && q.nivel >= 1 && !q.pregunta.empty());
    check(csv::isValidUtf8(q.pregunta));
    check(mesarion::data::isValidDibujo(q.dibujo));
    check(q.pista.find_first_of("\r\n") == std::string::npos);
    again += csv::line({std::to_string(q.actividad), std::to_string(q.nivel), csv::textField(q.pregunta),
                        std::to_string(q.respuesta), csv::textField(q.nombreActividad), csv::plainField(q.dibujo),
                        csv::textField(q.pista)});
  }
  const auto back = parseQuestions(again);
  check(back.problems.empty() && back.questions.size() == parsed.questions.size());
  for (std::size_t i = 0; i < back.questions.size(); ++i) {
    check(back.questions[i].pregunta == parsed.questions[i].pregunta);
    check(back.questions[i].respuesta == parsed.questions[i].respuesta);
    check(back.questions[i].dibujo == parsed.questions[i].dibujo);
    check(back.questions[i].pista == parsed.questions[i].pista);
    check(back.questions[i].nombreActividad == parsed.questions[i].nombreActividad);
  }
  return 0;
}

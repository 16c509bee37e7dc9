// The table of options against everything made from it: every setting read from the
// command line and from a configuration file means the same, numbers are decimal
// wherever they are given, --help shows the real defaults, and the man page and the
// README say what the table says. A setting added to the table is covered by all of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ConfigFile.h"
#include "app/Messages.h"
#include "app/OptionTable.h"
#include "app/TeacherCommands.h"
#include "CameraCommandLine.h"
#include "TuioCommandLine.h"
#include "support/DataFiles.h"
#include "support/TempDir.h"

namespace mesarion::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::StartsWith;

// Every setting's value, so that a reader that also touched another setting shows.
std::string everything(const Options& o) {
  std::string text;
  for (const Setting& s : settings()) text += s.name + "=" + s.show(o) + "\n";
  return text;
}

// Words a person might give any setting: good ones for some, each read its own way
// by a careless parser (octal, hexadecimal, a sign, a float in hexadecimal, an IPv4
// address with a leading zero, out of range).
const std::vector<std::string> kSamples{
    "0",     "1",         "2",         "60",         "03333",      "3333",        "0x10",       "+42446",
    "42446", "-1",        "0x1p1",     "1e3",        "0.5",        "0.25",        "4",          "4.5",
    "nan",   "inf",       "99999",     "999",        "90",         "0090",        "180",        "45",
    "true",  "false",     "yes",       "off",        "TRUE",       "maybe",       "es",         "es-419",
    "en",    "127.0.0.1", "0.0.0.0",   "0127.0.0.1", "localhost",  "/dev/video2", "video0",     "/tmp",
    "debug", "loud",      "1,0.5,0.5", "01,0.5,1",   "10,0.5,0.5", "1,2,0",       "+1,0.5,0.5", "a.png",
    "a.jpg", "Ana",       "../otro",   "~/clase",    "2147483648", "-0",          "auto"};

// What reading `text` into the default options gave: the options, or the reason.
struct Outcome {
  bool taken = false;
  std::string state;   // everything() when taken
  std::string reason;  // the table's own words when refused
};

Outcome byTable(const Setting& s, const std::string& text) {
  Options o;
  if (!s.needs.empty()) findSetting(s.needs)->read(s.needs == "screenshot" ? "a.png" : "hola", o);
  if (auto problem = s.read(text, o)) return {false, "", *problem};
  return {true, everything(o), ""};
}

std::vector<std::string> prerequisite(const Setting& s) {
  if (s.needs.empty()) return {};
  return {"--" + s.needs + "=" + (s.needs == "screenshot" ? "a.png" : "hola")};
}

Outcome byCommandLine(const Setting& s, const std::string& text) {
  std::vector<std::string> args = prerequisite(s);
  args.push_back("--" + s.name + "=" + text);
  auto parsed = parseCommandLine(args);
  if (auto* options = std::get_if<Options>(&parsed)) return {true, everything(*options), ""};
  const ExitNow& exit = std::get<ExitNow>(parsed);
  EXPECT_EQ(exit.status, kBadOption) << exit.message;
  const std::string head = "mesarion: --" + s.name + ": ";
  const std::string firstLine = exit.message.substr(0, exit.message.find('\n'));
  EXPECT_THAT(firstLine, StartsWith(head));
  return {false, "", firstLine.substr(std::min(head.size(), firstLine.size()))};
}

Outcome byFile(const Setting& s, const std::string& text, const testing::TempDir& dir) {
  const fs::path file = dir / "mesarion.conf";
  std::ofstream(file, std::ios::trunc) << s.name << " = " << text << "\n";
  Options o;
  if (!s.needs.empty()) findSetting(s.needs)->read(s.needs == "screenshot" ? "a.png" : "hola", o);
  const auto problems = applyConfigurationFile(file, o);
  if (problems.empty()) return {true, everything(o), ""};
  EXPECT_THAT(problems, SizeIs(1));
  const std::string head = file.string() + ":1: key '" + s.name + "': ";
  EXPECT_THAT(problems[0], StartsWith(head));
  return {false, "", problems[0].substr(std::min(head.size(), problems[0].size()))};
}

void expectSame(const Outcome& got, const Outcome& wanted, const std::string& where) {
  EXPECT_EQ(got.taken, wanted.taken) << where << (got.taken ? " took it" : " refused it: " + got.reason);
  EXPECT_EQ(got.state, wanted.state) << where;
  EXPECT_EQ(got.reason, wanted.reason) << where;
}

TEST(OptionTable, EverySettingMeansTheSameOnTheCommandLineAndInAFile) {
  testing::TempDir dir;
  for (const Setting& s : settings()) {
    std::vector<std::string> samples = kSamples;
    samples.push_back(defaultText(s));
    for (const std::string& text : samples) {
      if (text.empty()) continue;
      const Outcome wanted = byTable(s, text);
      expectSame(byCommandLine(s, text), wanted, "--" + s.name + "=" + text);
      if (s.inFile) expectSame(byFile(s, text, dir), wanted, s.name + " = " + text);
    }
  }
}

TEST(OptionTable, EveryKeyOfTheFileIsAnOptionOfTheSameName) {
  for (const std::string& key : configurationKeys()) {
    const Setting* s = findSetting(key);
    ASSERT_NE(s, nullptr) << key;
    EXPECT_TRUE(s->inFile) << key;
    EXPECT_FALSE(s->hidden) << key;
  }
}

// A number is decimal wherever it is given; a leading zero is a decimal digit.
TEST(OptionTable, NumbersAreAlwaysDecimal) {
  testing::TempDir dir;
  for (const Setting& s : settings()) {
    std::vector<std::string> foreign;
    if (s.kind == Kind::Whole || s.kind == Kind::Number) foreign = {"0x10", "+42446", "0x1p1", "0b1", " 1", "1 "};
    if (s.kind == Kind::Address) foreign = {"0127.0.0.1", "0x7f.0.0.1", "2130706433", "127.1"};
    for (const std::string& text : foreign) {
      EXPECT_FALSE(byTable(s, text).taken) << s.name << " took '" << text << "'";
      EXPECT_FALSE(byCommandLine(s, text).taken) << "--" << s.name << " took '" << text << "'";
      if (s.inFile && text.front() != ' ' && text.back() != ' ') {
        EXPECT_FALSE(byFile(s, text, dir).taken) << s.name << " = " << text;
      }
    }
  }
  for (const char* port : {"03333", "3333"}) {
    auto parsed = parseCommandLine({"--tuio-port", port});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << port;
    EXPECT_EQ(std::get<Options>(parsed).tuioPort, 3333) << port;
  }
  EXPECT_EQ(std::get<Options>(parseCommandLine({"--rotate", "090"})).orientation.rotate, 90);
}

// Out of range is a bad option, not a start-up failure later and not silence.
TEST(OptionTable, AValueOutOfRangeIsABadOption) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--level", "99999"},
                                                                                    {"--level", "0"},
                                                                                    {"--tuio-port", "65536"},
                                                                                    {"--fps", "1001"},
                                                                                    {"--dwell-speed", "4.01"},
                                                                                    {"--scene", "-1"},
                                                                                    {"--seconds", "-0"},
                                                                                    {"--rotate", "360"},
                                                                                    {"--speech-worker", "-1"},
                                                                                    {"--virtual-figure", "1,1.5,0"}}) {
    auto parsed = parseCommandLine(args);
    ASSERT_TRUE(std::holds_alternative<ExitNow>(parsed)) << args[0] << " " << args[1];
    EXPECT_EQ(std::get<ExitNow>(parsed).status, kBadOption) << args[0];
  }
}

TEST(OptionTable, HelpShowsEveryDefaultAsItIs) {
  const std::string help = std::get<ExitNow>(parseCommandLine({"--help"})).message;
  // CLI11's own way of writing a switch's value, which read as the default.
  EXPECT_THAT(help, Not(HasSubstr("{")));
  for (const Setting& s : settings()) {
    std::size_t at = help.find("\n  --" + s.name + (s.form == Form::Switch ? ", --no-" : " "));
    if (at != std::string::npos) at += 3;
    if (s.hidden) {
      EXPECT_EQ(at, std::string::npos) << s.name;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << s.name;
    // The option's own lines run to the next option.
    const std::string entry = help.substr(at, help.find("\n  -", at) - at);
    std::string flat;
    std::istringstream words(entry);
    for (std::string word; words >> word;) flat += (flat.empty() ? "" : " ") + word;
    const std::string shown = defaultText(s);
    if (!shown.empty()) {
      EXPECT_THAT(flat, HasSubstr("default " + shown)) << s.name;
    }
    if (s.shownDefault.empty()) {
      EXPECT_EQ(s.show(std::get<Options>(parseCommandLine({}))), shown) << s.name;
    }
  }
  EXPECT_THAT(help, HasSubstr("--virtual-table, --no-virtual-table"));
  EXPECT_EQ(findSetting("virtual-table")->show(Options{}), "true");
}

// The part of `text` between the line holding `begin` and the one holding `end`.
struct Marked {
  std::size_t from = std::string::npos;
  std::size_t to = std::string::npos;
};

Marked marked(const std::string& text, const std::string& begin, const std::string& end) {
  Marked m;
  const std::size_t b = text.find(begin);
  if (b == std::string::npos) return m;
  m.from = text.find('\n', b) + 1;
  const std::size_t e = text.find(end, m.from);
  if (e == std::string::npos) return {};
  m.to = text.rfind('\n', e) + 1;
  return m;
}

// A part of a file written from the code, between two marks.
struct Doc {
  fs::path file;
  std::string begin;
  std::string end;
  std::string wanted;
};

// The part says what the code says; MESARION_WRITE_OPTION_DOCS=1 writes it so, for
// after a change to the options.
void expectWritten(const Doc& doc) {
  const bool rewrite = std::getenv("MESARION_WRITE_OPTION_DOCS") != nullptr;
  std::string text = mesarion::testing::readBytes(doc.file);
  const Marked m = marked(text, doc.begin, doc.end);
  ASSERT_NE(m.to, std::string::npos) << doc.file << " has no " << doc.begin << " ... " << doc.end;
  const std::string written = text.substr(m.from, m.to - m.from);
  if (rewrite && written != doc.wanted) {
    text.replace(m.from, m.to - m.from, doc.wanted);
    std::ofstream(doc.file, std::ios::binary | std::ios::trunc) << text;
    return;
  }
  EXPECT_EQ(written, doc.wanted) << doc.file << " (MESARION_WRITE_OPTION_DOCS=1 rewrites it)";
}

// The man page and the README say what the table says.
TEST(OptionTable, ManPageAndReadmeSayWhatTheTableSays) {
  const fs::path source(MESARION_SOURCE_DIR);
  for (const Doc& doc :
       {Doc{source / "data/man/mesarion.6.in", ".\\\" options-begin", ".\\\" options-end", manPageOptions()},
        Doc{source / "README.md", "<!-- keys-begin", "<!-- keys-end", readmeKeyTable()}}) {
    expectWritten(doc);
  }
  // Every option is in the man page, hidden ones not.
  const std::string man = manPageOptions();
  for (const Setting& s : settings()) {
    std::string escaped;
    for (char c : "--" + s.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_EQ(man.find(escaped + "\n") != std::string::npos || man.find(escaped + " ") != std::string::npos, !s.hidden)
        << s.name;
  }
}

// Every installed program's page lists its commands and options as its command
// line, which --help is written from, has them.
TEST(OptionTable, EveryProgramsManPageSaysWhatItsCommandLineSays) {
  const fs::path man = fs::path(MESARION_SOURCE_DIR) / "data/man";
  for (const Doc& doc :
       {Doc{man / "mesarion.6.in", ".\\\" teacher-begin", ".\\\" teacher-end", teacherManPage()},
        Doc{man / "mesarion-camera.1.in", ".\\\" commands-begin", ".\\\" commands-end", tools::cameraManPage()},
        Doc{man / "mesarion-tuio.1.in", ".\\\" commands-begin", ".\\\" commands-end", tools::tuioManPage()}}) {
    expectWritten(doc);
  }
  // Each command and option of the teacher's is there, as the teacher types it.
  const std::string teacher = teacherManPage();
  for (const char* said : {"mesarion preguntas exportar ARCHIVO", "mesarion preguntas importar ARCHIVO",
                           "mesarion progreso", "\\-\\-separador", "\\-\\-respuestas", "\\-\\-data\\-dir"}) {
    EXPECT_THAT(teacher, HasSubstr(said));
  }
  EXPECT_THAT(tools::cameraManPage(), HasSubstr(".SS \"mesarion\\-camera print\"\n"));
  EXPECT_THAT(tools::tuioManPage(), HasSubstr(".I SCRIPT\n"));
}

// Options kept for the scripts and the install files that use them.
TEST(OptionTable, TheSpellingsInUseStillWork) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--kiosk"},
                                             {"--headless", "--seconds", "2", "--mute"},
                                             {"--screenshot", "out.png", "--screenshot-at", "0.5"},
                                             {"--scene", "3", "--data-dir", "/tmp/x"},
                                             {"--camera"},
                                             {"--camera", "/dev/video2"},
                                             {"--rotate", "90", "--mirror-y"},
                                             {"--virtual-figure", "3,0.25,0.75", "--virtual-figure", "4,0.5,0.5"},
                                             {"--no-virtual-table"},
                                             {"--tuio-listen", "0.0.0.0", "--tuio-port", "3334"},
                                             {"--log-level=debug"},
                                             {"--fps", "30"},
                                             {"--level", "4"},
                                             {"--say", "hola", "--wav", "a.wav"},
                                             {"--voice", "es-419"},
                                             {"--dwell-speed", "0.5"},
                                             {"--fullscreen=false"},
                                             {"--mute", "--no-mute"}}) {
    const auto parsed = parseCommandLine(args);
    const auto* exit = std::get_if<ExitNow>(&parsed);
    EXPECT_EQ(exit, nullptr) << args[0] << ": " << (exit ? exit->message : "");
  }
  const Options figures =
      std::get<Options>(parseCommandLine({"--virtual-figure", "3,0.25,0.75", "--virtual-figure", "4,0.5,0.5"}));
  EXPECT_EQ(findSetting("virtual-figure")->show(figures), "3,0.25,0.75 4,0.5,0.5");
  EXPECT_FALSE(std::get<Options>(parseCommandLine({"--mute", "--no-mute"})).mute);
}

TEST(ConfigurationText, AnInlineCommentIsNoPartOfTheValue) {
  testing::TempDir dir;
  dir.write("a.conf",
            "rotate = 90  # the camera is turned\nvoice = es-419\t; Latin America\n  kiosk = true\n"
            "data-dir = /srv/clase#1\n");
  Options o;
  EXPECT_THAT(applyConfigurationFile(dir / "a.conf", o), IsEmpty());
  EXPECT_EQ(o.orientation.rotate, 90);
  EXPECT_EQ(o.voice, "es-419");
  EXPECT_TRUE(o.kiosk);
  // Only a '#' after a space begins a comment.
  EXPECT_EQ(o.dataDir, "/srv/clase#1");
}

TEST(ConfigurationText, AKeyGivenTwiceIsSaidAndTheLaterCounts) {
  testing::TempDir dir;
  dir.write("a.conf", "tuio-port = 4000\nmute = true\ntuio-port = 4001\n");
  Options o;
  const auto problems = applyConfigurationFile(dir / "a.conf", o);
  ASSERT_THAT(problems, SizeIs(1));
  EXPECT_EQ(problems[0],
            (dir / "a.conf").string() + ":3: key 'tuio-port' given again (first on line 1); this one counts");
  EXPECT_EQ(o.tuioPort, 4001);
}

// A file of anything but settings gives a few lines, then one that says how many
// more there were; no byte of it reaches the terminal raw.
TEST(ConfigurationText, AFileOfGarbageGivesAFewPrintableLines) {
  testing::TempDir dir;
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 1103515245U + 12345U;
    garbage += static_cast<char>(state >> 16);
  }
  // Lines that inih takes for keys, with escape sequences and broken UTF-8 in them.
  for (int i = 0; i < 500; ++i)
    garbage += "\n\x1b[2J\x1b]0;pwned\x07\xff\xc3 = \x9b\xc2\x9b" + std::to_string(i) + "\n";
  dir.write("garbage.conf", garbage);
  Options o;
  const auto problems = applyConfigurationFile(dir / "garbage.conf", o);
  ASSERT_THAT(problems, SizeIs(11));
  EXPECT_THAT(problems.back(), HasSubstr("more problems in this file, not shown"));
  for (const std::string& line : problems) {
    EXPECT_EQ(printable(line), line) << line;
    for (unsigned char c : line) EXPECT_GE(c, 0x20) << line;
  }
  EXPECT_EQ(everything(o), everything(Options{}));
}

struct PrintableCase {
  std::string bytes;
  std::string shown;
};

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  EXPECT_EQ(printable(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Printable,
    ::testing::Values(PrintableCase{"José María", "José María"}, PrintableCase{"\x1b[31mrojo", "\\x1B[31mrojo"},
                      PrintableCase{"a\tb\nc\r", "a\\x09b\\x0Ac\\x0D"}, PrintableCase{"\x7f", "\\x7F"},
                      PrintableCase{"\xff\xfe", "\\xFF\\xFE"}, PrintableCase{"\xc3", "\\xC3"},
                      // C1 controls (CSI) and overlong forms are no text to print.
                      PrintableCase{"\xc2\x9b", "\\xC2\\x9B"}, PrintableCase{"\xc0\xaf", "\\xC0\\xAF"},
                      PrintableCase{"\xe0\x80\xaf", "\\xE0\\x80\\xAF"},
                      PrintableCase{"\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      PrintableCase{"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
                      PrintableCase{std::string("a\0b", 3), "a\\x00b"}));

TEST(ConfigurationText, ALongValueIsQuotedShort) {
  testing::TempDir dir;
  dir.write("a.conf", "rotate = " + std::string(150, '9') + "\n");
  Options o;
  const auto problems = applyConfigurationFile(dir / "a.conf", o);
  ASSERT_THAT(problems, SizeIs(1));
  EXPECT_THAT(problems[0], HasSubstr("not '" + std::string(60, '9') + "...'"));
  EXPECT_EQ(inQuotes("es-419"), "'es-419'");
}

TEST(CommandLineText, AnOptionsBytesAreNeverEchoedRaw) {
  const auto parsed = parseCommandLine({"--\x1b[2Jvolar"});
  ASSERT_TRUE(std::holds_alternative<ExitNow>(parsed));
  EXPECT_THAT(std::get<ExitNow>(parsed).message, Not(HasSubstr("\x1b")));
  EXPECT_THAT(std::get<ExitNow>(parsed).message, HasSubstr("\\x1B[2Jvolar"));
}

// The teacher's commands are in Spanish whatever the locale, CLI11's own words too.
TEST(TeacherHelp, IsSpanishThroughout) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"preguntas", "--help"},
                                                                                    {"preguntas", "exportar", "--help"},
                                                                                    {"preguntas", "importar", "--help"},
                                                                                    {"progreso", "--help"}}) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runTeacherCommand(args, "mesarion", out, err), 0);
    for (const char* english : {"Print this help", "Usage", "OPTIONS", "Options", "REQUIRED", "Positionals",
                                "Subcommands", "SUBCOMMAND", "TEXT", "FILE", ":DIR"}) {
      EXPECT_THAT(out.str(), Not(HasSubstr(english))) << args[0] << " " << args[1];
    }
    EXPECT_THAT(out.str(), HasSubstr("Muestra esta ayuda y termina"));
  }
}

// In a Spanish locale every help text, value name and range of --help is translated.
// Last: the messages stay Spanish for the rest of the process.
TEST(ZSpanishHelp, EveryTextOfTheTableIsTranslated) {
  setenv("LANGUAGE", "es", 1);
  initMessages(MESARION_BUILD_LOCALE);
  ASSERT_STREQ(tr("Options"), "Opciones");
  for (const Setting& s : settings()) {
    if (s.hidden) continue;
    EXPECT_STRNE(tr(s.help), s.help) << s.name;
    const std::string values = valuesAndDefault(s, tr);
    for (const char* word : {"from ", " to ", "at least", "more than", " or ", "default", "picture", "address"}) {
      EXPECT_THAT(values, Not(HasSubstr(word))) << s.name;
    }
  }
  const std::string help = std::get<ExitNow>(parseCommandLine({"--help"})).message;
  for (const char* english : {"Usage", "Options:", "Print", "For the teacher", "FILE"}) {
    EXPECT_THAT(help, Not(HasSubstr(english)));
  }
  const auto refused = std::get<ExitNow>(parseCommandLine({"--tuio-port", "0x10"})).message;
  EXPECT_THAT(refused, HasSubstr("se esperaba un número entero de 1 a 65535, no '0x10'"));
  // CLI11's own complaints are said again in Spanish.
  for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"uno", "dos"}, "no se esperaba: uno dos"},
           {{"--wav", "a.wav"}, "--wav: solo va con --say"},
           {{"--fps", "30", "--fps", "60"}, "--fps: dado más de una vez"},
           {{"--headless", "--fps"}, "--fps: necesita un valor"}}) {
    EXPECT_THAT(std::get<ExitNow>(parseCommandLine(args)).message, HasSubstr(says)) << args.front();
  }
}

// `escuela = auto` looks for the server on the school's network; only that word does.
TEST(OptionTable, TheSchoolIsAnAddressOrAuto) {
  const Setting* school = findSetting("escuela");
  ASSERT_NE(school, nullptr);
  for (const auto& [text, taken] : std::vector<std::pair<std::string, bool>>{{"auto", true},
                                                                             {"http://10.0.0.2:8080", true},
                                                                             {"https://escuela.local:443", true},
                                                                             {"Auto", false},
                                                                             {"auto ", false},
                                                                             {"automatico", false},
                                                                             {"10.0.0.2:8080", false}}) {
    Options o;
    const auto problem = school->read(text, o);
    EXPECT_EQ(!problem, taken) << text;
    if (taken) {
      EXPECT_EQ(o.school, text);
    } else if (problem) {
      EXPECT_THAT(*problem, HasSubstr("auto")) << text;
    }
  }
  testing::TempDir dir;
  const Outcome fromFile = byFile(*school, "auto", dir);
  EXPECT_TRUE(fromFile.taken) << fromFile.reason;
  expectSame(byCommandLine(*school, "auto"), fromFile, "--escuela=auto");
}

}  // namespace
}  // namespace mesarion::app

#include "speech/SpeechText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <vector>

namespace mesarion::speech {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes UTF-8, one replacement character per malformed sequence (overlong forms,
// surrogates, values past U+10FFFF and truncated characters included).
std::vector<char32_t> decodeUtf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, value = lead & 0x1FU, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, value = lead & 0x0FU, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, value = lead & 0x07U, minimum = 0x10000;
    }
    // The length is compared with the text's end first, so the loop below does not read past it. A
    // lead byte outside the three ranges leaves length at 0 and is invalid.
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0U) == 0x80U;
      value = (value << 6U) | (next & 0x3FU);
    }
    valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    if (valid) {
      out.push_back(value);
      i += static_cast<std::size_t>(length);
    } else {
      out.push_back(kReplacement);
      ++i;
      // Skip the continuation bytes of the broken character so it yields one replacement.
      while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0U) == 0x80U) ++i;
    }
  }
  return out;
}

// The reverse of the decoder, and it expects a valid code point: 0xE9 is split into 3 and 0x29 and
// becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (c >> 18U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  }
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\f' || c == U'\v' || c == 0xA0 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x3000;
}

// Letters of any script count as word characters; Latin-1 signs and general
// punctuation do not.
bool isWordChar(char32_t c) {
  if (c < 0x80) return isDigit(c) || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  return c != kReplacement && !isSpace(c);
}

// Covers ASCII and the Latin-1 capitals, which lie 32 below their small letters: "É" 0xC9 becomes
// "é" 0xE9. 0xD7 is the multiplication sign and has no small form.
char32_t toLower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

enum class Vowel { None, Strong, Weak };

// Spanish vowels: a, e, o and the accented ones are strong; unaccented i, u, ü are weak
// and join a neighbour into one syllable.
Vowel vowelOf(char32_t lower) {
  switch (lower) {
    case U'a':
    case U'e':
    case U'o':
    case 0xE1:
    case 0xE9:
    case 0xF3:
    case 0xED:
    case 0xFA:  // á é ó í ú
    case 0xE0:
    case 0xE8:
    case 0xF2:
    case 0xEC:
    case 0xF9:  // à è ò ì ù
    case 0xE2:
    case 0xEA:
    case 0xF4:  // â ê ô
      return Vowel::Strong;
    case U'i':
    case U'u':
    case 0xFC:
    case 0xEF:  // i u ü ï
      return Vowel::Weak;
    default: return Vowel::None;
  }
}

// Syllables of one run of word characters: a new one at each vowel group and at each
// strong vowel that follows another (hiatus, "a-é-re-o"); "y" is a vowel alone or
// after a vowel at the end ("hoy", "muy"); every digit reads as about two.
int syllablesOf(const std::vector<char32_t>& word) {
  int count = 0;
  Vowel previous = Vowel::None;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char32_t c = toLower(word[i]);
    if (isDigit(c)) {
      count += 2;
      previous = Vowel::None;
      continue;
    }
    Vowel v = vowelOf(c);
    if (c == U'y' && (word.size() == 1 || (i + 1 == word.size() && previous != Vowel::None))) {
      v = Vowel::Weak;
    }
    if (v == Vowel::None) {
      previous = Vowel::None;
      continue;
    }
    if (previous == Vowel::None || (previous == Vowel::Strong && v == Vowel::Strong)) ++count;
    // A group that has had a strong vowel stays strong through a weak one. In "noia" the "o"
    // counts, the "i" joins it and the "a" counts again, giving 2.
    previous = v == Vowel::Strong || previous == Vowel::Strong ? Vowel::Strong : Vowel::Weak;
  }
  // A word without vowels ("TV", "km") is still said.
  return count > 0 ? count : 1;
}

enum class Break { None, Clause, Sentence };

Break breakOf(char32_t c) {
  switch (c) {
    case U',':
    case U';':
    case U':': return Break::Clause;
    case U'.':
    case U'?':
    case U'!':
    case 0x2026:  // …
      return Break::Sentence;
    default: return Break::None;
  }
}

}  // namespace

double SpeechCounts::spokenWords() const {
  if (words == 0) return 0.0;
  return syllables / kSyllablesPerSpokenWord + clauseBreaks * kClauseBreakWords + sentenceBreaks * kSentenceBreakWords +
         kUtteranceWords;
}

// A pause is counted when a word follows it, not when its sign is read. "Hola, ¿qué tal?" gives 3
// words, 4 syllables and 1 clause break; the final "?" has no word after it and adds nothing.
SpeechCounts countSpeech(std::string_view text) {
  const std::vector<char32_t> chars = decodeUtf8(text);
  const bool markup = looksLikeMarkup(text);
  SpeechCounts counts;
  std::vector<char32_t> word;
  Break pending = Break::None;

  // Counts the pause before this word, so signs ahead of the first word are forgotten. It must run
  // before a new sign is noted, because it clears the pending one.
  auto finishWord = [&] {
    if (word.empty()) return;
    if (counts.words > 0 && pending == Break::Clause) ++counts.clauseBreaks;
    if (counts.words > 0 && pending == Break::Sentence) ++counts.sentenceBreaks;
    pending = Break::None;
    ++counts.words;
    counts.syllables += syllablesOf(word);
    word.clear();
  };

  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (markup && c == U'<') {
      // Tags are not spoken; an unclosed "<" is kept as text.
      std::size_t end = i + 1;
      while (end < chars.size() && chars[end] != U'>') ++end;
      if (end < chars.size()) {
        finishWord();
        // Set to the ">" itself; the loop's own step moves past it.
        i = end;
        continue;
      }
    }
    // An entity ends the word and is not spoken. Its ";" is skipped with it, so it does not count
    // as a clause break. Without a ";" close by, the "&" is handled like other signs.
    if (markup && c == U'&') {
      std::size_t end = i + 1;
      while (end < chars.size() && end - i <= 10 && chars[end] != U';' && !isSpace(chars[end])) ++end;
      if (end < chars.size() && chars[end] == U';') {
        finishWord();
        i = end;
        continue;
      }
    }
    if (isWordChar(c)) {
      word.push_back(c);
      continue;
    }
    // "3.5" and "1,5" are numbers, not breaks.
    const bool betweenDigits = (c == U'.' || c == U',') && !word.empty() && isDigit(word.back()) &&
                               i + 1 < chars.size() && isDigit(chars[i + 1]);
    if (betweenDigits) {
      word.push_back(c);
      continue;
    }
    finishWord();
    const Break b = breakOf(c);
    // The strongest sign between two words wins and counts once: "..." is one sentence break, and
    // a comma after it does not weaken it.
    if (b == Break::Sentence || (b == Break::Clause && pending == Break::None)) pending = b;
  }
  finishWord();
  return counts;
}

float approximateSpeechSeconds(std::string_view text, float rate, float wordsPerMinute, float timeFactor) {
  if (!std::isfinite(rate) || rate <= 0.0F) rate = kDefaultRate;
  if (!std::isfinite(wordsPerMinute) || wordsPerMinute <= 0.0F) wordsPerMinute = kDefaultWordsPerMinute;
  if (!std::isfinite(timeFactor) || timeFactor < 0.0F) timeFactor = 1.0F;
  const double words = countSpeech(text).spokenWords();
  return static_cast<float>(words / (static_cast<double>(wordsPerMinute) * rate) * 60.0 * timeFactor);
}

// True for empty text too. A malformed byte decodes to the replacement character, which is no
// space, so such text is not blank.
bool isBlank(std::string_view text) {
  for (const char32_t c : decodeUtf8(text)) {
    if (!isSpace(c)) return false;
  }
  return true;
}

bool looksLikeMarkup(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '<') continue;
    const char next = text[i + 1];
    const bool opensTag =
        (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '/' || next == '!' || next == '?';
    if (opensTag && text.find('>', i + 2) != std::string_view::npos) return true;
  }
  return false;
}

// Copies the text and those tags whose name is in the list. Other tags are left out while the text
// between them stays: an "audio" element around "hola" becomes just "hola". The result can be
// longer than the input, since a "<" kept as text is escaped.
std::string safeSsml(std::string_view markup) {
  static constexpr std::string_view kKept[] = {"speak", "voice", "prosody", "break", "emphasis", "say-as",
                                               "sub",   "p",     "s",       "mark",  "lang"};
  std::string out;
  out.reserve(markup.size());
  std::size_t i = 0;
  while (i < markup.size()) {
    const char c = markup[i];
    if (c != '<') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (markup.compare(i, 4, "<!--") == 0) {
      const auto end = markup.find("-->", i + 4);
      // A comment without an end swallows the rest of the text.
      i = end == std::string_view::npos ? markup.size() : end + 3;
      continue;
    }
    const auto end = markup.find('>', i + 1);
    if (end == std::string_view::npos) {
      out += "&lt;";
      ++i;
      continue;
    }
    const std::string_view tag = markup.substr(i, end - i + 1);
    std::size_t n = 1;
    const bool closing = n < tag.size() && tag[n] == '/';
    if (closing) ++n;
    std::string name;
    while (n < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[n])) != 0 || tag[n] == '-')) {
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(tag[n]))));
      ++n;
    }
    // Lower-cased for the attribute search below, so that it matches in any letter case; the tag
    // itself is copied as written.
    std::string lowered(tag);
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const bool kept = std::find(std::begin(kKept), std::end(kKept), name) != std::end(kKept);
    if (kept && lowered.find("xml:base") == std::string::npos) {
      out += tag;
    } else if (name == "speak") {
      // The root element is written again without its attributes rather than dropped, so the text
      // keeps its enclosing element.
      out += closing ? "</speak>" : "<speak>";
    } else if (name.empty() && !closing && tag.size() > 1 && tag[1] != '?' && tag[1] != '!') {
      // "a <b" with a ">" further on is text, not a tag.
      out += "&lt;";
      // Steps over the "<" alone, so what follows is read again as text: "3 < 4 > 2" becomes "3
      // &lt; 4 > 2".
      ++i;
      continue;
    }
    i = end + 1;
  }
  return out;
}

// Malformed sequences come out as U+FFFD, which takes three bytes, so the result may be longer
// than the input.
std::string sanitizeUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : decodeUtf8(text)) appendUtf8(out, c);
  return out;
}

// Pieces are at most the limit long, in bytes, and a limit under 16 is raised to 16. With 16,
// "Hola amigo mío. Adiós." is cut after byte 16, the first full stop, because a space follows it;
// the second piece is "Adiós.".
std::vector<std::string> splitForSynthesis(std::string_view text, std::size_t maxBytes) {
  std::vector<std::string> pieces;
  const std::size_t limit = std::max<std::size_t>(maxBytes, 16);
  while (text.size() > limit) {
    std::size_t cut = std::string_view::npos;
    // The last sentence end in the second half of the window, else the last space.
    for (std::size_t i = limit; i > limit / 2; --i) {
      const char c = text[i - 1];
      // Reading text[i] is within bounds even at i == limit, because the loop runs only while the
      // text is longer than the limit.
      if ((c == '.' || c == '?' || c == '!' || c == ';') && text[i] == ' ') {
        cut = i;
        break;
      }
    }
    if (cut == std::string_view::npos) {
      const std::size_t space = text.rfind(' ', limit);
      // A space at position 0 is not used, since cutting there would give an empty piece.
      cut = space != std::string_view::npos && space > 0 ? space : limit;
      // A piece with no space at all is cut before a UTF-8 continuation byte, never inside.
      while (cut > 1 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
    }
    pieces.emplace_back(text.substr(0, cut));
    // The cut is at least 1, so the text shrinks on every pass and the loop ends.
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (!text.empty()) pieces.emplace_back(text);
  return pieces;
}

}  // namespace mesarion::speech

// What the speech layer needs to know about a text before speaking it: how long it
// takes to say, whether it is markup, and a copy that is safe to hand to the
// synthesiser. Plain functions of their arguments; any thread may call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mesarion::speech {

// The pace the estimate uses when its arguments make no sense (zero, negative, NaN).
inline constexpr float kDefaultRate = 1.0F;
inline constexpr float kDefaultWordsPerMinute = 175.0F;

// Spanish averages about two syllables a word; a "spoken word" of the estimate is
// that many syllables, so long words weigh more than short ones.
inline constexpr double kSyllablesPerSpokenWord = 2.0;
// The synthesiser pauses at a comma-like break, longer at a sentence end inside the
// text, and takes a moment to start and stop; in spoken words.
inline constexpr double kClauseBreakWords = 0.5;
inline constexpr double kSentenceBreakWords = 1.0;
inline constexpr double kUtteranceWords = 0.5;

// What the estimate counts in a text. Markup tags are skipped.
struct SpeechCounts {
  int words = 0;           // runs of letters or digits
  int syllables = 0;       // vowel groups, two per digit
  int clauseBreaks = 0;    // , ; : inside the text
  int sentenceBreaks = 0;  // . ? ! inside the text (not at its end)

  double spokenWords() const;
};

SpeechCounts countSpeech(std::string_view text);

// Seconds it takes to say `text`:
//   spokenWords ÷ (wordsPerMinute × rate) × 60 × timeFactor
// where spokenWords = syllables ÷ 2 + ½ per clause break + 1 per sentence break + ½,
// and 0 for a text with nothing to say. Measured against espeak-ng's Spanish voices
// (tools/speech_timing) it stays within about 15% on the game's sentences.
float approximateSpeechSeconds(std::string_view text, float rate, float wordsPerMinute, float timeFactor);

// True when the text has nothing but white space.
bool isBlank(std::string_view text);

// True when the text holds at least one tag such as <speak> or </s>, so a request that
// forces markup may pass it as SSML; plain text stays plain (a lone "<" is no tag).
bool looksLikeMarkup(std::string_view text);

// Markup reduced to the SSML that shapes speech (speak, voice, prosody, break,
// emphasis, say-as, sub, p, s, mark, lang): every other tag, comment and processing
// instruction goes, with its content kept as text, and so does any xml:base, since
// espeak-ng would fetch sound files relative to it. A "<" that opens no tag becomes
// "&lt;".
std::string safeSsml(std::string_view markup);

// The text with every malformed UTF-8 sequence replaced by U+FFFD, so the
// synthesiser never reads a truncated character past the end of its buffer.
std::string sanitizeUtf8(std::string_view text);

// Plain text cut into pieces of at most `maxBytes`, after a sentence's end where one
// falls near the limit, else at a space, so no word and no UTF-8 character is split.
// espeak-ng 1.51 reads past its buffers on long inputs; short pieces keep it safe.
std::vector<std::string> splitForSynthesis(std::string_view text, std::size_t maxBytes);

}  // namespace mesarion::speech

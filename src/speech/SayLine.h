// The command line's sound check: `mesarion --say "texto" [--wav out.wav]`. Runs on
// the calling thread and blocks until the line has played or been written.
#pragma once

#include <string>

namespace mesarion::engine {
class AudioOutput;
}

namespace mesarion::speech {

// Speaks one line with the "es" voice through `out` and waits until it has played,
// or writes it to `wavPath` instead when that is not empty. Returns the process exit
// status: 0 when spoken or written (an empty line says nothing and succeeds), 1 when
// speech is off or the file cannot be written (the log says why).
int sayLine(const std::string& text, const std::string& wavPath, engine::AudioOutput& out);

// Writes one line with the "es" voice to `wavPath`, synthesised in this process: a
// one-shot file needs neither the speech worker (which keeps a long-lived game safe
// from a crash of the voice) nor any sound device. Returns the exit status as sayLine.
int writeLine(const std::string& text, const std::string& wavPath);

}  // namespace mesarion::speech

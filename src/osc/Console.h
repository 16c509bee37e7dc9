// The console channel of the OSC and TUIO layers: single lines on standard output.
// Any thread may call it; each line is written whole.
#pragma once

#include <string_view>

namespace mesarion::osc {

// Writes the text and a newline to standard output in one write, then flushes, so
// lines from the receive thread and the main thread never interleave mid-line. At
// most 50 lines a second are written; the next line after a busy second says how
// many were left out.
void writeConsoleLine(std::string_view line);

}  // namespace mesarion::osc

// mesarion-tuio: a scripted tracker that plays marker placements as TUIO 1.1 over
// UDP, and a watcher that prints what a tracker sends, frame by frame.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "TrackerScript.h"
#include "TuioCommandLine.h"
#include "mesarion/Version.h"
#include "osc/OSCSender.h"
#include "tuio/TuioClient.h"
#include "tuio/TuioListener.h"
#include "tuio/TuioTracker.h"

namespace {

using namespace mesarion;
using Clock = std::chrono::steady_clock;

constexpr float kDegToRad = 3.14159265F / 180.0F;

// Polled by the loops of play and watch. The signal handler sets it, and so does a script's end
// event.
std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

// Scripts give angles in degrees and the tracker is handed radians, so 90 becomes about 1.571. The
// end event changes no marker; the loop in play acts on it.
void apply(tuio::TuioTracker& tracker, const tools::TrackerEvent& e) {
  using Kind = tools::TrackerEvent::Kind;
  switch (e.kind) {
    case Kind::Place: tracker.place(e.marker, e.x, e.y, e.degrees * kDegToRad); break;
    case Kind::Move: tracker.move(e.marker, e.x, e.y); break;
    case Kind::Turn: tracker.turn(e.marker, e.degrees * kDegToRad); break;
    case Kind::Lift: tracker.lift(e.marker); break;
    case Kind::End: break;
  }
}

// Reads and checks the whole script, opens the sender, then sends one frame per tick while
// applying the events that have come due. A file that cannot be read, a script with errors or a
// sender that cannot be built gives status 1 before a frame is sent.
int play(const std::string& file, const std::string& host, int port, int fps, bool quiet) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "mesarion-tuio: cannot read " << file << "\n";
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const tools::ParsedScript script = tools::parseTrackerScript(text.str());
  if (!script.ok()) {
    // Each message starts with the file and line, in the form that editors and compilers use.
    for (const auto& e : script.errors) std::cerr << file << ":" << e.line << ": " << e.message << "\n";
    return 1;
  }
  std::unique_ptr<osc::OSCSender> sender;
  try {
    sender = std::make_unique<osc::OSCSender>(host, port);
  } catch (const std::exception& e) {
    std::cerr << "mesarion-tuio: " << e.what() << "\n";
    return 1;
  }
  tuio::TuioTracker tracker("mesarion-tuio");
  // The time between frames in clock ticks: at 60 frames per second, about 16.67 ms. The --fps
  // check keeps the divisor at 1 or more.
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
  const auto start = Clock::now();
  // A little longer than the last event, so its frame is sent a few times.
  const double until = script.duration() + 0.25;
  std::size_t next = 0;
  // Ticks are counted from the start and not from the end of the last sleep, so small delays do
  // not add up. After a late frame sleep_until returns at once, and the loop catches up.
  for (auto tick = start; !stopRequested; tick += period) {
    std::this_thread::sleep_until(tick);
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    // Applies all the events due by now before the frame goes out, so several at one time share a
    // frame. Stopping at the first later event is correct only because the parser sorted them.
    while (next < script.events.size() && script.events[next].at <= t) {
      const auto& e = script.events[next++];
      // The flag is tested at the head of the outer loop, so the frame of this tick is still sent.
      if (e.kind == tools::TrackerEvent::Kind::End) stopRequested = true;
      apply(tracker, e);
      if (!quiet) std::printf("%7.3f  line %d\n", t, e.line);
    }
    // A frame goes out on each tick, even when no event was due.
    sender->Send(tracker.nextFrame());
    // Tested after sending, so the last state goes out first. If the last event is a lift at 6.0
    // s, playing goes on until 6.25 s, about 15 more frames at 60 per second.
    if (t >= until) break;
  }
  return 0;
}

// Prints each accepted frame's changes as the client reports them.
class FramePrinter final : public tuio::TuioListener {
 public:
  // With an orientation, each marker shows where the tracker saw it and where the
  // game, set up with the same orientation, puts it.
  explicit FramePrinter(tuio::TableOrientation orientation) : orientation_(orientation) {}

  void addTuioObject(const tuio::TuioObject& o) override { object("add", o); }
  void updateTuioObject(const tuio::TuioObject& o) override { object("update", o); }
  void removeTuioObject(const tuio::TuioObject& o) override { object("remove", o); }
  void addTuioCursor(const tuio::TuioCursor& c) override { cursor("add", c); }
  void updateTuioCursor(const tuio::TuioCursor& c) override { cursor("update", c); }
  void removeTuioCursor(const tuio::TuioCursor& c) override { cursor("remove", c); }
  // Closes a frame: prints the number of changes, if there were some, and starts counting again.
  // The flush makes the lines appear promptly when the output goes to a pipe or a file.
  void refresh(tuio::TuioTime) override {
    if (changes_ > 0) std::printf("-- frame: %d change(s)\n", changes_);
    std::fflush(stdout);
    changes_ = 0;
  }

 private:
  void object(const char* what, const tuio::TuioObject& o) {
    ++changes_;
    // The cast makes the session id match %lld whatever the width of its own type.
    std::printf("%-6s marker %d (session %lld) at %.3f %.3f, %.0f degrees", what, o.getSymbolID(),
                static_cast<long long>(o.getSessionID()), o.getX(), o.getY(), o.getAngleDegrees());
    // An orientation that changes nothing would only repeat the same position, so the second half
    // of the line is left out.
    if (!orientation_.identity()) {
      const tuio::TablePoint p = orientation_.point({o.getX(), o.getY()});
      std::printf(" -> game %.3f %.3f, %.0f degrees", p.x, p.y, degrees(orientation_.angle(o.getAngle())));
    }
    std::printf("\n");
  }
  void cursor(const char* what, const tuio::TuioCursor& c) {
    ++changes_;
    std::printf("%-6s cursor %d (session %lld) at %.3f %.3f", what, c.getCursorID(),
                static_cast<long long>(c.getSessionID()), c.getX(), c.getY());
    if (!orientation_.identity()) {
      const tuio::TablePoint p = orientation_.point({c.getX(), c.getY()});
      std::printf(" -> game %.3f %.3f", p.x, p.y);
    }
    std::printf("\n");
  }
  // Used for the game's angle, which the orientation returns in radians, while getAngleDegrees
  // already gives degrees.
  static double degrees(float radians) { return radians / 3.14159265358979 * 180.0; }
  tuio::TableOrientation orientation_;
  int changes_ = 0;
};

// Prints what arrives until Ctrl+C or until the given time has passed. The loop in here only
// waits; the printing happens in the listener's callbacks.
int watch(int port, const std::string& address, double seconds, const tuio::TableOrientation& orientation) {
  tuio::TuioClient client(port, address);
  FramePrinter printer(orientation);
  // Added before connecting, so that the first frame is not missed. The client is given a plain
  // pointer, so the printer must exist for as long as the client may call it.
  client.addTuioListener(&printer);
  client.connect();
  // A failed connection shows up as a state and not as an exception, so it has to be asked for
  // here.
  if (!client.isConnected()) return 1;
  std::printf("Listening for TUIO on %s:%d (Ctrl+C stops)\n", address.c_str(), client.getPort());
  if (!orientation.identity()) std::printf("Table orientation: %s\n", orientation.describe().c_str());
  std::fflush(stdout);
  const auto start = Clock::now();
  // Zero or negative seconds mean no limit. The sleep of 50 ms keeps the wait cheap, and both the
  // limit and Ctrl+C are noticed about that soon.
  while (!stopRequested && (seconds <= 0 || std::chrono::duration<double>(Clock::now() - start).count() < seconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Disconnect before returning: the printer is declared after the client and so is destroyed
  // first, while the client still holds its address.
  client.disconnect();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  mesarion::tools::TuioChoices c;
  const auto app = mesarion::tools::tuioCommandLine(c);
  try {
    app->parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app->exit(e) == 0 ? 0 : 2;
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  if (app->got_subcommand("play")) return play(c.file, c.host, c.port, c.fps, c.quiet);
  return watch(c.watchPort, c.listen, c.seconds, c.orientation);
}

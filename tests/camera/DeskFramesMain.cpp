// camera_desk_frames: a tracker script (the language of mesarion-tuio) played on a
// synthetic desk, written as a folder of numbered PNG pictures that
// `mesarion-camera run --input` reads; or one picture of the desk at one moment.
//
//   camera_desk_frames SCRIPT FOLDER [--fps N] [--size WxH] [--tilt DEGREES]
//   camera_desk_frames SCRIPT FILE.png --at SECONDS [--size WxH] [--tilt DEGREES] [--hand] [--preview]
//   (--preview: what `mesarion-camera preview` shows of that picture)
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>

#include "TrackerScript.h"
#include "camera/DeskFrames.h"
#include "camera/PreviewPicture.h"
#include "camera/SheetLayout.h"

namespace {

using namespace mesarion;
using camera::DeskCard;

constexpr double kDeg = std::numbers::pi / 180;

std::vector<DeskCard> cardsAt(const tools::ParsedScript& script, double t) {
  std::map<int, DeskCard> down;
  for (const tools::TrackerEvent& e : script.events) {
    if (e.at > t) break;
    using Kind = tools::TrackerEvent::Kind;
    switch (e.kind) {
      case Kind::Place: down[e.marker] = DeskCard{e.marker, {e.x, e.y}, e.degrees * kDeg}; break;
      case Kind::Move:
        down.try_emplace(e.marker, DeskCard{e.marker, {}, 0});
        down[e.marker].table = {e.x, e.y};
        break;
      case Kind::Turn:
        if (down.contains(e.marker)) down[e.marker].angle = e.degrees * kDeg;
        break;
      case Kind::Lift: down.erase(e.marker); break;
      case Kind::End: break;
    }
  }
  std::vector<DeskCard> cards;
  for (const auto& [marker, card] : down) {
    if (camera::layout::isFigure(marker)) cards.push_back(card);
  }
  return cards;
}

// Compares place by place, which works because cardsAt always lists by marker. Exact equality of
// the doubles is enough: a card no event has touched is computed from the same script numbers both
// times.
bool sameCards(const std::vector<DeskCard>& a, const std::vector<DeskCard>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].figure != b[i].figure || a[i].table.x != b[i].table.x || a[i].table.y != b[i].table.y ||
        a[i].angle != b[i].angle) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Synthetic desk pictures from a tracker script."};
  std::string scriptFile;
  std::string out;
  int fps = 20;
  std::string size = "480x360";
  double tilt = 12;
  std::optional<double> at;
  bool hand = false;
  bool preview = false;
  cli.add_option("script", scriptFile)->required()->check(CLI::ExistingFile);
  cli.add_option("out", out)->required();
  cli.add_option("--fps", fps)->check(CLI::Range(1, 120));
  cli.add_option("--size", size);
  cli.add_option("--tilt", tilt)->check(CLI::Range(0.0, 40.0));
  cli.add_option("--at", at);
  cli.add_flag("--hand", hand);
  cli.add_flag("--preview", preview);
  CLI11_PARSE(cli, argc, argv);

  std::ifstream in(scriptFile);
  std::stringstream text;
  text << in.rdbuf();
  const tools::ParsedScript script = tools::parseTrackerScript(text.str());
  if (!script.ok()) {
    std::cerr << scriptFile << ":" << script.errors.front().line << ": " << script.errors.front().message << "\n";
    return 1;
  }
  camera::DeskCamera cam;
  char x = 0;
  // "480x360" reads as 480, 'x', 360. When a number cannot be read, the stream stores 0 or leaves
  // x at 0, and the check below refuses both.
  std::istringstream(size) >> cam.width >> x >> cam.height;
  if (x != 'x' || cam.width < 32 || cam.height < 32) {
    std::cerr << "bad --size " << size << "\n";
    return 2;
  }
  cam.tiltDegrees = tilt;
  camera::TagFamily family;
  camera::SyntheticDesk desk(family);
  camera::DeskLook look;
  look.blurSigma = 0.8;
  look.noiseSigma = 2.5;
  look.lightGradient = 0.25;

  if (at) {
    // The hand is placed and sized in shares of the picture: at 480x360 its point is (446.4, 198)
    // and its size 24.
    if (hand) look.hands.push_back(camera::Hand{{cam.width * 0.93, cam.height * 0.55}, cam.width * 0.05, -2.9});
    const camera::GreyImage picture = desk.picture(cardsAt(script, *at), cam, look);
    if (!preview) {
      camera::testing::writePng(picture, out);
      return 0;
    }
    camera::CardTracker tracker;
    camera::CameraStatus status;
    // Once the mat is found only one band of the picture is searched a frame, so the same picture
    // is given once for each band, 1/30 s apart, before the cards are read.
    for (int i = 0; i < camera::TagSearch::kBands; ++i) tracker.process(picture.view(), i / 30.0, i == 0);
    status.framesPerSecond = 30;
    status.cards = tracker.cards();
    const auto pixels = camera::previewPicture(picture, tracker, status);
    // Cairo borrows the pixels and does not copy them, so the vector must outlive the surface;
    // being declared first, it is destroyed last. A row is width * 4 bytes because RGB24 keeps
    // each pixel in 32 bits.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> s(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.data())),
                                            CAIRO_FORMAT_RGB24, picture.width, picture.height, picture.width * 4),
        cairo_surface_destroy);
    cairo_surface_write_to_png(s.get(), out.c_str());
    return 0;
  }
  std::filesystem::create_directories(out);
  // Half a second of the final state follows the last event. A script of 2 s at 20 frames a second
  // gives i = 0 to 50, so 51 pictures.
  const double until = script.duration() + 0.5;
  std::vector<DeskCard> previous;
  std::filesystem::path previousFile;
  for (int i = 0; i / static_cast<double>(fps) <= until; ++i) {
    const auto cards = cardsAt(script, i / static_cast<double>(fps));
    const auto file = std::filesystem::path(out) / camera::testing::frameName(static_cast<std::size_t>(i));
    // A still desk is copied and not drawn again, which saves the drawing and keeps the noise
    // unchanged. The first frame has no previous file and is drawn even when no card is down.
    if (!previousFile.empty() && sameCards(cards, previous)) {
      // Without overwrite_existing, a second run into the same folder would throw at the first
      // copied frame.
      std::filesystem::copy_file(previousFile, file, std::filesystem::copy_options::overwrite_existing);
    } else {
      // The seed follows the frame number, so each drawn picture has a seed of its own and a
      // repeated run uses the same ones.
      look.seed = static_cast<std::uint32_t>(i + 1);
      camera::testing::writePng(desk.picture(cards, cam, look), file);
    }
    previous = cards;
    previousFile = file;
  }
  return 0;
}

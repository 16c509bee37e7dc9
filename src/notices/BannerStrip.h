// Where the notices for grown-ups (storage, tracker, camera) are written: the
// strip along the top edge between the screens' corner button (home, pause) and
// the virtual table's tray, above every title, one row under another, so that no
// notice covers a control or another notice. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace mesarion::engine {
class Renderer;
}

namespace mesarion::notices {

class BannerStrip {
 public:
  // In canvas pixels from the top left.
  static constexpr float kLeft = 128.0F;
  static constexpr float kRight = 1190.0F;
  static constexpr float kRowHeight = 30.0F;
  // The text's size: as large as fits a row, within these; cut to fit at the smallest.
  static constexpr int kLargestText = 18;
  static constexpr int kSmallestText = 12;

  // A notice's place, taken once: its rows go under those of the places taken
  // before it that are shown, so the first taken is the one always on top.
  using Place = std::size_t;
  Place take(int rows);
  void show(Place place, bool shown);
  // The row the place's first line goes on while it is shown.
  int firstRow(Place place) const;

  static int textSizeFor(const std::string& line);
  // One line on a row, on a background that carries the warning sign with it.
  static void drawLine(engine::Renderer& r, int row, const std::string& line, engine::Color background);

 private:
  struct Taken {
    int rows = 1;
    bool shown = false;
  };
  std::vector<Taken> places_;
};

}  // namespace mesarion::notices

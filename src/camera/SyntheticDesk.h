// Desk pictures made up for tests, benchmarks and the README: the printed mat and
// cards, drawn by cairo as they are printed, seen by a pinhole camera from above
// at a tilt, with blur, noise, uneven light and a hand over part of them. The
// truth of every card is known. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "camera/Geometry.h"
#include "camera/GreyImage.h"
#include "camera/SheetLayout.h"
#include "camera/TagFamily.h"

namespace mesarion::camera {

struct DeskCard {
  int figure = 0;
  Point table;       // where its tag's centre lies, table coordinates
  double angle = 0;  // radians on the mat, clockwise
};

// A hand seen from above: a palm and four fingers, in picture coordinates.
struct Hand {
  Point palm;
  double size = 60;     // the palm's radius, pixels
  double angle = -1.2;  // where the fingers point, radians
};

struct DeskCamera {
  int width = 640;
  int height = 480;
  double tiltDegrees = 0;  // away from looking straight down
  double yawDegrees = 0;   // the mat turned under the camera
  double horizontalFovDegrees = 60;
  double matShare = 0.8;  // how much of the picture's width the mat's table spans, looking straight down
  Point offset;           // the mat's centre off the picture's centre, in millimetres on the desk
};

// Which mat lies on the desk, and how its corner tags were printed.
struct DeskMat {
  const layout::MatSheet* sheet = &layout::kA4Mat;
  double cornerSize = layout::kCornerTagSize;
};

struct DeskLook {
  double blurSigma = 0;      // pixels
  double noiseSigma = 0;     // grey levels
  double lightGradient = 0;  // 0.4: the far side 40% darker than the near one
  std::uint32_t seed = 1;
  std::vector<Hand> hands;
};

class SyntheticDesk {
 public:
  // Millimetres of desk around the mat that the picture may show.
  static constexpr double kDeskMargin = 60.0;
  static constexpr std::uint8_t kDeskGrey = 120;

  explicit SyntheticDesk(const TagFamily& family, DeskMat mat = {}) : family_(family), mat_(mat) {}

  // The desk with these cards on the mat, as `camera` sees it; with `showMat`
  // false the mat's corner tags are left out (a desk without its mat).
  GreyImage picture(const std::vector<DeskCard>& cards, const DeskCamera& camera, const DeskLook& look,
                    bool showMat = true) const;

  // Millimetres on the mat sheet to picture pixels, for `camera`.
  static Homography sheetToPicture(const DeskCamera& camera, const layout::MatSheet& sheet = layout::kA4Mat);

 private:
  GreyImage surface(const std::vector<DeskCard>& cards, bool showMat, double pixelsPerMm) const;

  const TagFamily& family_;
  DeskMat mat_;
};

}  // namespace mesarion::camera

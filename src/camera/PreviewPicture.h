// What the preview window shows, drawn with cairo over the camera's picture: every
// tag outlined with its id, the mat's outline, and a line of frames per second and
// dropped frames, or that no mat is seen yet. Pure drawing; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "camera/CameraSession.h"
#include "camera/CardTracker.h"
#include "camera/GreyImage.h"

namespace mesarion::camera {

struct PreviewColours {
  static constexpr std::uint32_t kCard = 0xFF30D050;    // green: a figure's card
  static constexpr std::uint32_t kCorner = 0xFF3090FF;  // blue: a corner of the mat
  static constexpr std::uint32_t kMat = 0xFFFFC020;     // amber: the table on the mat
  static constexpr std::uint32_t kOther = 0xFFE04040;   // red: a tag that is neither
};

// The picture as 0xAARRGGBB pixels, row by row, `frame.width` a row.
std::vector<std::uint32_t> previewPicture(const GreyImage& frame, const CardTracker& tracker,
                                          const CameraStatus& status);

}  // namespace mesarion::camera

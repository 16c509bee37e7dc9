// The preview window of mesarion-camera: the camera's picture, each tag outlined
// with its id, the mat, frames per second and dropped frames. Main thread only.
#pragma once

#include <atomic>

#include "camera/Capture.h"

namespace mesarion::tools {

// Shows `source` until the window is closed or `stop` is set; the exit status.
int preview(const camera::CaptureSource& source, const std::atomic<bool>& stop);

}  // namespace mesarion::tools

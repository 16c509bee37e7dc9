#include "Preview.h"

#include <iostream>

namespace mesarion::tools {

int preview(const camera::CaptureSource&, const std::atomic<bool>&) {
  std::cerr << "mesarion-camera: preview is not available in this build\n";
  return 1;
}

}  // namespace mesarion::tools

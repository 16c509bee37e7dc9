#include "engine/BoxCollider2D.h"

namespace mesarion::engine {

namespace {
std::uint64_t nextColliderId = 1;  // main thread only
}

BoxCollider2D::BoxCollider2D() : id_(nextColliderId++) {}

}  // namespace mesarion::engine

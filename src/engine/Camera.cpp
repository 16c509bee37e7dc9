#include "engine/Camera.h"

#include "engine/SceneObject.h"

namespace mesarion::engine {

Vec3 Camera::screenToCanvas(Vec3 screenPoint, Vec2 screenSize) const {
  const Vec3 eye = sceneObject().worldPosition();
  const float unitsPerPixel = screenSize.y > 0 ? viewHeight / screenSize.y : 1.0F;
  return {eye.x + (screenPoint.x - screenSize.x * 0.5F) * unitsPerPixel,
          eye.y + (screenPoint.y - screenSize.y * 0.5F) * unitsPerPixel, eye.z + screenPoint.z};
}

Vec3 Camera::canvasToScreen(Vec3 worldPoint, Vec2 screenSize) const {
  const Vec3 eye = sceneObject().worldPosition();
  const float pixelsPerUnit = viewHeight > 0 ? screenSize.y / viewHeight : 1.0F;
  return {(worldPoint.x - eye.x) * pixelsPerUnit + screenSize.x * 0.5F,
          (worldPoint.y - eye.y) * pixelsPerUnit + screenSize.y * 0.5F, worldPoint.z - eye.z};
}

}  // namespace mesarion::engine

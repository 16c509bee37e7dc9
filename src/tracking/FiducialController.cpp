#include "tracking/FiducialController.h"

#include "engine/Collider.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "common/Log.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "tracking/TuioManager.h"

namespace mesarion::tracking {

namespace {

// Switches a component to the wanted state only when it is not there already.
void setIfPresent(engine::Component* c, bool on) {
  // Showing and hiding are asked for again each frame, so setEnabled is kept for real changes.
  if (c != nullptr && c->enabled() != on) c->setEnabled(on);
}

}  // namespace

// Opposite axes turn opposite ways: Back with 90 degrees is the same rotation as Forward with -90.
engine::Quat FiducialController::rotationAbout(RotationAxis axis, float degrees) {
  switch (axis) {
    case RotationAxis::Forward: return engine::Quat::angleAxis(degrees, {0, 0, 1});
    case RotationAxis::Back: return engine::Quat::angleAxis(degrees, {0, 0, -1});
    case RotationAxis::Up: return engine::Quat::angleAxis(degrees, {0, 1, 0});
    case RotationAxis::Down: return engine::Quat::angleAxis(degrees, {0, -1, 0});
    case RotationAxis::Left: return engine::Quat::angleAxis(degrees, {-1, 0, 0});
    case RotationAxis::Right: return engine::Quat::angleAxis(degrees, {1, 0, 0});
  }
  return engine::Quat::identity();
}

bool FiducialController::isAttachedToGUIComponent() const {
  // A flat user-interface element: a text on the object itself. (Pictures are
  // images here, which are placed through the camera like any sprite.)
  return sceneObject().getComponent<engine::Text>() != nullptr;
}

void FiducialController::prepare() {
  m_TuioManager = &CorvelleLibrary::TuioManager::Instance();
  m_TuioManager->Connect();
  if (isAttachedToGUIComponent()) {
    engine::log::warning("Rotation of Text or GUITexture is not supported. Use a plane with a texture instead.");
    m_ControlsGUIElement = true;
  }
  m_ScreenPosition = {};
  m_WorldPosition = {};
  m_Direction = {};
  m_Angle = m_AngleDegrees = m_Speed = m_Acceleration = m_RotationSpeed = m_RotationAcceleration = 0;
  m_IsVisible = true;
  m_FirstUpdate = true;
  m_Carried = false;
  m_Present = false;
  m_Holding = false;
  m_MissingFor = 0;
}

void FiducialController::start() {
  m_MainCamera = scene().mainCamera();
  // Without a camera the controller still runs: placeObject leaves the position of a sprite alone
  // but still turns it.
  if (m_MainCamera == nullptr) engine::log::error("There is no main camera defined in your scene.");
  // An overlay of 0 makes the mapping in update pass x through unchanged.
  if (!doubleScreen) doubleScreenXOverlay = 0;
}

void FiducialController::update(float dt) {
  if (m_TuioManager == nullptr) return;
  const float o = doubleScreenXOverlay;
  const bool connected = m_TuioManager->IsConnected();
  bool found = false;
  // Read in place: a copy of the marker would copy its path, every frame.
  if (MarkerID == -1) {
    if (connected) {
      found = m_TuioManager->ReadCursor([&](const CorvelleLibrary::TuioManager::TuioCursor& c) {
        m_ScreenPosition = {o + c.getX() * (1 - o), c.getY()};
        m_Acceleration = c.getMotionAccel();
        m_Direction = {c.getXSpeed(), c.getYSpeed()};
      });
    }
  } else if (connected) {
    found = m_TuioManager->ReadMarker(MarkerID, [&](const CorvelleLibrary::TuioManager::TuioObject& m) {
      m_ScreenPosition = {o + m.getX() * (1 - o), m.getY()};
      m_Angle = m.getAngle() * RotationMultiplier;
      m_AngleDegrees = m.getAngleDegrees() * RotationMultiplier;
      m_Speed = m.getMotionSpeed();
      m_Acceleration = m.getMotionAccel();
      m_RotationSpeed = m.getRotationSpeed() * RotationMultiplier;
      m_RotationAcceleration = m.getRotationAccel();
      m_Direction = {m.getXSpeed(), m.getYSpeed()};
    });
  }
  bool present = found;
  if (MarkerID != -1) {
    if (!found) {
      present = holdVanished(dt);
    } else if (m_Holding) {
      m_Holding = false;
      // Back somewhere else: it was lifted and put down again, which the targets
      // under both places must hear of; it comes down in the next frame.
      present = cameBackNear(m_ScreenPosition);
    }
    // Logged as the marker arrives; a line per frame would flood the log in seconds.
    if (present && !m_Present) engine::log::debug("Figura " + std::to_string(MarkerID) + " en la mesa");
  }
  m_Present = present;
  markCarried(present);
  if (present) {
    m_IsVisible = true;
    showObject();
    if (found) placeObject();
  } else {
    if (AutoHideGO) hideObject();
    m_IsVisible = false;
  }
}

bool FiducialController::holdVanished(float dt) {
  if (!m_Present) return false;
  if (!m_Holding) {
    m_Holding = true;
    m_MissingFor = 0;
    m_HeldAt = m_ScreenPosition;
  }
  m_MissingFor += dt > 0 ? dt : 0;
  if (m_MissingFor < kOcclusionHoldSeconds) return true;
  m_Holding = false;
  return false;
}

bool FiducialController::cameBackNear(engine::Vec2 now) const {
  const engine::Vec2 screen = engine().screenSize();
  const float dx = (now.x - m_HeldAt.x) * screen.x;
  const float dy = (now.y - m_HeldAt.y) * screen.y;
  return dx * dx + dy * dy <= kReturnDistance * kReturnDistance;
}

// Found in the first update gives carried; it then holds while the marker is found, and one missed
// frame ends it for good, since later updates need m_Carried to be true already.
void FiducialController::markCarried(bool found) {
  // Only the first look can tell: a marker seen then was put down before the scene
  // began. Once it is gone, the figure put down again is a new arrival.
  const bool carried = m_FirstUpdate ? found : m_Carried && found;
  m_FirstUpdate = false;
  // The collider is told only when the state flips, not each frame.
  if (carried == m_Carried) return;
  m_Carried = carried;
  if (auto* box = sceneObject().getComponent<engine::Collider>()) box->setCarried(carried);
}

void FiducialController::placeObject() {
  engine::SceneObject& object = sceneObject();
  if (IsPositionMapped) {
    float x = m_ScreenPosition.x;
    float y = m_ScreenPosition.y;
    if (InvertX) x = 1 - x;
    if (InvertY) y = 1 - y;
    if (m_ControlsGUIElement) {
      object.setWorldPosition({x, 1 - y, 0});
    } else if (m_MainCamera != nullptr) {
      const engine::Vec2 screen = engine().screenSize();
      m_WorldPosition = m_MainCamera->screenToCanvas({x * screen.x, (1 - y) * screen.y, CameraOffset}, screen);
      object.setWorldPosition(m_WorldPosition);
    }
  }
  if (IsRotationMapped) object.rotation = rotationAbout(RotateAround, m_AngleDegrees);
}

void FiducialController::showObject() {
  engine::SceneObject& object = sceneObject();
  setIfPresent(object.findInChildren<engine::Text>(), true);
  setIfPresent(object.getComponent<engine::Image>(), true);
  setIfPresent(object.getComponent<engine::Collider>(), true);
}

void FiducialController::hideObject() {
  engine::SceneObject& object = sceneObject();
  setIfPresent(object.findInChildren<engine::Text>(), false);
  setIfPresent(object.getComponent<engine::Image>(), false);
  setIfPresent(object.getComponent<engine::Collider>(), false);
}

void FiducialController::onQuit() {
  // The manager is shared by all controllers: the first to get here closes it, and the check lets
  // the others pass.
  if (m_TuioManager != nullptr && m_TuioManager->IsConnected()) m_TuioManager->Disconnect();
}

// A new setting needs its own entry here to be registered under a name.
MESARION_SCRIPT(FiducialController, field("MarkerID", &FiducialController::MarkerID),
                field("IsPositionMapped", &FiducialController::IsPositionMapped),
                field("InvertX", &FiducialController::InvertX), field("InvertY", &FiducialController::InvertY),
                field("doubleScreen", &FiducialController::doubleScreen),
                field("doubleScreenXOverlay", &FiducialController::doubleScreenXOverlay),
                field("IsRotationMapped", &FiducialController::IsRotationMapped),
                field("AutoHideGO", &FiducialController::AutoHideGO),
                field("CameraOffset", &FiducialController::CameraOffset),
                field("RotateAround", &FiducialController::RotateAround),
                field("RotationMultiplier", &FiducialController::RotationMultiplier));

}  // namespace mesarion::tracking

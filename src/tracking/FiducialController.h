// Moves, turns, shows and hides the scene object that a physical figure drives:
// each frame it asks the TUIO manager for its marker (or, with MarkerID -1, the
// oldest cursor) and maps the normalised position onto the screen and into the
// scene. A figure whose marker is already on the table at the controller's first
// update came from the screen before: its collider is marked carried until the
// marker goes, so targets under it wait for it to be lifted. A marker that
// vanishes for a moment (a hand passing over the figure) is held where it was, so
// the ring under it keeps its progress. Main thread only.
#pragma once

#include <cstdint>

#include "engine/Math.h"
#include "engine/ScriptRegistry.h"

namespace CorvelleLibrary {
class TuioManager;
}

namespace mesarion::engine {
class Camera;
}

namespace mesarion::tracking {

enum class RotationAxis { Forward = 0, Back = 1, Up = 2, Down = 3, Left = 4, Right = 5 };

class FiducialController : public engine::Script {
 public:
  // Settings, set in the scene.
  std::int32_t MarkerID = 0;
  bool IsPositionMapped = false;
  bool InvertX = false;
  bool InvertY = false;
  bool doubleScreen = true;
  float doubleScreenXOverlay = 0.5F;
  bool IsRotationMapped = false;
  bool AutoHideGO = false;
  float CameraOffset = 10.0F;
  RotationAxis RotateAround = RotationAxis::Back;
  float RotationMultiplier = 1.0F;

  void prepare() override;
  void start() override;
  void update(float dt) override;
  void onQuit() override;

  bool isAttachedToGUIComponent() const;

  engine::Vec2 ScreenPosition() const { return m_ScreenPosition; }
  engine::Vec3 WorldPosition() const { return m_WorldPosition; }
  engine::Vec2 MovementDirection() const { return m_Direction; }
  float Angle() const { return m_Angle; }
  float AngleDegrees() const { return m_AngleDegrees; }
  float Speed() const { return m_Speed; }
  float Acceleration() const { return m_Acceleration; }
  float RotationSpeed() const { return m_RotationSpeed; }
  float RotationAcceleration() const { return m_RotationAcceleration; }
  // Whether the figure is on the table: its marker found, or held a moment after it vanished.
  bool IsVisible() const { return m_IsVisible; }
  // Whether the figure has stood on the table since before this scene began.
  bool IsCarried() const { return m_Carried; }

  // A hand passing over a figure hides its marker from the tracker's camera for a
  // moment, mostly well under a quarter of a second: for this long the vanished
  // figure stays where it was, its trigger on, and a marker of the same id seen
  // again near there goes on as the same figure (whatever its session), so the ring
  // under it neither empties nor starts over (it goes on filling: the figure still
  // rests). Longer, and the figure was lifted; short enough that a figure lifted on
  // purpose is gone before a child looks. Markers only: a touch cursor is a finger.
  static constexpr float kOcclusionHoldSeconds = 0.3F;
  // How near to where it vanished, in pixels of the screen, a held marker must come
  // back to be the same figure: a tracker's jitter and a nudge by the passing hand,
  // well under a figure's size.
  static constexpr float kReturnDistance = 40.0F;

  // The rotation for an angle about one of the six axes; identity for any other value.
  static engine::Quat rotationAbout(RotationAxis axis, float degrees);

 private:
  void placeObject();
  void showObject();
  void hideObject();
  void markCarried(bool found);
  // Whether a marker not found in this frame still stands for its figure: it was
  // there a moment ago and may be under a hand.
  bool holdVanished(float dt);
  // Whether a marker found at `now` after a hold came back near where it vanished.
  bool cameBackNear(engine::Vec2 now) const;

  bool m_ControlsGUIElement = false;
  CorvelleLibrary::TuioManager* m_TuioManager = nullptr;
  engine::Camera* m_MainCamera = nullptr;
  engine::Vec2 m_ScreenPosition;
  engine::Vec3 m_WorldPosition;
  engine::Vec2 m_Direction;
  float m_Angle = 0;
  float m_AngleDegrees = 0;
  float m_Speed = 0;
  float m_Acceleration = 0;
  float m_RotationSpeed = 0;
  float m_RotationAcceleration = 0;
  bool m_IsVisible = false;
  bool m_FirstUpdate = true;
  bool m_Carried = false;
  // The figure counts as on the table: its marker found, or held since it vanished
  // (also what tells "Entro" to be logged when it arrives).
  bool m_Present = false;
  // A vanished marker held: for how long it has been missing, and where it was.
  bool m_Holding = false;
  float m_MissingFor = 0;
  engine::Vec2 m_HeldAt;
};

}  // namespace mesarion::tracking

// The axes a scene may name for RotateAround.
template <>
struct mesarion::engine::SceneEnum<mesarion::tracking::RotationAxis> {
  using Axis = mesarion::tracking::RotationAxis;
  static constexpr Axis values[] = {Axis::Forward, Axis::Back, Axis::Up, Axis::Down, Axis::Left, Axis::Right};
};

// The shared part of every target a figure is rested on: a trigger area, a bar
// image that fills and a percentage text. While a figure brought to it is inside,
// each frame adds the fill step for `speed` (see FillStep.h) to the amount; at
// 100 the target completes; taking such a figure away empties the bar. A figure
// that was already there when the target appeared, or that came from the screen
// before, counts only once it has left and come back. The members differ in what
// completing does. Holds only references to widgets of its scene. Main thread only.
#pragma once

#include <string>

#include "engine/SceneObject.h"
#include "engine/Script.h"
#include "engine/Widgets.h"
#include "targets/ArrivalFilter.h"
#include "targets/Fill.h"

namespace mesarion::navigation {

class DwellSelector : public engine::Script {
 public:
  // The amount at which a target completes, and the bar's full fill.
  static constexpr float kFull = targets::Fill::kFull;
  static constexpr const char* kDoneText = "¡Listo!";
  static constexpr const char* kDoneLog = "Cambio scena";

  // Set in the scene.
  engine::Image* LoadingBar = nullptr;
  engine::Text* TextIndicator = nullptr;
  engine::SceneObject* TextLoading = nullptr;

  // The fill step.
  void update(float dt) override;
  // A figure brought to the target starts (or keeps) the filling; the amount is not reset.
  void onEnter(engine::Collider& other) override;
  // Such a figure leaving empties and stops the bar, even if another is still inside.
  void onLeave(engine::Collider& other) override;

  float amount() const { return fill.currentAmount; }
  bool filling() const { return cambio; }
  // The extra percent per reference frame, as the scene set it.
  float fillSpeed() const { return fill.speed; }

 protected:
  // Every frame that adds to the amount, after the text is set.
  virtual void onFillingFrame() {}
  // In every frame with a full bar, before "Done!" is first shown.
  virtual void beforeDone() {}
  // In the first frame with a full bar, after "Done!" is shown (the member may
  // show another text in its place): once per resting,
  // however long the figure stays on the full bar.
  virtual void onComplete() = 0;
  virtual void onEmptied() {}

  void stopFilling() { cambio = false; }
  void showText(std::string text);

  // Stored with the scene: the starting amount and the extra percent per reference frame.
  targets::Fill fill;

 private:
  // An empty, stopped bar.
  void vaciar();

  bool cambio = false;
  bool completed_ = false;
  targets::ArrivalFilter arrivals_;
};

// The whole percent shown for an amount: truncated toward zero, kept within the
// 32-bit range so a wild scene value cannot make the conversion undefined.
int wholePercent(float amount);

}  // namespace mesarion::navigation

// The fields every target shares, for a member's registration (inside MESARION_SCRIPT).
#define MESARION_DWELL_FIELDS(Type)                                                                                 \
  field("LoadingBar", &Type::LoadingBar), field("TextIndicator", &Type::TextIndicator),                             \
      field("TextLoading", &Type::TextLoading), field("currentAmount", &Type::fill, &targets::Fill::currentAmount), \
      field("speed", &Type::fill, &targets::Fill::speed)

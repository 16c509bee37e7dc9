// The user-interface widgets: text, image, slider and button. Plain data that
// scripts change and the renderer draws. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace mesarion::engine {

// A picture is named by its asset name ("estrella" -> assets/art/estrella.svg).
// An empty name is no picture.
struct Picture {
  std::string name;
  bool empty() const { return name.empty(); }
  friend bool operator==(const Picture&, const Picture&) = default;
};

enum class TextAlign { Left, Center, Right };

class Text : public Component {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string value) { text_ = std::move(value); }

  int fontSize = 32;
  Color color{30, 30, 30, 255};
  TextAlign align = TextAlign::Center;
  bool bold = false;

 private:
  std::string text_;
};

enum class FillMethod { None, Radial, Horizontal };

class Image : public Component {
 public:
  Picture picture;
  Color color;
  FillMethod fillMethod = FillMethod::None;
  // Without a picture, draw a plain rectangle of the colour (backgrounds of strips).
  bool solid = false;

  // Shown clamped to 0..1; values above 1 draw a full bar.
  float fill() const { return fill_; }
  void setFill(float amount) { fill_ = amount; }

 private:
  float fill_ = 1.0F;
};

class Slider : public Component {
 public:
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  float value() const { return value_; }
  void setRange(float lo, float hi);
  void setValue(float v);

 private:
  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
};

class Button : public Component {
 public:
  bool interactable = true;

  void addClickHandler(std::function<void()> handler) { onClick_.push_back(std::move(handler)); }
  // Runs every bound operation, as a click would.
  void click() const;

 private:
  std::vector<std::function<void()>> onClick_;
};

}  // namespace mesarion::engine

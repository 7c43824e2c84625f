#pragma once

#include <string>

#include "core/room_table.h"

// The small interfaces through which window logic reaches its controls. The GTK view
// implements them on real widgets; tests use plain in-memory ones.
namespace nobaru::platform {

class TextBox {
 public:
  virtual ~TextBox() = default;
  virtual std::string Text() const = 0;
  // Raises the box's change event, as typing does.
  virtual void SetText(const std::string& text) = 0;
};

class Label {
 public:
  virtual ~Label() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual Rgb BackColor() const = 0;
  virtual void SetBackColor(Rgb color) = 0;
  // A short note shown when the pointer rests on the control.
  virtual std::string ToolTipText() const = 0;
  virtual void SetToolTipText(const std::string& text) = 0;
};

class Button {
 public:
  virtual ~Button() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // A disabled button is greyed and takes no clicks.
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// A switch that stays pressed or not; its tooltip says what it does now.
class Toggle {
 public:
  virtual ~Toggle() = default;
  virtual void Show(bool on, const std::string& tooltip) = 0;
};

class CheckBox {
 public:
  virtual ~CheckBox() = default;
  virtual int Value() const = 0;  // 1 ticked, 0 not
  virtual void SetValue(int value) = 0;
};

class OptionButton {
 public:
  virtual ~OptionButton() = default;
  virtual bool Value() const = 0;
  virtual void SetValue(bool value) = 0;
};

class Shape {
 public:
  virtual ~Shape() = default;
  virtual Rgb FillColor() const = 0;
  virtual void SetFillColor(Rgb color) = 0;
  virtual std::string ToolTipText() const = 0;
  virtual void SetToolTipText(const std::string& text) = 0;
};

// Positions in twips.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual void SetLeft(int twips) = 0;
  virtual void SetTop(int twips) = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual int Value() const = 0;  // 0..100
  virtual void SetValue(int value) = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

class ListBox {
 public:
  virtual ~ListBox() = default;
  virtual void AddItem(const std::string& item) = 0;
  virtual void Clear() = 0;
  // Fails outside 0..ListCount()-1.
  virtual void RemoveItem(int index) = 0;
  virtual int ListCount() const = 0;
  virtual std::string Item(int index) const = 0;
};

class Timer {
 public:
  virtual ~Timer() = default;
  virtual bool Enabled() const = 0;
  // Enabling starts a full interval from now.
  virtual void SetEnabled(bool enabled) = 0;
  virtual int Interval() const = 0;  // milliseconds
};

}  // namespace nobaru::platform

#pragma once
// TWheelAccumulator: turns the rotation of a mouse wheel into whole notches.
//
// The host reports the wheel in eighths of a degree, positive when it turns
// away from the user. A notched mouse wheel sends one notch, 120, per
// message; a touchpad or a high-resolution wheel sends many messages of a
// few units each. A control that acts once per notch (a zoom step, a row of
// thumbnails) adds every amount here and acts on the whole notches it gets
// back, so that a touchpad stroke goes as far as the same turn of a notched
// wheel. Each control keeps its own accumulator.
#include <cstdint>

namespace quill {

class TWheelAccumulator {
 public:
  // The rotation of one notch of a standard mouse wheel.
  static constexpr int kNotch = 120;

  // Adds a message's rotation and returns the whole notches completed,
  // signed like the rotation; the rest waits for the next message. Turning
  // the other way first drops what was left of the previous direction, so
  // that the control answers the reversal at once.
  int Add(int delta) {
    if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0)) pending_ = 0;
    pending_ += delta;
    const int64_t notches = pending_ / kNotch;  // towards zero: the rest keeps the sign
    pending_ -= notches * kNotch;
    return static_cast<int>(notches);
  }

  // Forgets the rotation not yet counted, as when the control stops acting
  // on the wheel.
  void Reset() { pending_ = 0; }

  // The rotation collected towards the next notch, -119..119.
  int Pending() const { return static_cast<int>(pending_); }

 private:
  int64_t pending_ = 0;
};

}  // namespace quill

// Host time value: a fraction of seconds.
#pragma once

#include <cmath>

#include "c4d_basictypes.h"

class BaseTime
{
public:
  constexpr BaseTime() = default;
  constexpr BaseTime(Float numerator, Float denominator) : _num(numerator), _den(denominator) {}
  explicit BaseTime(Float seconds) : _num(seconds * 1000.0), _den(1000.0) {}

  constexpr Float GetNumerator() const { return _num; }
  constexpr Float GetDenominator() const { return _den; }
  constexpr void SetNumerator(Float n) { _num = n; }
  constexpr void SetDenominator(Float d) { _den = d; }
  // Seconds; a zero denominator counts as zero seconds.
  constexpr Float Get() const { return _den != 0.0 ? _num / _den : 0.0; }
  // The frame at the given frame rate, rounded down.
  Int32 GetFrame(Float fps) const { return Int32(std::floor(Get() * fps + 1e-9)); }

  constexpr BaseTime operator+(const BaseTime& o) const
  {
    return _den == o._den ? BaseTime(_num + o._num, _den) : BaseTime(_num * o._den + o._num * _den, _den * o._den);
  }
  constexpr bool operator==(const BaseTime& o) const { return Get() == o.Get(); }
  constexpr bool operator<(const BaseTime& o) const { return Get() < o.Get(); }

private:
  Float _num = 0.0;
  Float _den = 1.0;
};

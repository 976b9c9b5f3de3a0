// Fixed-size scalar types of the host API.
#pragma once

#include <cstddef>
#include <cstdint>

using Bool = bool;
using Char = char;
using UChar = unsigned char;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Int = std::ptrdiff_t;
using Float32 = float;
using Float64 = double;
using Float = double;
using PIX = UChar;
using PIX_F = Float32;

constexpr Int32 NOTOK = -1;
constexpr Float PI = 3.141592653589793;
constexpr Float PI2 = 6.283185307179586;
constexpr Float PI05 = 1.5707963267948966;

// Marks a symbol that a plug-in module exports to the host.
#define C4D_EXPORT_SYMBOL __attribute__((visibility("default")))

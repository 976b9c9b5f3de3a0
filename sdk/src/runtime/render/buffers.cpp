// The render's buffers (VPBuffer) and the render object that hands them to its effects.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host_render.h"

namespace
{
// Clamps to 0..1, scales and rounds to the nearest step: 0.5 at scale 255 gives 127.5, which
// becomes 128.
template <typename T>
T FromFloat(Float32 v, Float32 scale)
{
  return T(std::lround(std::clamp(v, 0.0f, 1.0f) * scale));
}
}  // namespace

VPBuffer::VPBuffer(Int32 width, Int32 height, Int32 bitdepth) : VPBuffer(width, height, bitdepth, true)
{
}

// Negative sizes become 0 and any depth but 8 or 16 becomes 32; the buffer owns four floats per
// pixel, row by row, zeroed only when cleared is true.
VPBuffer::VPBuffer(Int32 width, Int32 height, Int32 bitdepth, Bool cleared)
  : _w(std::max(width, 0)),
    _h(std::max(height, 0)),
    _depth(bitdepth == 8 || bitdepth == 16 ? bitdepth : 32),
    _owned(cleared ? new Float32[size_t(_w) * size_t(_h) * 4]() : new Float32[size_t(_w) * size_t(_h) * 4]),
    _pixels(_owned.get())
{
}

// Allocates nothing: the pixels stay the caller's and must outlive the buffer, which always
// reports a depth of 32.
VPBuffer::VPBuffer(Int32 width, Int32 height, Float32* pixels)
  : _w(std::max(width, 0)), _h(std::max(height, 0)), _depth(32), _pixels(pixels)
{
}

Int32 VPBuffer::GetInfo(VPGETINFO type) const
{
  switch (type)
  {
    case VPGETINFO::XRESOLUTION: return _w;
    case VPGETINFO::YRESOLUTION: return _h;
    case VPGETINFO::BITDEPTH: return _depth;
    case VPGETINFO::CPP: return 4;
  }
  return 0;
}

Bool VPBuffer::GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool) const
{
  // x + cnt is summed in Int so a large count cannot wrap past the width check: with a width of
  // 100, x 90 and cnt 10 pass, cnt 11 fails. A count of 0 passes and moves nothing.
  if (!data || cnt < 0 || x < 0 || y < 0 || y >= _h || Int(x) + cnt > _w)
    return false;
  const Float32* src = Pixel(x, y);
  const Int n = Int(cnt) * 4;
  switch (bitdepth)
  {
    // Floats are copied as they stand, without clamping; only 8 and 16 bits are clamped to 0..1.
    case 32: std::memcpy(data, src, size_t(n) * sizeof(Float32)); return true;
    case 16:
      for (Int i = 0; i < n; ++i)
        static_cast<UInt16*>(data)[i] = FromFloat<UInt16>(src[i], 65535.0f);
      return true;
    case 8:
      for (Int i = 0; i < n; ++i)
        static_cast<UChar*>(data)[i] = FromFloat<UChar>(src[i], 255.0f);
      return true;
    default: return false;
  }
}

Bool VPBuffer::SetLine(Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth, Bool)
{
  if (!data || cnt < 0 || x < 0 || y < 0 || y >= _h || Int(x) + cnt > _w)
    return false;
  Float32* dst = Pixel(x, y);
  const Int n = Int(cnt) * 4;
  switch (bitdepth)
  {
    case 32: std::memcpy(dst, data, size_t(n) * sizeof(Float32)); break;
    case 16:
      for (Int i = 0; i < n; ++i)
        dst[i] = Float32(static_cast<const UInt16*>(data)[i]) / 65535.0f;
      break;
    case 8:
      for (Int i = 0; i < n; ++i)
        dst[i] = Float32(static_cast<const UChar*>(data)[i]) / 255.0f;
      break;
    default: return false;
  }
  // A buffer of 8 or 16 bits holds only the steps of its depth
  if (_depth != 32)
  {
    // Rounds each channel to the buffer's depth: 0.3 at 8 bits is 76.5 steps, rounded to 77,
    // stored as 77/255.
    const Float32 steps = _depth == 8 ? 255.0f : 65535.0f;
    for (Int i = 0; i < n; ++i)
      dst[i] = Float32(std::lround(std::clamp(dst[i], 0.0f, 1.0f) * steps)) / steps;
  }
  return true;
}

Render::Render() : _state(std::make_unique<hostrt::RenderState>()) {}

Render::~Render() = default;

BaseContainer Render::GetRenderData() const
{
  return _state->settings;
}

void Render::SetRenderData(const BaseContainer& bc)
{
  _state->settings = bc;
}

VPBuffer* Render::GetBuffer(Int32 id, Int32 subid)
{
  // Only the RGBA buffer without a sub-ID is handed out.
  if (id != VPBUFFER_RGBA || subid != -1)
    return nullptr;
  const Int32 c = _state->currentChannel;
  // No channel is current, or its buffer does not exist.
  if (c < 0 || c >= Int32(_state->channelBuffers.size()))
    return nullptr;
  // The effect may write anywhere in it: the host no longer knows where its pixels stand.
  if (size_t(c) < _state->handedOut.size())
    _state->handedOut[size_t(c)] = 1;
  return _state->channelBuffers[size_t(c)];
}

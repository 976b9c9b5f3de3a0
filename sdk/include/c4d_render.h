// The running render: its settings, its image buffers, and what kind of render is running.
#pragma once

#include <memory>

#include "c4d_basecontainer.h"

// Buffers of a render (Render::GetBuffer).
enum : Int32
{
  VPBUFFER_RGBA = 1,  // the picture of the channel being rendered: float red, green, blue, alpha
};

// What VPBuffer::GetInfo reports.
enum class VPGETINFO : Int32
{
  XRESOLUTION = 0,  // width in pixels
  YRESOLUTION = 1,  // height in pixels
  BITDEPTH = 2,     // bits per component: 32 (float), 8 or 16
  CPP = 3,          // components per pixel: 4
};

// Questions of CheckIsRunning.
enum class CHECKISRUNNING : Int32
{
  EDITORRENDERING = 1,    // a render into the viewport is running
  EXTERNALRENDERING = 2,  // a render into the picture viewer (or to file) is running
};

// True while a render of the given kind is running.
Bool CheckIsRunning(CHECKISRUNNING type);

namespace hostrt
{
struct RenderState;
}

// One image buffer of a render: RGBA, rows from the top. The render's own buffers have 32-bit (float)
// components; a buffer of 8 or 16 bits keeps its values in steps of that depth.
class VPBuffer
{
public:
  // bitdepth 8, 16 or 32; any other value makes a 32-bit buffer.
  VPBuffer(Int32 width, Int32 height, Int32 bitdepth = 32);
  // A buffer whose pixels are left as they come (cleared false) for a writer that fills every pixel.
  VPBuffer(Int32 width, Int32 height, Int32 bitdepth, Bool cleared);
  VPBuffer(const VPBuffer&) = delete;
  VPBuffer& operator=(const VPBuffer&) = delete;

  Int32 GetInfo(VPGETINFO type) const;
  // Reads cnt pixels of row y from column x into data, RGBA, as bitdepth 8 (UChar), 16 (UInt16) or 32
  // (Float32) components; false when the span leaves the buffer or the depth is unknown. Dithering is
  // accepted for compatibility; conversions round to the nearest value.
  Bool GetLine(Int32 x, Int32 y, Int32 cnt, void* data, Int32 bitdepth, Bool dithering) const;
  // Writes cnt RGBA pixels of the given depth into row y from column x; same rules as GetLine.
  Bool SetLine(Int32 x, Int32 y, Int32 cnt, const void* data, Int32 bitdepth, Bool dithering);

private:
  // A buffer over pixels the host keeps (a render's channel picture); they outlive the buffer.
  VPBuffer(Int32 width, Int32 height, Float32* pixels);
  Float32* Pixel(Int32 x, Int32 y) { return _pixels + (Int(y) * _w + x) * 4; }
  const Float32* Pixel(Int32 x, Int32 y) const { return _pixels + (Int(y) * _w + x) * 4; }

  Int32 _w;
  Int32 _h;
  Int32 _depth;
  std::unique_ptr<Float32[]> _owned;  // the pixels when the buffer holds them itself
  Float32* _pixels;                   // 4 floats per pixel, rows from the top

  friend struct HostAccess;
};

// The running render, as its hooks see it.
class Render
{
public:
  Render();
  ~Render();
  Render(const Render&) = delete;
  Render& operator=(const Render&) = delete;

  // A copy of the render's own settings (taken from the active render settings when it started).
  BaseContainer GetRenderData() const;
  // Replaces the render's settings; the host reads them again after the effects' set-up.
  void SetRenderData(const BaseContainer& bc);
  // The buffer id (VPBUFFER_RGBA) of the channel being rendered, subid -1; null when there is none.
  VPBuffer* GetBuffer(Int32 id, Int32 subid);

private:
  std::unique_ptr<hostrt::RenderState> _state;

  friend struct HostAccess;
};

// The host's hold on the state behind API objects that plug-ins see only through their public calls: a
// view's record, a running render, the pixels of a render buffer, a user area's surface and the elements
// of a description, the entries of a container. The classes grant access to this struct alone.
#pragma once

#include <memory>
#include <vector>

#include "c4d_basedraw.h"
#include "c4d_description.h"
#include "c4d_gui.h"
#include "c4d_render.h"
#include "c4d_thread.h"

struct HostAccess
{
  // What the host keeps for a view (host_draw.h), a running render (host_render.h) and a user area.
  static hostrt::BaseDrawState& State(const BaseDraw& bd) { return *bd._state; }
  static hostrt::RenderState& State(const Render& render) { return *render._state; }
  static hostrt::UserAreaState& State(const GeUserArea& area) { return *area._state; }

  // A render buffer's pixels: 4 floats each, rows from the top.
  static Float32* Pixels(VPBuffer& buf) { return buf._pixels; }
  static const Float32* Pixels(const VPBuffer& buf) { return buf._pixels; }
  // A 32-bit buffer over width x height RGBA float pixels the host keeps.
  static std::unique_ptr<VPBuffer> BufferOver(Int32 width, Int32 height, Float32* pixels)
  {
    return std::unique_ptr<VPBuffer>(new VPBuffer(width, height, pixels));
  }
  static Float32* Pixel(VPBuffer& buf, Int32 x, Int32 y) { return buf.Pixel(x, y); }
  static const Float32* Pixel(const VPBuffer& buf, Int32 x, Int32 y) { return buf.Pixel(x, y); }
  static Int32 Width(const VPBuffer& buf) { return buf._w; }
  static Int32 Height(const VPBuffer& buf) { return buf._h; }

  // A thread whose TestBreak answers asked() (null: never).
  static std::unique_ptr<BaseThread> Thread(Bool (*asked)()) { return std::unique_ptr<BaseThread>(new BaseThread(asked)); }

  // A container's entries in insertion order.
  static const std::vector<std::pair<Int32, GeData>>& Entries(const BaseContainer& bc) { return bc._entries; }

  // Every element of a description in resource order, with its address, value type and attributes.
  static const std::vector<Description::Element>& Elements(const Description& description)
  {
    return description._elements;
  }
};

// User areas: drawing on a cairo surface (off screen, with the interface palette) and the scripted mouse.
#include <algorithm>
#include <cmath>
#include <vector>

#include "c4d_bitmap.h"
#include "host_access.h"
#include "host_files.h"
#include "gui_state.h"

namespace hostrt
{
// Any id other than these two gives black.
Rgb8 InterfaceColor(Int32 id)
{
  // The palette of the headless host (docs/formats.md).
  switch (id)
  {
    case COLOR_BG: return {51, 51, 51};
    case COLOR_FG: return {255, 64, 200};
    default: return {0, 0, 0};
  }
}

UserAreaState::~UserAreaState()
{
  if (cr)
    cairo_destroy(cr);
  if (offscreen)
    cairo_surface_destroy(offscreen);
  if (surface)
    cairo_surface_destroy(surface);
}

// A negative size counts as zero. The position is always taken, but the surface is kept, with its
// pixels, while the size stays the same. A size with a zero side leaves no surface, so the area
// does not draw at all.
void PlaceUserArea(UserAreaState& area, Int32 screenX, Int32 screenY, Int32 width, Int32 height)
{
  area.screenX = screenX;
  area.screenY = screenY;
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == area.width && height == area.height && (area.surface || width == 0 || height == 0))
    return;
  area.width = width;
  area.height = height;
  if (area.surface)
    cairo_surface_destroy(area.surface);
  area.surface = nullptr;
  if (width > 0 && height > 0)
    area.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

void DrawUserArea(UserAreaState& area)
{
  // Only a placed area draws, and not while it is drawing already.
  if (!area.surface || area.drawing)
    return;
  // The flag both blocks re-entry, since a Redraw from inside DrawMsg returns at once, and enables
  // Target, which lets the drawing calls work.
  area.drawing = true;
  area.cr = cairo_create(area.surface);
  cairo_set_antialias(area.cr, CAIRO_ANTIALIAS_NONE);
  // The pen is reset on each draw, so a colour set in one DrawMsg does not carry into the next.
  area.pen = Rgb8();
  area.area->DrawMsg(0, 0, area.width - 1, area.height - 1, BaseContainer());
  cairo_destroy(area.cr);
  area.cr = nullptr;
  // What was drawn off screen shows at once, inside its region.
  if (area.offscreen)
  {
    cairo_surface_flush(area.offscreen);
    cairo_t* cr = cairo_create(area.surface);
    // Only the region of the last OffScreenOn call is copied. The SOURCE operator replaces those
    // pixels instead of blending over them.
    cairo_rectangle(cr, area.regionX1, area.regionY1, area.regionX2 - area.regionX1 + 1,
                    area.regionY2 - area.regionY1 + 1);
    cairo_clip(cr);
    cairo_set_source_surface(cr, area.offscreen, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The buffer is dropped, so the next draw that goes off screen starts with a new, black one.
    cairo_surface_destroy(area.offscreen);
    area.offscreen = nullptr;
  }
  cairo_surface_flush(area.surface);
  area.drawing = false;
}

MouseScript MouseClick(Int32 x, Int32 y)
{
  return MouseDrag({{x, y}});
}

// Example: the path (0,0),(5,0) gives a press at (0,0), then the polls (0,0) held, (5,0) held and
// (5,0) released. An empty path gives a default script with no polls.
MouseScript MouseDrag(const std::vector<std::pair<Int32, Int32>>& path)
{
  MouseScript s;
  if (path.empty())
    return s;
  s.press = {path.front().first, path.front().second, true};
  for (const auto& [x, y] : path)
    s.polls.push_back({x, y, true});
  s.polls.push_back({path.back().first, path.back().second, false});
  return s;
}

MouseScript MouseDoubleClick(Int32 x, Int32 y)
{
  MouseScript s = MouseClick(x, y);
  s.doubleClick = true;
  return s;
}

bool SendMouse(GeUserArea& area, const MouseScript& script)
{
  UserAreaState& st = HostAccess::State(area);
  BaseContainer msg(BFM_INPUT);
  msg.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  msg.SetInt32(BFM_INPUT_CHANNEL, script.channel);
  msg.SetInt32(BFM_INPUT_VALUE, script.press.down ? 1 : 0);
  // The script holds area-local coordinates; input messages carry screen coordinates, so the
  // area's screen position is added.
  msg.SetInt32(BFM_INPUT_X, script.press.x + st.screenX);
  msg.SetInt32(BFM_INPUT_Y, script.press.y + st.screenY);
  msg.SetBool(BFM_INPUT_DOUBLECLICK, script.doubleClick);
  // GetInputState serves the polls through this pointer, so it is only set while InputEvent runs.
  // nextPoll is reset so that each gesture starts at its first poll.
  st.mouse = &script;
  st.nextPoll = 0;
  const bool handled = area.InputEvent(msg);
  st.mouse = nullptr;
  return handled;
}

int RedrawCount(const GeUserArea& area)
{
  return HostAccess::State(area).redraws;
}

cairo_surface_t* UserAreaSurface(const GeUserArea& area)
{
  return HostAccess::State(area).surface;
}

bool SaveUserAreaPng(const GeUserArea& area, const std::string& path, std::string* error)
{
  cairo_surface_t* surface = HostAccess::State(area).surface;
  if (!surface)
  {
    *error = path + ": the user area has no size yet";
    return false;
  }
  cairo_surface_flush(surface);
  return WriteSurfacePng(surface, path, error);
}
}  // namespace hostrt

using hostrt::UserAreaState;

namespace
{
// The cairo context of the drawing calls, or null outside DrawMsg.
cairo_t* Target(UserAreaState& st)
{
  // Outside DrawMsg every drawing call gets null and does nothing.
  return st.drawing ? st.cr : nullptr;
}

void UsePen(cairo_t* cr, const hostrt::Rgb8& pen)
{
  cairo_set_source_rgb(cr, pen.r / 255.0, pen.g / 255.0, pen.b / 255.0);
}
}  // namespace

GeUserArea::GeUserArea() : _state(new UserAreaState)
{
  _state->area = this;
}

GeUserArea::~GeUserArea()
{
  // Leave the dialog's gadget first, so that the dialog never reaches a dead area.
  if (_state->dialog)
    for (const auto& g : _state->dialog->gadgets)
      if (g->area == this)
        g->area = nullptr;
  delete _state;
}

GeDialog* GeUserArea::GetDialog() const
{
  return _state->dialog ? _state->dialog->dialog : nullptr;
}

Int32 GeUserArea::GetWidth() const
{
  return _state->width;
}

Int32 GeUserArea::GetHeight() const
{
  return _state->height;
}

// The count goes up even when nothing is drawn, for instance when the area has no surface or is
// already drawing.
void GeUserArea::Redraw(Bool)
{
  // The headless host has no separate interface thread: a threaded redraw happens at once as well.
  ++_state->redraws;
  hostrt::DrawUserArea(*_state);
}

Bool GeUserArea::OffScreenOn()
{
  return OffScreenOn(0, 0, _state->width - 1, _state->height - 1);
}

// Fails outside DrawMsg. The corners may come in any order and are clamped to the area. Example:
// on a 50-wide area, (60,-5,10,20) gives x 10 to 49 and y 0 to 20. A second call in the same draw
// reuses the buffer but replaces the region.
Bool GeUserArea::OffScreenOn(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
  UserAreaState& st = *_state;
  if (!Target(st))
    return false;
  if (!st.offscreen)
    st.offscreen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, st.width, st.height);
  st.regionX1 = std::max(0, std::min(x1, x2));
  st.regionY1 = std::max(0, std::min(y1, y2));
  st.regionX2 = std::min(st.width - 1, std::max(x1, x2));
  st.regionY2 = std::min(st.height - 1, std::max(y1, y2));
  // From here on the drawing goes to the hidden buffer, clipped to the region.
  cairo_destroy(st.cr);
  st.cr = cairo_create(st.offscreen);
  cairo_set_antialias(st.cr, CAIRO_ANTIALIAS_NONE);
  cairo_rectangle(st.cr, st.regionX1, st.regionY1, st.regionX2 - st.regionX1 + 1, st.regionY2 - st.regionY1 + 1);
  cairo_clip(st.cr);
  return true;
}

void GeUserArea::DrawSetPen(Int32 colorId)
{
  _state->pen = hostrt::InterfaceColor(colorId);
}

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
  cairo_t* cr = Target(*_state);
  if (!cr)
    return;
  UsePen(cr, _state->pen);
  // The corners are inclusive and may come in any order: (5,2) to (1,4) fills 5 by 3 pixels from
  // (1,2).
  cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1);
  cairo_fill(cr);
}

void GeUserArea::DrawLine(Int32 x1, Int32 y1, Int32 x2, Int32 y2, Float lineWidth, LINESTYLE)
{
  cairo_t* cr = Target(*_state);
  if (!cr)
    return;
  // Through the pixel centres, with square ends, so that both end pixels are covered.
  UsePen(cr, _state->pen);
  // A width of zero or less draws one pixel wide.
  cairo_set_line_width(cr, lineWidth > 0.0 ? lineWidth : 1.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(cr);
}

// (x, y, w, h) is the source rectangle in the bitmap and (wx, wy, ww, wh) the destination in the
// area. The whole bitmap is converted on every call.
void GeUserArea::DrawBitmap(BaseBitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w,
                            Int32 h, Int32 mode)
{
  cairo_t* cr = Target(*_state);
  if (!cr || !bmp || bmp->IsEmpty() || ww <= 0 || wh <= 0 || w <= 0 || h <= 0)
    return;
  // The bitmap as a cairo image: premultiplied ARGB, one 32-bit word per pixel.
  const Int32 bw = bmp->GetBw(), bh = bmp->GetBh();
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bw, bh);
  const int stride = cairo_image_surface_get_stride(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  std::vector<UChar> row(size_t(bw) * 4);
  for (Int32 py = 0; py < bh; ++py)
  {
    bmp->GetPixelCnt(0, py, bw, row.data(), 4, COLORMODE::ARGB, PIXELCNT::NONE);
    auto* out = reinterpret_cast<uint32_t*>(data + size_t(py) * size_t(stride));
    for (Int32 px = 0; px < bw; ++px)
    {
      const UChar* p = &row[size_t(px) * 4];
      // ARGB puts alpha first. Each colour is premultiplied with rounding, for example a colour of
      // 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
      const uint32_t a = p[0];
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[px] = (a << 24) | (pre(p[1]) << 16) | (pre(p[2]) << 8) | pre(p[3]);
    }
  }
  cairo_surface_mark_dirty(image);

  cairo_save(cr);
  cairo_rectangle(cr, wx, wy, ww, wh);
  cairo_clip(cr);
  cairo_translate(cr, wx, wy);
  // Scaled into the destination, or pixel for pixel from its corner.
  const bool scaled = (mode & BMP_NORMALSCALED) != 0;
  // With scaling, w maps onto ww. For example, w 10 and ww 20 doubles the size. Without it, the
  // source is drawn one to one and cut off at the destination.
  if (scaled)
    cairo_scale(cr, double(ww) / w, double(wh) / h);
  cairo_set_source_surface(cr, image, -x, -y);
  const bool sameSize = !scaled || (ww == w && wh == h);
  // Nearest sampling keeps one-to-one copies exact; smoothing is used only when pixels are
  // resampled.
  cairo_pattern_set_filter(cairo_get_source(cr), sameSize ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
  // PAD repeats the edge pixels, so sampling at the source rectangle's border does not fade into
  // transparency.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_clip(cr);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

// Answers only mouse queries, and only while SendMouse is delivering a gesture. Each call uses up
// one poll, and after the last poll it returns false, which ends a polling loop.
Bool GeUserArea::GetInputState(Int32 askdevice, Int32 askchannel, BaseContainer& res)
{
  UserAreaState& st = *_state;
  if (askdevice != BFM_INPUT_MOUSE || !st.mouse || st.nextPoll >= st.mouse->polls.size())
    return false;
  const hostrt::MouseSample& s = st.mouse->polls[st.nextPoll++];
  res = BaseContainer(BFM_INPUT);
  res.SetInt32(BFM_INPUT_DEVICE, BFM_INPUT_MOUSE);
  res.SetInt32(BFM_INPUT_CHANNEL, askchannel);
  // Only the button of the gesture is ever held.
  res.SetInt32(BFM_INPUT_VALUE, s.down && askchannel == st.mouse->channel ? 1 : 0);
  res.SetInt32(BFM_INPUT_X, s.x + st.screenX);
  res.SetInt32(BFM_INPUT_Y, s.y + st.screenY);
  return true;
}

// Turns screen coordinates into area-local ones; a null pointer is skipped.
Bool GeUserArea::Global2Local(Int32* x, Int32* y) const
{
  if (x)
    *x -= _state->screenX;
  if (y)
    *y -= _state->screenY;
  return true;
}

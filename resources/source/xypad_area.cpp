// XY pad: the surface that draws the map and the crosshair and follows the left mouse button.
#include <algorithm>
#include <cmath>

#include "XYPad.h"

namespace
{
// The pad's height, and its width on either map.
constexpr Int32 kPadHeight = 100;
constexpr Int32 kDomeWidth = 100;
constexpr Int32 kPanoramaWidth = 200;
// Half the length of a crosshair arm.
constexpr Int32 kArm = 4;

bool IsDome(Float z)
{
  return z > 0.0;  // false for 0, negative values and NaN
}

// A crosshair coordinate, truncated toward zero; false for a value that is not a finite number. Values far
// off the pad are held where they still lie off it, so that the conversion stays defined.
bool PixelOf(Float value, Int32* pixel)
{
  if (!std::isfinite(value))
    return false;
  *pixel = Int32(std::clamp(value, -1.0e6, 1.0e6));
  return true;
}
}  // namespace

Bool XYPadUserArea::GetMinSize(Int32& w, Int32& h)
{
  w = IsDome(z) ? kDomeWidth : kPanoramaWidth;
  h = kPadHeight;
  return true;
}

void XYPadUserArea::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&)
{
  const bool dome = IsDome(z);
  OffScreenOn(x1, y1, x2, y2);
  DrawSetPen(COLOR_BG);
  DrawRectangle(x1, y1, x2, y2);

  // The map of the mode, from the area's origin; left out when its image could not be read.
  if (BaseBitmap* map = dome ? XYPadDomeMap : XYPadPanoramaMap)
    DrawBitmap(map, 0, 0, dome ? kDomeWidth : kPanoramaWidth, kPadHeight, 0, 0, map->GetBw(), map->GetBh(),
               BMP_NORMALSCALED);

  // The crosshair: (1, 1) lands on the last pixel column and row.
  Int32 px = 0, py = 0;
  if (!PixelOf(Float(dome ? kDomeWidth - 1 : kPanoramaWidth - 1) * x + Float(x1), &px) ||
      !PixelOf(Float(kPadHeight - 1) * y + Float(y1), &py))
    return;
  DrawSetPen(COLOR_FG);
  DrawLine(px, py - kArm, px, py + kArm, 1.0, LINESTYLE::NORMAL);
  DrawLine(px - kArm, py, px + kArm, py, 1.0, LINESTYLE::NORMAL);
}

Bool XYPadUserArea::InputEvent(const BaseContainer& msg)
{
  if (msg.GetInt32(BFM_INPUT_DEVICE) != BFM_INPUT_MOUSE || msg.GetInt32(BFM_INPUT_CHANNEL) != BFM_INPUT_MOUSELEFT)
    return false;

  // Follow the button until it is released: every poll that moves the point redraws and sends an action.
  bool first = true;
  BaseContainer state;
  while (GetInputState(BFM_INPUT_MOUSE, BFM_INPUT_MOUSELEFT, state))
  {
    if (state.GetInt32(BFM_INPUT_VALUE) == 0)
      break;
    if (msg.GetBool(BFM_INPUT_DOUBLECLICK))
    {
      x = -1.0;
      y = -1.0;
      break;
    }
    Int32 mx = state.GetInt32(BFM_INPUT_X);
    Int32 my = state.GetInt32(BFM_INPUT_Y);
    Global2Local(&mx, &my);

    // The mouse on the pad, clamped to its edges.
    const bool dome = IsDome(z);
    const Float32 w = Float32(dome ? kDomeWidth : kPanoramaWidth);
    Float u = std::min(1.0f, std::max(0.0f, Float32(mx) / w));
    Float v = std::min(1.0f, std::max(0.0f, Float32(my) / Float32(kPadHeight)));

    // On the dome the point stays inside the circle: a press outside it is ignored, a drag out of it
    // slides along its edge towards the mouse.
    if (dome)
    {
      const Float a = 2.0 * u - 1.0, b = 2.0 * v - 1.0;
      const Float r = std::sqrt(a * a + b * b);
      if (r > 1.0)
      {
        if (first)
          break;
        const Float s = 1.0 / r;
        u = (a * s + 1.0) * 0.5;
        v = (b * s + 1.0) * 0.5;
      }
    }
    x = u;
    y = v;
    Redraw(false);
    SendAction();
    first = false;
  }
  SendAction();
  return true;
}

void XYPadUserArea::SendAction()
{
  GeDialog* dialog = GetDialog();
  if (!dialog)
    return;
  BaseContainer action(BFM_ACTION);
  action.SetInt32(BFM_ACTION_ID, ID_XYPAD_AREA);
  BaseContainer result;
  dialog->Message(action, result);
}

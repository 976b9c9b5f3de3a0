// XY pad: the dialog the attribute view shows, holding the pad's surface and passing its value on.
#include "XYPad.h"

XYPadGui::XYPadGui(const BaseContainer& settings) : iCustomGui(settings)
{
}

Bool XYPadGui::CreateLayout()
{
  AddUserArea(ID_XYPAD_AREA, BFH_SCALEFIT | BFV_SCALEFIT, 100, 100);
  AttachUserArea(area, ID_XYPAD_AREA, USERAREAFLAGS::COREMESSAGE);
  return true;
}

Bool XYPadGui::InitValues()
{
  return true;
}

Bool XYPadGui::Command(Int32 id, const BaseContainer& msg)
{
  // The area's action goes on to the attribute view as this GUI's action, carrying the new vector.
  if (id == ID_XYPAD_AREA)
  {
    BaseContainer action(msg);
    action.SetInt32(BFM_ACTION_ID, GetId());
    action.RemoveData(BFM_ACTION_VALUE);
    action.SetData(BFM_ACTION_VALUE, GetData().GetValue());
    SendParentMessage(action);
  }
  return true;
}

Int32 XYPadGui::CustomGuiWidth()
{
  Int32 w = 0, h = 0;
  area.GetMinSize(w, h);
  return w;
}

Int32 XYPadGui::CustomGuiHeight()
{
  Int32 w = 0, h = 0;
  area.GetMinSize(w, h);
  return h;
}

void XYPadGui::CustomGuiRedraw()
{
  area.Redraw(false);
}

Bool XYPadGui::SetData(const TriState<GeData>& tristate)
{
  const Vector v = tristate.GetValue().GetVector();
  area.x = v.x;
  area.y = v.y;
  area.z = v.z;
  area.Redraw(false);
  return true;
}

TriState<GeData> XYPadGui::GetData()
{
  return TriState<GeData>(GeData(Vector(area.x, area.y, area.z)));
}

// The XY pad: a custom GUI for vector parameters, picking a point on a dome or panorama map.
#pragma once

#include "c4d.h"

// Gadget id of the pad's drawing and mouse surface inside its dialog.
enum : Int32
{
  ID_XYPAD_AREA = 1000,
};

// Maps shared by every pad, made by the registration; null when the image could not be read.
extern BaseBitmap* XYPadDomeMap;
extern BaseBitmap* XYPadPanoramaMap;

// The plug-in object the host makes pads with.
class XYPadData : public CustomGuiData
{
public:
  ~XYPadData() override = default;
  Int32 GetId() override;
  CDialog* Alloc(const BaseContainer& settings) override;
  void Free(CDialog* dlg, void* userdata) override;
  const Char* GetResourceSym() override;
  Int32 GetResourceDataType(Int32*& table) override;
};

// The pad's surface. (x, y) is the point, 0 to 1 from the top left corner, (-1, -1) after a double click;
// z above 0 selects the dome map on a 100 x 100 pad, anything else (0, negative, not a number) the panorama
// map on a 200 x 100 pad.
class XYPadUserArea : public GeUserArea
{
public:
  ~XYPadUserArea() override = default;
  Bool GetMinSize(Int32& w, Int32& h) override;
  void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;
  Bool InputEvent(const BaseContainer& msg) override;

  // Tells the dialog that the point changed (BFM_ACTION for the area's gadget).
  void SendAction();

  Float x = 0.0;
  Float y = 0.0;
  Float z = 0.0;
};

// The pad's dialog in the attribute view: one user area, the vector (x, y, z) as its value.
class XYPadGui : public iCustomGui
{
public:
  explicit XYPadGui(const BaseContainer& settings);
  ~XYPadGui() override = default;
  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool Command(Int32 id, const BaseContainer& msg) override;
  Int32 CustomGuiWidth() override;
  Int32 CustomGuiHeight() override;
  void CustomGuiRedraw() override;
  Bool SetData(const TriState<GeData>& tristate) override;
  TriState<GeData> GetData() override;

private:
  XYPadUserArea area;
};

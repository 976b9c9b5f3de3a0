// The XY pad: a custom GUI for vector parameters, picking a point on a dome or panorama map.
#pragma once

#include "c4d.h"

class XYPadData : public CustomGuiData
{
public:
  Int32 GetId() override;
  CDialog* Alloc(const BaseContainer& settings) override;
  void Free(CDialog* dlg, void* userdata) override;
  const Char* GetResourceSym() override;
  Int32 GetResourceDataType(Int32*& table) override;
};

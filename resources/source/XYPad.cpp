// XY pad: library record, maps and registration.
#include "XYPad.h"

#include "pantor_ids.h"
#include "registration.h"

namespace
{
BaseCustomGuiLib g_xyPadLibrary;    // installed for the host, which keeps using it
Int32 g_xyPadDataTypes[] = {DTYPE_VECTOR};

// An owned copy of a resource image, or null when it cannot be read.
BaseBitmap* LoadMap(const char* file)
{
  AutoBitmap loader(file, 1.0);
  BaseBitmap* bmp = loader;
  return bmp ? bmp->GetClone() : nullptr;
}
}  // namespace

// Maps shared by every pad; made once at registration and kept while the module is loaded.
BaseBitmap* XYPadDomeMap = nullptr;
BaseBitmap* XYPadPanoramaMap = nullptr;

namespace
{
// Returns the maps when the module is unloaded.
struct MapRelease
{
  ~MapRelease()
  {
    BaseBitmap::Free(XYPadDomeMap);
    BaseBitmap::Free(XYPadPanoramaMap);
  }
} g_mapRelease;
}  // namespace

Int32 XYPadData::GetId()
{
  return CUSTOMGUI_XYPAD;
}

CDialog* XYPadData::Alloc(const BaseContainer&)
{
  return nullptr;
}

void XYPadData::Free(CDialog*, void*)
{
}

const Char* XYPadData::GetResourceSym()
{
  return "XYPAD";
}

Int32 XYPadData::GetResourceDataType(Int32*& table)
{
  table = g_xyPadDataTypes;
  return 1;
}

Bool RegisterPantorXYPad()
{
  g_xyPadLibrary = BaseCustomGuiLib();
  FillBaseCustomGui(g_xyPadLibrary);
  if (!InstallLibrary(CUSTOMGUI_XYPAD, &g_xyPadLibrary, 1000, Int32(sizeof(g_xyPadLibrary))))
    return false;
  XYPadDomeMap = LoadMap("map_dome.png");
  XYPadPanoramaMap = LoadMap("map_pano.png");
  XYPadData* data = NewObjClear<XYPadData>();
  return RegisterCustomGuiPlugin("XY Pad", CUSTOMGUI_SUPPORTSLAYOUT, data);
}

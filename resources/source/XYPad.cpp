// XY pad: library record, maps, the plug-in object and the registration.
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

CDialog* XYPadData::Alloc(const BaseContainer& settings)
{
  XYPadGui* gui = NewObjClear<XYPadGui>(settings);
  return gui ? gui->Get() : nullptr;
}

void XYPadData::Free(CDialog*, void* userdata)
{
  if (!userdata)
    return;
  // The host hands back the GUI it got from Alloc, as its custom-GUI base.
  XYPadGui* gui = static_cast<XYPadGui*>(static_cast<iCustomGui*>(userdata));
  DeleteObj(gui);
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
  // A second start replaces the maps of the first.
  BaseBitmap::Free(XYPadDomeMap);
  BaseBitmap::Free(XYPadPanoramaMap);
  XYPadDomeMap = LoadMap("map_dome.png");
  XYPadPanoramaMap = LoadMap("map_pano.png");
  XYPadData* data = NewObjClear<XYPadData>();
  return RegisterCustomGuiPlugin("XY Pad", CUSTOMGUI_SUPPORTSLAYOUT, data);
}

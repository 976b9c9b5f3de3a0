// Camera-preset commands: registration.
#include "PantorCreate.h"

#include "pantor_ids.h"
#include "registration.h"

namespace
{
// Registers one preset command; the host takes over the object, also a null one.
template <typename Command>
Bool RegisterPreset(Int32 id, Int32 nameId, const char* iconFile)
{
  Command* command = NewObjClear<Command>();
  AutoBitmap icon(iconFile, 1.0);
  return RegisterCommandPlugin(id, GeLoadString(nameId), 0, icon, GeLoadString(nameId), command);
}
}  // namespace

Bool RegisterPantorCreateFulldome()
{
  return RegisterPreset<PantorCreateFulldome>(ID_PANTOR_CREATE_FULLDOME, IDS_CREATE_FULLDOME, "pantortag_fish.tif");
}

Bool RegisterPantorCreateFisheye()
{
  return RegisterPreset<PantorCreateFisheye>(ID_PANTOR_CREATE_FISHEYE, IDS_CREATE_FISHEYE, "pantortag_fish.tif");
}

Bool RegisterPantorCreatePanorama()
{
  return RegisterPreset<PantorCreatePanorama>(ID_PANTOR_CREATE_PANORAMA, IDS_CREATE_PANORAMA, "pantortag_pano.tif");
}

Bool RegisterPantorCreateCylindrical()
{
  return RegisterPreset<PantorCreateCylindrical>(ID_PANTOR_CREATE_CYLINDRICAL, IDS_CREATE_CYLINDRICAL,
                                                 "pantortag_cylindrical.tif");
}

Bool RegisterPantorCreateCubemap()
{
  return RegisterPreset<PantorCreateCubemap>(ID_PANTOR_CREATE_CUBEMAP, IDS_CREATE_CUBEMAP, "pantortag_skybox.tif");
}

Bool RegisterPantorCreateLittlePlanet()
{
  return RegisterPreset<PantorCreateLittlePlanet>(ID_PANTOR_CREATE_LITTLEPLANET, IDS_CREATE_LITTLEPLANET,
                                                  "pantortag_fish.tif");
}

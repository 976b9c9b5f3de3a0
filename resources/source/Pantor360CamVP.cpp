// Render effect: object, registration.
#include "Pantor360CamVP.h"

#include "build_variant.h"
#include "pantor_ids.h"
#include "pantor_log.h"
#include "registration.h"

NodeData* Pantor360CamVP::Alloc()
{
  return NewObjClear<Pantor360CamVP>();
}

Bool RegisterPantor360Cam()
{
  const Bool ok = RegisterVideoPostPlugin(ID_PANTOR360CAM, GeLoadString(IDS_PANTOR360CAM), PLUGINFLAG_VIDEOPOST_MULTIPASS,
                                          Pantor360CamVP::Alloc, "Pantor360Cam", 0, 0);
  // The older hosts' builds report the start-up from here, right after the render effect registers.
  if (!variant::kStartReportsVersion)
    PluginLog("Version %s (%s) %s", PANTOR_VERSION, PANTOR_BUILD, ok ? "is ready!" : "failed to load!");
  return ok;
}

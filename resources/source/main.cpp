// Module entry: registers every component in a fixed order and answers the host's plug-in messages.
#include "build_variant.h"
#include "pantor_log.h"
#include "registration.h"

namespace
{
struct ComponentRegistration
{
  Bool (*registerFn)();
  const char* failureMessage;
};

// The fixed registration order; the first failure stops the start.
constexpr ComponentRegistration kComponents[] = {
  {RegisterPantor360Cam, "RegisterPantor360Cam() failed"},
  {RegisterPantorCreateFulldome, "RegisterPantorCreateFulldome() failed"},
  {RegisterPantorCreateFisheye, "RegisterPantorCreateFisheye() failed"},
  {RegisterPantorCreatePanorama, "RegisterPantorCreatePanorama() failed"},
  {RegisterPantorCreateCylindrical, "RegisterPantorCreateCylindrical() failed"},
  {RegisterPantorCreateCubemap, "RegisterPantorCreateCubemap() failed"},
  {RegisterPantorCreateLittlePlanet, "RegisterPantorCreateLittlePlanet() failed"},
  {RegisterPantorTag, "RegisterPantorTag() failed"},
  {RegisterPantorXYPad, "RegisterPantorXYPad() failed"},
  {RegisterPantorManualCommand, "RegisterPantorManualCommand() failed"},
  {RegisterPantorExamplesCommand, "RegisterPantorExamplesCommand() failed"},
};

constexpr Int32 kLoadPriority = -1000000;
}  // namespace

Bool PluginStart()
{
  for (const ComponentRegistration& component : kComponents)
  {
    if (!component.registerFn())
    {
      // The older hosts' builds fail silently here; their render effect reports itself.
      if (variant::kStartReportsVersion)
        PluginLog("%s", component.failureMessage);
      return false;
    }
  }
  if (variant::kStartReportsVersion)
    PluginLog("Version %s (%s) is ready!", PANTOR_VERSION, PANTOR_BUILD);
  return true;
}

void PluginEnd()
{
}

Bool PluginMessage(Int32 id, void* data)
{
  switch (id)
  {
    case C4DMSG_PRIORITY:
      if (data)
        *static_cast<Int32*>(data) = kLoadPriority;
      return true;
    case C4DPL_INIT_SYS:
      return g_resource.Init();
    default:
      return false;
  }
}

// Registration functions of the plug-in's components, in the order the start function calls them.
#pragma once

#include "c4d.h"

Bool RegisterPantor360Cam();
Bool RegisterPantorCreateFulldome();
Bool RegisterPantorCreateFisheye();
Bool RegisterPantorCreatePanorama();
Bool RegisterPantorCreateCylindrical();
Bool RegisterPantorCreateCubemap();
Bool RegisterPantorCreateLittlePlanet();
Bool RegisterPantorTag();
Bool RegisterPantorXYPad();
Bool RegisterPantorManualCommand();
Bool RegisterPantorExamplesCommand();

// Registers a menu command of type Command under id, with the string nameId as its name and help text and
// iconFile from the plug-in's res folder as its icon. A command object that cannot be allocated fails the
// registration before the host is asked: the host never sees a null command.
template <typename Command>
Bool RegisterCommand(Int32 id, Int32 nameId, const char* iconFile)
{
  Command* command = NewObjClear<Command>();
  if (!command)
    return false;
  AutoBitmap icon(iconFile, 1.0);
  return RegisterCommandPlugin(id, GeLoadString(nameId), 0, icon, GeLoadString(nameId), command);
}

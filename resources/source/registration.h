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

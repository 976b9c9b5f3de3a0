// The camera tag: the settings record of one 360 camera.
#pragma once

#include "c4d.h"

class PantorTag : public TagData
{
public:
  static NodeData* Alloc();
};

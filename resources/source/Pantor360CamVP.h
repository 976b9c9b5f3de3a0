// The render effect: a host video post that makes every camera ray of the 360 camera.
#pragma once

#include "c4d.h"

class Pantor360CamVP : public VideoPostData
{
public:
  static NodeData* Alloc();
};

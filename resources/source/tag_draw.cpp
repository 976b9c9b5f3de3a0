// Camera tag: the viewport preview of the projection and the stereo guides.
#include "PantorTag.h"

Bool PantorTag::Draw(BaseTag*, BaseObject*, BaseDraw*, BaseDrawHelp*)
{
  return true;
}

// Camera tag: the output aspect of its projection and the render-resolution buttons.
#include "PantorTag.h"

void PantorTag::UpdateAspectInfo(GeListNode*)
{
}

void PantorTag::SetRenderResolution(GeListNode*, Int32)
{
}

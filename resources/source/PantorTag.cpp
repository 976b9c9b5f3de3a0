// Camera tag: object, registration.
#include "PantorTag.h"

#include "pantor_ids.h"
#include "registration.h"

NodeData* PantorTag::Alloc()
{
  return NewObjClear<PantorTag>();
}

Bool RegisterPantorTag()
{
  AutoBitmap icon("pantortag.tif", 1.0);
  return RegisterTagPlugin(ID_PANTORTAG, GeLoadString(IDS_PANTORTAG), TAG_VISIBLE | TAG_EXPRESSION, PantorTag::Alloc,
                           "PantorTag", icon, 0);
}

// Camera tag: messages (buttons, post-set reactions, bitmap and icon requests) and evaluation.
#include "PantorTag.h"

Bool PantorTag::Message(GeListNode* node, Int32 type, void* data)
{
  return TagData::Message(node, type, data);
}

EXECUTIONRESULT PantorTag::Execute(BaseTag*, BaseDocument*, BaseObject*, BaseThread*, Int32, EXECUTIONFLAGS)
{
  return EXECUTIONRESULT::OK;
}

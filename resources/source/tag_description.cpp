// Camera tag: its attribute view (hiding, enabling) and the parameters it shows from other nodes.
#include "PantorTag.h"

Bool PantorTag::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  return TagData::GetDDescription(node, description, flags);
}

Bool PantorTag::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                             const BaseContainer* itemdesc)
{
  return TagData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

Bool PantorTag::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  return TagData::GetDParameter(node, id, t_data, flags);
}

Bool PantorTag::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  return TagData::SetDParameter(node, id, t_data, flags);
}

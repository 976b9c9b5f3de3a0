// Render effect: its attribute view (hiding, opening, enabling), its bitmap buttons and version text.
#include "Pantor360CamVP.h"

Bool Pantor360CamVP::GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
  return VideoPostData::GetDDescription(node, description, flags);
}

Bool Pantor360CamVP::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                                  const BaseContainer* itemdesc)
{
  return VideoPostData::GetDEnabling(node, id, t_data, flags, itemdesc);
}

Bool Pantor360CamVP::GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags)
{
  return VideoPostData::GetDParameter(node, id, t_data, flags);
}

Bool Pantor360CamVP::SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags)
{
  return VideoPostData::SetDParameter(node, id, t_data, flags);
}

// Render effect: messages from the host.
#include "Pantor360CamVP.h"

Bool Pantor360CamVP::Message(GeListNode*, Int32 type, void* data)
{
  switch (type)
  {
    case MSG_MULTI_RENDERNOTIFICATION:
      // A render into the viewport sets the preview flag when it starts; every end and external start clear it.
      if (const auto* note = static_cast<const RenderNotificationData*>(data))
        editorPreview = note->start && !note->external;
      break;
    default:
      break;
  }
  return true;
}

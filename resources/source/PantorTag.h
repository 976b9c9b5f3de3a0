// The camera tag: the settings record of one 360 camera.
#pragma once

#include "PreviewMesh.h"
#include "c4d.h"

class PantorTag : public TagData
{
public:
  static NodeData* Alloc();
  PantorTag();
  ~PantorTag() override;

  Bool Init(GeListNode* node) override;
  void Free(GeListNode* node) override;

  // The render effect of the document's active render settings, appended there when it is missing
  // and create is set. Without a document: the tag's own document, else the active one.
  BaseVideoPost* FindVideoPost(BaseDocument* doc, Bool create);
  // The stereoscopic switch of the active render settings of node's document (the tag's own without node).
  Bool IsStereoRendering(GeListNode* node = nullptr);

  AutoAlloc<BaseBitmap> iconOff;      // "pantortag_off.tif"
  AutoAlloc<BaseBitmap> iconOn;       // "pantortag.tif"
  AutoAlloc<BaseBitmap> sideImages[6];  // "side_F.png", "side_B.png", "side_L.png", "side_R.png", "side_U.png", "side_D.png"
  PreviewMesh preview;                // viewport preview geometry
};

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

  // Attribute view: hiding, enabling and the parameters that live elsewhere (tag_description.cpp).
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override;
  Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override;

  // Buttons, post-set reactions, bitmap and icon requests; evaluation (tag_messages.cpp).
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, Int32 priority,
                          EXECUTIONFLAGS flags) override;

  // Viewport preview (tag_draw.cpp).
  Bool Draw(BaseTag* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) override;

  // Output aspect: the panorama's vertical field of view, the mono and stereo ratios and their texts
  // (tag_ratio.cpp).
  void UpdateAspectInfo(GeListNode* node);
  // The resolution buttons (PANTORTAG_SET_RES_KEEP_WIDTH, PANTORTAG_SET_RES_KEEP_HEIGHT): sets the render
  // size to the last computed ratio after a question.
  void SetRenderResolution(GeListNode* node, Int32 button);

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

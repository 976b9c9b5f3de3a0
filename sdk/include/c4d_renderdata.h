// Render settings and the render effects (video posts) they hold.
#pragma once

#include "c4d_baselist.h"

// Render settings parameters.
enum : Int32
{
  RDATA_XRES = 5008,          // Float, image width in pixels
  RDATA_YRES = 5009,          // Float, image height in pixels
  RDATA_ALPHACHANNEL = 5013,  // Bool
  RDATA_FRAMERATE = 5020,     // Float, frames per second of the render
  RDATA_STEREO = 8000,        // Bool, stereoscopic rendering
};

// Node type of render effects.
enum : Int32
{
  VPbase = 5709,
};

class BaseVideoPost : public BaseList2D
{
public:
  // A new render effect of a registered plug-in type; null for an unknown type or when Init fails.
  static BaseVideoPost* Alloc(Int32 type);
  // Removes the effect from its render settings and destroys it.
  static void Free(BaseVideoPost*& vp);

  BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(GeListNode::GetNext()); }
  BaseVideoPost* GetPred() const { return static_cast<BaseVideoPost*>(GeListNode::GetPred()); }

protected:
  explicit BaseVideoPost(Int32 type);
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  friend struct NodeAccess;
};

class RenderData : public BaseList2D
{
public:
  // New render settings with the host's defaults (800 x 600, 30 frames per second, mono, no alpha).
  static RenderData* Alloc();
  static void Free(RenderData*& rd);

  RenderData* GetNext() const { return static_cast<RenderData*>(GeListNode::GetNext()); }
  RenderData* GetPred() const { return static_cast<RenderData*>(GeListNode::GetPred()); }

  BaseVideoPost* GetFirstVideoPost() const { return static_cast<BaseVideoPost*>(_effects.first); }
  // Inserts pvp after pred, or first when pred is null; an effect in a list is removed first.
  void InsertVideoPost(BaseVideoPost* pvp, BaseVideoPost* pred = nullptr);
  void InsertVideoPostLast(BaseVideoPost* pvp);

protected:
  RenderData();
  ~RenderData() override;
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  NodeList _effects;

  friend struct NodeAccess;
};

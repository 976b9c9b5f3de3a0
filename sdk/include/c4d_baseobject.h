// Objects of the scene tree, cameras and tags.
#pragma once

#include "c4d_baselist.h"

class BaseTag;

// Object types of the host.
enum : Int32
{
  Obase = 5155,  // any object
  Olight = 5102,
  Ocamera = 5103,
  Osky = 5105,
  Ocube = 5159,
  Osphere = 5160,
  Onull = 5140,
  Oplane = 5168,
};

// Tag types of the host.
enum : Int32
{
  Tbase = 5612,  // any tag
  Tprotection = 5629,
};

// Render visibility of an object.
enum class MODE : Int32
{
  ON = 0,
  OFF = 1,
  UNDEF = 2,
};

// Camera parameters.
enum : Int32
{
  CAMERA_FOCUS = 500,                           // Float, focal length in mm
  CAMERAOBJECT_PRESET_SWITCH = 1007,            // Bool; the host keeps it, the camera presets switch it off
  CAMERAOBJECT_STEREO_MODE = 4200,              // Int32, 0 mono, 1 stereoscopic
  CAMERAOBJECT_STEREO_EYESEPARATION = 4201,     // Float
  CAMERAOBJECT_STEREO_PLACEMENT = 4202,         // Int32, 1 when the eyes converge
  CAMERAOBJECT_STEREO_ZERO_PARALLAX = 4205,     // Float
};

class BaseObject : public BaseList2D
{
public:
  // A new object of a host object type, or null for an unknown type.
  static BaseObject* Alloc(Int32 type);
  // Removes the object from its list and destroys it with its children and tags.
  static void Free(BaseObject*& op);

  BaseObject* GetNext() const { return static_cast<BaseObject*>(GeListNode::GetNext()); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(GeListNode::GetPred()); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(GeListNode::GetUp()); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(GeListNode::GetDown()); }

  BaseTag* GetFirstTag() const;
  // The nr-th tag (from 0) of the given type, or null.
  BaseTag* GetTag(Int32 type, Int32 nr = 0) const;
  // Inserts tag after pred, or first when pred is null; a tag in a list is removed first.
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);

  // Position, rotation (heading, pitch, bank in radians) and scale relative to the parent.
  Vector GetRelPos() const { return _pos; }
  Vector GetRelRot() const { return _rot; }
  Vector GetRelScale() const { return _scale; }
  void SetRelPos(const Vector& v);
  void SetRelRot(const Vector& v);
  void SetRelScale(const Vector& v);
  // Local matrix: move * rotation (HPBToMatrix) * scale; global matrix: the parents' matrices composed.
  Matrix GetMl() const;
  Matrix GetMg() const;

  MODE GetRenderMode() const { return _renderMode; }
  void SetRenderMode(MODE mode) { _renderMode = mode; }

protected:
  explicit BaseObject(Int32 type);
  ~BaseObject() override;
  C4DAtom* CloneNode(COPYFLAGS flags) const override;
  void CopyObjectTo(BaseObject* dest, COPYFLAGS flags) const;

  NodeList _tags;
  Vector _pos;
  Vector _rot;
  Vector _scale{1.0, 1.0, 1.0};
  MODE _renderMode = MODE::UNDEF;

  friend struct NodeAccess;
};

class CameraObject : public BaseObject
{
public:
  static CameraObject* Alloc();

  // Focal length in mm.
  Float GetFocus() const { return _data.GetFloat(CAMERA_FOCUS); }
  void SetFocus(Float v) { _data.SetFloat(CAMERA_FOCUS, v); }

protected:
  CameraObject();
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  friend struct NodeAccess;
};

class BaseTag : public BaseList2D
{
public:
  // A new tag of a host or registered plug-in type; null for an unknown type or when the plug-in's Init fails.
  static BaseTag* Alloc(Int32 type);
  static void Free(BaseTag*& tag);

  BaseTag* GetNext() const { return static_cast<BaseTag*>(GeListNode::GetNext()); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(GeListNode::GetPred()); }
  // The object that carries the tag, or null.
  BaseObject* GetObject() const;

protected:
  explicit BaseTag(Int32 type);
  C4DAtom* CloneNode(COPYFLAGS flags) const override;

  friend struct NodeAccess;
};

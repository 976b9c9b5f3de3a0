// The six camera-preset commands on their common base.
#pragma once

#include "c4d.h"

class BaseObject;
class BaseTag;

class PantorCreateCamera : public CommandData
{
public:
  // Takes the active camera, or inserts a new one at the top of the document, and puts a new camera tag
  // first on it as the active tag; records the undo steps of what it inserts. False when there is no
  // document or a camera or tag cannot be made.
  Bool CreateCameraAndTag(BaseDocument* doc);

protected:
  // One run of the preset command commandId on doc, as one undo step: camera, tag, the preset's values.
  Bool RunPreset(BaseDocument* doc, Int32 commandId);

  BaseObject* camera = nullptr;  // the camera of the last run; the document owns it
  BaseTag* tag = nullptr;        // the tag of the last run; the document owns it
};

class PantorCreateFulldome : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

class PantorCreateFisheye : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

class PantorCreateLittlePlanet : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

class PantorCreatePanorama : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

class PantorCreateCylindrical : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

class PantorCreateCubemap : public PantorCreateCamera
{
public:
  Bool Execute(BaseDocument* doc) override;
};

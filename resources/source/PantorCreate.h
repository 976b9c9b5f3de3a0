// The six camera-preset commands on their common base.
#pragma once

#include "c4d.h"

class BaseObject;
class BaseTag;

class PantorCreateCamera : public CommandData
{
protected:
  BaseObject* camera = nullptr;  // the camera of the last run; the document owns it
  BaseTag* tag = nullptr;        // the tag of the last run; the document owns it
};

class PantorCreateFulldome : public PantorCreateCamera {};
class PantorCreateFisheye : public PantorCreateCamera {};
class PantorCreateLittlePlanet : public PantorCreateCamera {};
class PantorCreatePanorama : public PantorCreateCamera {};
class PantorCreateCylindrical : public PantorCreateCamera {};
class PantorCreateCubemap : public PantorCreateCamera {};

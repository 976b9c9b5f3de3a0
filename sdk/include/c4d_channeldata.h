// Rendering with shaders: the context a shader is prepared with (InitRenderStruct), the context of one
// sample (ChannelData), and the result of a shader's preparation.
#pragma once

#include "c4d_basetime.h"
#include "c4d_matrix.h"

class BaseDocument;
struct VolumeData;

enum class INITRENDERRESULT : Int32
{
  OK = 0,
  OUTOFMEMORY = -100,
  ASSETMISSING = -101,  // a file the shader needs (a bitmap) could not be read
};

// What a shader is prepared for: the document and its time.
struct InitRenderStruct
{
  InitRenderStruct() = default;
  explicit InitRenderStruct(BaseDocument* document);

  BaseDocument* doc = nullptr;
  BaseTime time;
};

// One sample of a shader.
struct ChannelData
{
  Vector p;                  // texture position (u, v, w); u to the right, v down, both 0..1 over the texture
  Vector n{0.0, 1.0, 0.0};   // surface normal
  Vector d;                  // MIP sample radius
  Float t = 0.0;             // time in seconds
  Int32 texflag = 0;
  VolumeData* vd = nullptr;  // surface context; none here
  Float off = 0.0;
  Float scale = 0.0;
};

// The stereo map.
#include "stereo_map.h"

#include <cmath>

#include "projection.h"
#include "tpantortag.h"

namespace
{
std::mutex g_spanMutex;
BaseShader* g_stereoMapShader = nullptr;  // held within one span only

// Sample points are turned by a quarter about X: the map's own panorama axes.
const Matrix kMapTurn = MatrixRotX(-PI05);
}  // namespace

StereoMapSpan::StereoMapSpan() : _lock(g_spanMutex)
{
}

StereoMapSpan::~StereoMapSpan() = default;

Vector SampleShader(BaseShader* shader, const Vector& p)
{
  if (!shader)
    return Vector(1.0, 1.0, 1.0);
  ChannelData cd;
  cd.p = p;
  cd.n = Vector(0.0, 1.0, 0.0);
  cd.d = Vector(1.0, 1.0, 1.0);
  cd.t = 0.0;
  cd.texflag = 1;
  cd.vd = nullptr;
  cd.off = 0.0;
  cd.scale = 0.0;
  return shader->Sample(&cd);
}

Float SampleStereoMap(const BaseContainer& tag, const Vector& d, BaseShader* shader)
{
  if (!shader)
    shader = g_stereoMapShader;
  if (!tag.GetBool(PANTORTAG_STEREO_MAP) || !shader)
    return 1.0;
  // Fulldomes read the map as a dome picture, everything else as a panorama.
  const Vector p = kMapTurn * d;
  Vector uvw;
  if (tag.GetInt32(PANTORTAG_PROJECTION) == PANTORTAG_PROJECTION_FISHEYE && tag.GetInt32(PANTORTAG_FISHEYE_FULLDOME) == 1)
    uvw = DirectionToFisheyeUV(p, tag.GetFloat(PANTORTAG_FISHEYE_FOV));
  else
  {
    uvw = DirectionToEquirectUV(p);
    uvw.y = 1.0 - uvw.y;
  }
  // A field of view of 0 (or a direction of zero length) has no place on the map: the separation stays.
  if (!std::isfinite(uvw.x) || !std::isfinite(uvw.y))
    return 1.0;
  return SampleShader(shader, uvw).x;
}

void InitStereoMapShader(const BaseContainer& tag, BaseDocument* doc)
{
  // The link may name any node (an object, a tag): only a shader is taken.
  g_stereoMapShader = nullptr;
  BaseList2D* linked = tag.GetLink(PANTORTAG_STEREO_MAP_SHADER, doc);
  if (!linked || !linked->IsInstanceOf(Xbase))
    return;
  g_stereoMapShader = static_cast<BaseShader*>(linked);
  const InitRenderStruct irs(doc);
  if (g_stereoMapShader->InitRender(irs) != INITRENDERRESULT::OK)
    g_stereoMapShader = nullptr;
}

void FreeStereoMapShader()
{
  if (g_stereoMapShader)
    g_stereoMapShader->FreeRender();
  g_stereoMapShader = nullptr;
}

BaseShader* StereoMapShader()
{
  return g_stereoMapShader;
}

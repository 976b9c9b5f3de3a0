// Camera tag: the viewport preview of the projection and the stereo guides.
//
// Around the tagged camera the tag draws the surface its projection maps the scene onto (a dome, a sphere
// or sphere band, a cylinder band, a box) as a wireframe over a translucent skin. With stereoscopic
// rendering on and the viewing direction switched on it adds the guides: a marker at the camera, the
// viewing direction, the zero-parallax line and a marker with its lines for each eye.
#include <cmath>

#include "Pantor360CamVP.h"
#include "PantorTag.h"
#include "build_variant.h"
#include "projection.h"
#include "stereo_eye.h"
#include "stereo_map.h"
#include "tpantortag.h"

namespace
{
const Vector kPreviewColour(0.8, 0.7, 0.0);
constexpr Float kPreviewRadius = 70.0;        // dome and panorama sphere; half the cubemap box
constexpr Int32 kSkinTransparency = -240;
constexpr Float kPointSize = 2.0;
const Vector kMarkerSize(5.0, 5.0, 5.0);
const Vector kCameraColour(1.0, 1.0, 1.0);
const Vector kEyeColours[2] = {Vector(1.0, 0.0, 0.0), Vector(0.0, 1.0, 1.0)};  // left red, right cyan
const Vector kCrossLineColour(255.0, 255.0, 255.0);
constexpr Float kDirectionLength = 20.0;
constexpr Int32 kDirectionWidth = 5;
constexpr Int32 kGuideWidth = 1;
// The draw parameters the preview changes, restored before it returns.
constexpr Int32 kSavedDrawParams[2] = {DRAW_PARAMETER_LINEWIDTH, DRAW_PARAMETER_SETZ};

// Builds the tag's surface into mesh and answers the matrix it is drawn with; radius receives the size
// the guides' cross line is measured by. The cubemap (and any unknown projection) builds nothing.
Matrix BuildSurface(const BaseContainer& data, const Matrix& mg, PreviewMesh& mesh, Float& radius)
{
  // The sections are centred on their local -y; a quarter turn about X puts that on the camera's +z
  // and their pole or axis on the camera's +y.
  const Matrix upright = mg * MatrixRotX(PI05);
  switch (data.GetInt32(PANTORTAG_PROJECTION))
  {
    case PANTORTAG_PROJECTION_FISHEYE:
    {
      // A cap of half the field of view around the pole, which is the camera's viewing direction.
      const Float fov = data.GetFloat(PANTORTAG_FISHEYE_FOV);
      mesh.BuildSphere(kPreviewRadius, PI2, PI05 - fov / 2.0, PI05, kPreviewColour);
      return mg;
    }
    case PANTORTAG_PROJECTION_PANORAMA:
      if (data.GetBool(PANTORTAG_PANORAMA_CUSTOM))
        mesh.BuildSphere(kPreviewRadius, data.GetFloat(PANTORTAG_PANORAMA_HFOV),
                         data.GetFloat(PANTORTAG_PANORAMA_LAT_MIN), data.GetFloat(PANTORTAG_PANORAMA_LAT_MAX),
                         kPreviewColour);
      else
        mesh.BuildSphere(kPreviewRadius, PI2, -PI05, PI05, kPreviewColour);
      return upright;
    case PANTORTAG_PROJECTION_CYLINDRICAL:
      radius = data.GetFloat(PANTORTAG_CYLINDRICAL_RADIUS);
      mesh.BuildCylinder(radius, data.GetFloat(PANTORTAG_CYLINDRICAL_FOV), data.GetFloat(PANTORTAG_CYLINDRICAL_HEIGHT),
                         kPreviewColour);
      // Orientation 1 lays the cylinder's axis along the camera's x axis.
      return data.GetInt32(PANTORTAG_CYLINDRICAL_ORIENTATION) == 1 ? upright * MatrixRotY(PI05) : upright;
    default: return mg;
  }
}

// The tag's viewing direction in camera axes: latitude towards +y, longitude towards +x.
Vector ViewingDirection(const BaseContainer& data)
{
  const Float lat = data.GetFloat(PANTORTAG_STEREO_DIRECTION_LAT);
  const Float lon = data.GetFloat(PANTORTAG_STEREO_DIRECTION_LON);
  return Vector(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)).GetNormalized();
}

// The camera marker, the viewing direction, the zero-parallax line and, when the render effect renders
// two eyes or more, each eye's marker with its direction, its line to the zero-parallax point and its
// half of the cross line there. engine may be null: then no eye is drawn.
void DrawStereoGuides(const BaseContainer& data, BaseObject* op, BaseDraw* bd, BaseDocument* doc, RenderData* rd,
                      BaseVideoPost* effect, Pantor360CamVP* engine, Float radius)
{
  const Int32 noClip = variant::kLineNoClip;
  const Matrix mg = op->GetMg();
  const Vector d = ViewingDirection(data);
  const Bool fulldome = IsFulldome(data);
  const Int32 mode = GetStereoOffsetMode(data);
  // A dome master looks up: its guides live a quarter turn back about X.
  const Matrix guideFrame = fulldome ? mg * MatrixRotX(-PI05) : mg;
  bd->SetMatrix_Matrix(op, guideFrame);

  bd->SetPen(kCameraColour, 0);
  bd->DrawSphere(Vector(), kMarkerSize, kCameraColour, 0);
  bd->SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(kDirectionWidth));
  bd->DrawLine(Vector(), d * kDirectionLength, noClip);

  // Zero parallax: only eyes apart that converge have one.
  const Float separation = data.GetFloat(PANTORTAG_STEREO_EYE_SEPARATION);
  Float zeroParallax = 0.0;
  Vector zeroPoint;
  if (separation > 0.0 && data.GetInt32(PANTORTAG_STEREO_CONVERGE) != 0)
  {
    zeroParallax = data.GetFloat(PANTORTAG_STEREO_ZERO_PARALLAX);
    zeroPoint = d * zeroParallax;
    if (zeroParallax > 0.0)
    {
      bd->SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(kGuideWidth));
      bd->DrawLine(Vector(), zeroPoint, noClip);
    }
  }

  // The stereo map's factor in the viewing direction: no separation there, no eyes.
  Float factor;
  {
    const StereoMapSpan span;
    InitStereoMapShader(data, doc);
    factor = SampleStereoMap(data, d, nullptr);
    FreeStereoMapShader();
  }

  const Int32 channels = engine ? engine->StereoGetCameraCountRenderer(effect, doc, rd) : 0;
  for (Int32 i = 0; i < 2 && channels >= 2 && factor > 0.0; ++i)
  {
    ImageArea info;  // identity matrix, offsets 0, no name
    engine->StereoGetCameraInfo(effect, doc, bd, rd, i, info);
    Vector toeAxis;
    const Matrix eye =
      ComputeEyeMatrix(mg, info, d, mode, fulldome, zeroParallax, separation, factor, zeroPoint, toeAxis);
    // The eye's distance to the zero-parallax point, which lies in the guides' frame.
    const Float toZero = (guideFrame * zeroPoint - eye.off).GetLength();

    bd->SetMatrix_Matrix(op, eye);
    bd->SetPen(kEyeColours[i], 0);
    bd->DrawSphere(Vector(), kMarkerSize, kEyeColours[i], 0);
    bd->SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(kDirectionWidth));
    bd->DrawLine(Vector(), d * kDirectionLength, noClip);
    if (zeroParallax > 0.0)
    {
      bd->SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(kGuideWidth));
      bd->DrawLine(Vector(), d * toZero, noClip);
      // Half of the cross line: the eye's turn axis turned a quarter about the zero-parallax direction.
      const Vector across = (RotAxisToMatrix(zeroPoint, PI05) * toeAxis).GetNormalized();
      bd->SetMatrix_Matrix(op, guideFrame);
      bd->SetPen(kCrossLineColour, 0);
      bd->SetDrawParam(DRAW_PARAMETER_LINEWIDTH, GeData(kGuideWidth));
      bd->DrawLine(zeroPoint, zeroPoint + across * (radius * 0.5), noClip);
    }
  }
}
}  // namespace

Bool PantorTag::Draw(BaseTag* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp*)
{
  if (!tag || !op || !bd || bd->GetDrawPass() != DRAWPASS::OBJECT)
    return true;
  const BaseContainer* data = tag->GetDataInstance();
  BaseDocument* doc = tag->GetDocument();
  if (!data || !doc)
    return true;
  RenderData* rd = doc->GetActiveRenderData();
  if (!data->GetBool(PANTORTAG_ENABLE))
    return true;
  const Matrix mg = op->GetMg();
  // A view that looks through a scene camera would sit inside the preview.
  if (bd->HasCameraLink())
    return true;

  GeData saved[2];
  for (Int32 i = 0; i < 2; ++i)
    saved[i] = bd->GetDrawParam(kSavedDrawParams[i]);

  bd->SetPen(kPreviewColour, 0);
  bd->SetPointSize(kPointSize);
  Float radius = kPreviewRadius;
  const Matrix surface = BuildSurface(*data, mg, preview, radius);
  // The cubemap, and any projection without a surface of its own, shows a box.
  const Int32 projection = data->GetInt32(PANTORTAG_PROJECTION);
  const Bool box = projection != PANTORTAG_PROJECTION_FISHEYE && projection != PANTORTAG_PROJECTION_PANORAMA &&
                   projection != PANTORTAG_PROJECTION_CYLINDRICAL;

  // The wireframe, then the translucent skin without depth writes.
  bd->SetMatrix_Matrix(op, surface);
  bd->SetTransparency(0);
  if (box)
    bd->DrawBox(Matrix(), kPreviewRadius, kPreviewColour, true);
  else
    preview.DrawLines(*bd);
  bd->SetTransparency(kSkinTransparency);
  bd->SetDepthMask(false);
  if (box)
    bd->DrawBox(Matrix(), kPreviewRadius, kPreviewColour, false);
  else
    preview.DrawQuads(*bd);
  bd->SetTransparency(0);
  bd->SetMatrix_Matrix(nullptr, Matrix());

  if (IsStereoRendering(tag) && data->GetBool(PANTORTAG_STEREO_DIRECTION))
  {
    BaseVideoPost* effect = FindVideoPost(doc, true);
    auto* engine = effect ? effect->GetNodeData<Pantor360CamVP>() : nullptr;
    DrawStereoGuides(*data, op, bd, doc, rd, effect, engine, radius);
  }

  for (Int32 i = 0; i < 2; ++i)
    bd->SetDrawParam(kSavedDrawParams[i], saved[i]);
  bd->SetDepthMask(true);
  return true;
}

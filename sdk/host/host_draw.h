// Host-side view of a BaseDraw: the record of every call made on it, and a rasteriser of that record.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "c4d_basecontainer.h"
#include "c4d_basedraw.h"

namespace hostrt
{
// The calls a view records, one per BaseDraw operation.
enum class DrawCall
{
  GetDrawPass,
  HasCameraLink,
  GetSceneCamera,
  SetSceneCamera,
  GetViewParameter,
  GetDrawParam,
  SetDrawParam,
  SetMatrix,
  SetPen,
  SetTransparency,
  SetDepthMask,
  SetPointSize,
  Line,
  Poly,
  PointArray,
  Box,
  Sphere,
};

const char* DrawCallName(DrawCall call);
// True for the calls that put something on screen (Line, Poly, PointArray, Box, Sphere).
bool IsDrawing(DrawCall call);

// The view state that the drawing calls use.
struct DrawState
{
  Matrix matrix;                 // drawing space -> world
  BaseObject* object = nullptr;  // the object of the last SetMatrix_Matrix
  Vector pen{1.0, 1.0, 1.0};
  Int32 penFlags = 0;
  Int32 transparency = 0;
  bool depthMask = true;
  Float pointSize = 1.0;
  BaseContainer params;          // draw parameters by ID
};

// One call on a view, with the view state once the call was made.
struct DrawRecord
{
  DrawCall call = DrawCall::Line;
  DrawState state;
  Int32 id = 0;                // GetDrawParam, SetDrawParam, GetViewParameter: the parameter
  GeData value;                // SetDrawParam: the value; GetDrawParam, GetViewParameter: the answer
  Int32 flags = 0;             // SetPen, Line, Poly, Sphere
  std::vector<Vector> points;  // Line: its two ends; Poly: the corners; PointArray: the points; Sphere: the centre
  std::vector<Vector> colors;  // Poly: one per corner or none; PointArray: one per point or none (RGB)
  std::vector<Vector> normals; // Poly, PointArray: one per point or none
  Matrix boxMatrix;            // Box
  Vector size;                 // Box: (size, size, size); Sphere: the half-axes
  Vector color;                // Box, Sphere
  bool wire = false;           // Box
};

// What the host keeps for a view.
struct BaseDrawState
{
  DRAWPASS pass = DRAWPASS::OBJECT;
  std::weak_ptr<LinkAnchor> sceneCamera;  // weak: a freed camera returns the view to its editor camera
  BaseContainer viewParameters;           // the view's settings (BASEDRAW_DATA_...), Int32 values
  DrawState current;
  std::vector<DrawRecord> records;
  // Views are used from several threads (the viewport's drawing, a render's set-up): every call on a
  // view holds this while it reads or records.
  std::mutex mutex;

  DrawRecord& Record(DrawCall call);
};

// Every call made on bd since it was made or last cleared, in order.
const std::vector<DrawRecord>& DrawRecords(const BaseDraw& bd);
// Only the calls that draw.
std::vector<DrawRecord> DrawingRecords(const BaseDraw& bd);
void ClearDrawRecords(BaseDraw& bd);
// The pass that the view answers to GetDrawPass.
void SetDrawPass(BaseDraw& bd, DRAWPASS pass);
// A view setting as the user makes it (the view answers it to GetViewParameter).
void SetViewParameter(BaseDraw& bd, Int32 id, Int32 value);
// The view's scene camera when it lives (and, with doc, lives in doc), without recording a call.
BaseObject* ViewSceneCamera(const BaseDraw& bd, const BaseDocument* doc);

// A pinhole camera looking at the world: its matrix (x right, y up, z the viewing direction)
// and its focal length in pixels; the principal point is the image centre.
struct ViewCamera
{
  Matrix mg;
  Float focal = 800.0;
  Int32 width = 1280;
  Int32 height = 720;
  Vector background{0.18, 0.18, 0.18};
};

// Draws the drawing calls of records, in order, as seen by camera into a PNG file: lines as strokes of
// the pen colour and the recorded line width (DRAW_PARAMETER_LINEWIDTH), polygons, boxes and spheres
// filled, translucent by their transparency; geometry behind the camera's near plane is clipped.
// False with a reason when the image cannot be made or written.
bool RasteriseDrawRecords(const std::vector<DrawRecord>& records, const ViewCamera& camera,
                          const std::string& pngPath, std::string* error);
}  // namespace hostrt

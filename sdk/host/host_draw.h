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

// Draws doc into view as the host's viewport does in its object pass (the view's pass becomes OBJECT):
// the spheres, boxes and planes that a render shades, in their colours (a checkered plane square by square),
// every camera as a body behind its lens with its frustum, and every object's plug-in tags through their
// Draw, in the order of the object tree. Everything goes into the view's record.
void DrawDocument(BaseDocument* doc, BaseDraw& view);

// The editor camera of a view: its matrix (x right, y up, z the viewing direction) and its lens. A
// perspective view has a focal length in pixels; a parallel view (zoom above 0) shows zoom pixels per
// scene unit and sees what lies in front of its matrix's origin. The principal point is the image centre.
struct ViewCamera
{
  Matrix mg;
  Float focal = 800.0;
  Float zoom = 0.0;
  Int32 width = 1280;
  Int32 height = 720;
  Vector background{0.18, 0.18, 0.18};
};

// Draws the drawing calls of records as seen by camera into a PNG file, as a viewport does:
// - filled polygons, boxes and spheres (as meshes) with a depth buffer; boxes, spheres and polygons given
//   with normals are shaded by a light from the viewer's upper left, others keep their flat colour;
//   polygons take the mean of their corner colours, or the pen;
// - fills with a transparency are translucent (0 opaque to 255 invisible, a negative value -t as t): they
//   are drawn after the opaque ones from far to near, hidden behind them, and write no depth;
// - opaque fills made with the depth mask off are hidden behind others but write no depth;
// - lines and wire boxes are anti-aliased strokes (cairo) of the recorded line width
//   (DRAW_PARAMETER_LINEWIDTH), hidden where an opaque fill lies in front, except lines with NOCLIP_D;
// - points are squares of the point size;
// - geometry is cut to the camera's near plane and to the picture widened by a guard band of its size, so
//   that a plane reaching behind the camera draws what lies in front of it, at any size.
// Fills are rendered at twice the image size in each direction and averaged down, so their edges are
// smooth too. False with a reason when the image cannot be made or written.
bool RasteriseDrawRecords(const std::vector<DrawRecord>& records, const ViewCamera& camera,
                          const std::string& pngPath, std::string* error);
}  // namespace hostrt

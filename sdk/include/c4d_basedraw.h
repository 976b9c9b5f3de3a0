// BaseDraw: a viewport's drawing interface, and BaseDrawHelp, the helper that comes with a draw call.
//
// Points are given in the space of the drawing matrix (SetMatrix_Matrix) and drawn in world space;
// colours are (red, green, blue), each 0 to 1. The view keeps its state (matrix, pen, transparency,
// depth writing, point size, draw parameters) from one call to the next.
#pragma once

#include <memory>

#include "c4d_basictypes.h"
#include "c4d_basecontainer.h"  // GeData in full
#include "c4d_matrix.h"
#include "c4d_vector.h"

class BaseObject;
class BaseDocument;

// The pass in which the host asks an object or tag to draw.
enum class DRAWPASS : Int32
{
  OBJECT = 0,
  BOX = 1,
  HANDLES = 2,
  HIGHLIGHTS = 3,
  XRAY = 4,
};

// Draw parameters of a view (GetDrawParam, SetDrawParam).
enum : Int32
{
  DRAW_PARAMETER_SETZ = 2,          // how the following calls compare depth; the view keeps the value
  DRAW_PARAMETER_LINEWIDTH = 1000,  // width of lines in pixels (Int32 or Float)
};

// Flags of DrawLine.
enum : Int32
{
  NOCLIP_D = 2048,  // the line is drawn over the scene, whatever lies in front of it
};

// Settings of a view that the user makes in the view's menus (GetViewParameter).
enum : Int32
{
  BASEDRAW_DATA_STEREO = 1300,  // 1 when the view shows a stereoscopic preview of its camera, else 0
};

namespace hostrt
{
struct BaseDrawState;
}

class BaseDraw
{
public:
  BaseDraw();
  ~BaseDraw();
  BaseDraw(const BaseDraw&) = delete;
  BaseDraw& operator=(const BaseDraw&) = delete;

  // The pass being drawn.
  DRAWPASS GetDrawPass() const;
  // True when the view looks through a scene camera rather than its own editor camera.
  Bool HasCameraLink() const;
  // The scene camera the view looks through, or null.
  BaseObject* GetSceneCamera(const BaseDocument* doc) const;
  // Makes op the view's scene camera; null returns the view to its editor camera. The view holds a weak
  // link: once the camera is freed the view is back on its editor camera.
  void SetSceneCamera(BaseObject* op, Bool animate = false);

  // A view setting (BASEDRAW_DATA_...); 0 for one that was never set.
  Int32 GetViewParameter(Int32 id) const;

  // A draw parameter; nil when it was never set.
  GeData GetDrawParam(Int32 id) const;
  void SetDrawParam(Int32 id, const GeData& data);

  // The matrix that takes the points of the following calls into world space; op is the object drawn.
  void SetMatrix_Matrix(BaseObject* op, const Matrix& mg);
  // Colour of lines and of polygons drawn without colours.
  void SetPen(const Vector& col, Int32 flags = 0);
  // 0 opaque to 255 invisible; a negative value -t is drawn as t, sorted with the scene.
  void SetTransparency(Int32 trans);
  // Whether the following calls write depth.
  void SetDepthMask(Bool enable);
  // Size in pixels of the points of DrawPointArray.
  void SetPointSize(Float pointSize);

  // A line from p1 to p2 in the pen colour.
  void DrawLine(const Vector& p1, const Vector& p2, Int32 flags);
  // A filled polygon of count corners; colors and normals, one per corner, may be null.
  void DrawPoly(const Vector* p, const Vector* colors, const Vector* normals, Int32 count, Int32 flags);
  // count points; colors holds colorCount components (3 or 4) per point, or is null with colorCount 0
  // for the pen colour; normals may be null.
  void DrawPointArray(Int32 count, const Vector32* points, const Float32* colors, Int32 colorCount,
                      const Vector32* normals);
  // The cube from -size to +size along each axis of m (drawing space), as wire edges or filled faces.
  void DrawBox(const Matrix& m, Float size, const Vector& col, Bool wire);
  // An ellipsoid around off with the half-axes size (drawing space), filled with col.
  void DrawSphere(const Vector& off, const Vector& size, const Vector& col, Int32 flags);

private:
  std::unique_ptr<hostrt::BaseDrawState> _state;  // the host's record of the view

  friend struct HostAccess;
};

// What the host hands to a draw call besides the view.
class BaseDrawHelp
{
public:
  BaseDrawHelp(BaseDraw* bd, BaseDocument* doc) : _bd(bd), _doc(doc) {}
  BaseDraw* GetBaseDraw() const { return _bd; }
  BaseDocument* GetDocument() const { return _doc; }

private:
  BaseDraw* _bd;
  BaseDocument* _doc;
};

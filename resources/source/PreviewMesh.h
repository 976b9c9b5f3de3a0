// The camera tag's viewport preview: a section of a sphere or a cylinder as a wireframe and a skin.
//
// Geometry is built in a local frame centred on the sphere or cylinder, pole or axis along +z.
// Sphere point (longitude l, latitude p, radius r): (r cos l cos p, r sin l cos p, r sin p).
// Cylinder point (longitude l, height z, radius r): (r cos l, r sin l, z).
// Every section is centred on longitude -pi/2 (the -y direction). Angles are radians.
#pragma once

#include <vector>

#include "c4d_basictypes.h"
#include "c4d_vector.h"

class BaseDraw;

// The walks' steps: whole multiples of the single-precision pi/180, so slightly below 45 and 10 degrees.
constexpr Float64 kPreviewCoarseStep = 0.7853981573134661;
constexpr Float64 kPreviewFineStep = 0.1745329238474369;

// Next angle of a walk from start to end: from start, the next whole multiple of step above it (one whole
// step when start lies within 0.001 of a multiple); then one step at a time, never beyond end; from end,
// one step past it, which ends the walk. A walk with start == end never ends.
Float64 StepAngle(Float64 angle, Float64 start, Float64 end, Float64 step);

class PreviewMesh
{
public:
  Float64 radius = 0.0;       // radius of the last build
  Float64 span = 0.0;         // longitude width of the last sphere build, field of view of the last cylinder build
  Float64 latitudeMin = 0.0;  // lower latitude of the last sphere build
  Float64 latitudeMax = 0.0;  // upper latitude of the last sphere build
  Bool valid = false;         // set by every build
  std::vector<Vector32> points;     // point cloud for DrawPoints
  std::vector<Vector> linePoints;   // wireframe: elements 2k and 2k+1 are the ends of segment k
  std::vector<Vector> quadPoints;   // skin: elements 4q to 4q+3 are the corners of quad q
  std::vector<Vector> quadColors;   // colour of the corner with the same index
  std::vector<Vector> quadNormals;  // unit normal of the corner with the same index

  // Sphere section between the latitudes, span wide in longitude: meridians every 45 degrees and the
  // boundary circles off the poles as lines, 10-degree cells as quads. Keeps the arrays when the four
  // numbers equal the last sphere build's (the colour is not compared).
  void BuildSphere(Float64 sphereRadius, Float64 sectionSpan, Float64 latMin, Float64 latMax, const Vector& colour);
  // Cylinder band fov wide, height high around z = 0: verticals every 45 degrees and the two rings as
  // lines, one row of 10-degree quads with normals off the axis. Rebuilds on every call.
  void BuildCylinder(Float64 cylinderRadius, Float64 fov, Float64 height, const Vector& colour);

  // The wireframe and the skin in the view's current matrix, pen, transparency and depth state.
  // Empty arrays make no call.
  void DrawLines(BaseDraw& bd) const;
  void DrawQuads(BaseDraw& bd) const;
  // The point cloud; an empty cloud makes no call.
  void DrawPoints(BaseDraw& bd) const;

  // Appends the segments of a polyline, leaving out those whose two ends are equal.
  void AddSegments(const std::vector<Vector>& polyline);
  // Appends a quad of one colour; normals point away from the origin, or from the z axis when flatten is set.
  void AddQuad(const Vector (&corners)[4], const Vector& colour, Bool flatten);
  void AddPoint(const Vector& p);
  // Empties the five arrays, keeping their storage and the other fields.
  void Clear();

private:
  // Whether the arrays hold a sphere section, so that a cylinder with the sphere's numbers is not kept.
  Bool _holdsSphere = false;
};

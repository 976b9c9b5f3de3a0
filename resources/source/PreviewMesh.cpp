/*
 * Builds the viewport preview's geometry as flat arrays and draws them from those arrays. Both
 * builds first empty the arrays. They then walk longitude, and for the sphere also latitude, with
 * StepAngle, so that grid lines fall on whole multiples of the step and the last point lands
 * exactly on the section's edge. Wireframe polylines pass through AddSegments into linePoints, and
 * skin cells pass through AddQuad into the three parallel quad arrays. The const Draw methods only
 * read those arrays, so the last build decides what they show.
 */
#include "PreviewMesh.h"

#include <algorithm>
#include <cmath>

#include "c4d_basedraw.h"

namespace
{
// Sphere point at longitude lon and latitude lat.
Vector SpherePoint(Float64 r, Float64 lon, Float64 lat)
{
  return Vector(r * std::cos(lon) * std::cos(lat), r * std::sin(lon) * std::cos(lat), r * std::sin(lat));
}

// Cylinder point at longitude lon and height z.
Vector CylinderPoint(Float64 r, Float64 lon, Float64 z)
{
  return Vector(r * std::cos(lon), r * std::sin(lon), z);
}

// Calls visit(a) for every angle a of the walk from start to end.
template <typename Visit>
void Walk(Float64 start, Float64 end, Float64 step, Visit visit)
{
  // The loop ends only after StepAngle has returned end and then end + step, so visit sees start,
  // every grid multiple between, and end itself.
  for (Float64 a = start; a <= end; a = StepAngle(a, start, end, step))
    visit(a);
}
}  // namespace

Float64 StepAngle(Float64 angle, Float64 start, Float64 end, Float64 step)
{
  if (angle == start)
  {
    // First step: onto the next whole multiple of step, or a whole step from (near) a multiple
    const Float64 r = std::fabs(std::fmod(angle, step));
    Float64 next;
    // Example with step 0.17453: angle 0.5 leaves r = 0.15093 and moves to 0.5236, three steps.
    // Angle -0.5 has fmod -0.15093, so adding r reaches -0.34907, minus two steps.
    if (r < 0.001)
      next = angle + step;
    else if (angle < 0.0)
      next = angle + r;
    else
      next = angle + (step - r);
    return std::min(end, next);
  }
  // Stepping past end makes the walk's a <= end test fail.
  if (angle == end)
    return angle + step;
  // The clamp lands the last step exactly on end, so the final segment or cell may be shorter than
  // step.
  return std::min(end, angle + step);
}

void PreviewMesh::BuildSphere(Float64 sphereRadius, Float64 sectionSpan, Float64 latMin, Float64 latMax,
                              const Vector& colour)
{
  // The comparisons are exact, so numbers that differ only in their last bit cause a rebuild.
  if (valid && _holdsSphere && sphereRadius == radius && sectionSpan == span && latMin == latitudeMin &&
      latMax == latitudeMax)
    return;

  Clear();
  radius = sphereRadius;
  span = sectionSpan;
  latitudeMin = latMin;
  latitudeMax = latMax;
  valid = true;
  _holdsSphere = true;
  // Degenerate numbers leave the arrays empty but still record the numbers and valid, so the same
  // call next time returns at the check above.
  if (sectionSpan == 0.0 || latMin >= latMax)
    return;

  // Example: a span of pi/2 runs from -3pi/4 to -pi/4.
  const Float64 lonStart = -PI05 - sectionSpan / 2.0;
  const Float64 lonEnd = sectionSpan / 2.0 - PI05;
  std::vector<Vector> polyline;

  // Meridians at the coarse grid, each at the fine grid of latitudes
  if (lonEnd >= lonStart)
    Walk(lonStart, lonEnd, kPreviewCoarseStep, [&](Float64 lon) {
      polyline.clear();
      Walk(latMin, latMax, kPreviewFineStep, [&](Float64 lat) { polyline.push_back(SpherePoint(sphereRadius, lon, lat)); });
      AddSegments(polyline);
    });

  // Boundary circles that do not lie at a pole
  const auto circle = [&](Float64 lat) {
    if (lonEnd < lonStart)
      return;
    polyline.clear();
    Walk(lonStart, lonEnd, kPreviewFineStep, [&](Float64 lon) { polyline.push_back(SpherePoint(sphereRadius, lon, lat)); });
    AddSegments(polyline);
  };
  // A circle at a pole would collapse to a point, so only latitudes short of plus or minus pi/2
  // get one.
  if (latMax < PI05)
    circle(latMax);
  if (latMin > -PI05)
    circle(latMin);

  // Skin: cells of the fine grid, row by row upward
  Float64 lat = latMin;
  Float64 lat2;
  do
  {
    // Each row spans lat to the next walk angle. The row loop ends once lat2 reaches latMax, which
    // the clamp makes exact, so the top row may be thinner than the step.
    lat2 = StepAngle(lat, latMin, latMax, kPreviewFineStep);
    if (lonEnd > lonStart)
    {
      Float64 lon = lonStart;
      Float64 lon2;
      do
      {
        lon2 = StepAngle(lon, lonStart, lonEnd, kPreviewFineStep);
        const Vector corners[4] = {SpherePoint(sphereRadius, lon, lat), SpherePoint(sphereRadius, lon2, lat),
                                   SpherePoint(sphereRadius, lon2, lat2), SpherePoint(sphereRadius, lon, lat2)};
        // With flatten off, normals point from the sphere's centre.
        AddQuad(corners, colour, false);
        lon = lon2;
      } while (lonEnd > lon2);
    }
    lat = lat2;
  } while (latMax > lat2);
}

void PreviewMesh::BuildCylinder(Float64 cylinderRadius, Float64 fov, Float64 height, const Vector& colour)
{
  Clear();
  radius = cylinderRadius;
  span = fov;
  valid = true;
  _holdsSphere = false;
  // A zero height also keeps the ring loop from stalling, since z += 0 would never pass half.
  if (fov == 0.0 || height == 0.0)
    return;

  const Float64 lonStart = -PI05 - fov / 2.0;
  const Float64 lonEnd = fov / 2.0 - PI05;
  // The ring loop visits z = -half, then -half + height = half, and stops at half + height.
  const Float64 half = height / 2.0;
  std::vector<Vector> polyline;

  // Verticals at the coarse grid
  if (lonEnd >= lonStart)
    Walk(lonStart, lonEnd, kPreviewCoarseStep, [&](Float64 lon) {
      AddSegments({CylinderPoint(cylinderRadius, lon, -half), CylinderPoint(cylinderRadius, lon, half)});
    });

  // Rings at -height/2 and +height/2 (none for a negative height)
  for (Float64 z = -half; z <= half; z += height)
  {
    if (lonEnd < lonStart)
      continue;
    polyline.clear();
    Walk(lonStart, lonEnd, kPreviewFineStep, [&](Float64 lon) { polyline.push_back(CylinderPoint(cylinderRadius, lon, z)); });
    AddSegments(polyline);
  }

  // Skin: one band of fine cells from the bottom ring to the top ring
  if (lonEnd > lonStart)
  {
    Float64 lon = lonStart;
    Float64 lon2;
    do
    {
      lon2 = StepAngle(lon, lonStart, lonEnd, kPreviewFineStep);
      const Vector corners[4] = {CylinderPoint(cylinderRadius, lon, -half), CylinderPoint(cylinderRadius, lon2, -half),
                                 CylinderPoint(cylinderRadius, lon2, half), CylinderPoint(cylinderRadius, lon, half)};
      // With flatten on, normals lie in the xy plane, pointing away from the axis.
      AddQuad(corners, colour, true);
      lon = lon2;
    } while (lonEnd > lon2);
  }
}

void PreviewMesh::DrawLines(BaseDraw& bd) const
{
  // The k + 1 bound drops a trailing unpaired point. AddSegments always pushes in pairs.
  for (size_t k = 0; k + 1 < linePoints.size(); k += 2)
    bd.DrawLine(linePoints[k], linePoints[k + 1], 0);
}

void PreviewMesh::DrawQuads(BaseDraw& bd) const
{
  // Each call passes the three arrays at the same offset. AddQuad pushes one element to each per
  // corner, which keeps them aligned.
  for (size_t q = 0; q + 3 < quadPoints.size(); q += 4)
    bd.DrawPoly(&quadPoints[q], &quadColors[q], &quadNormals[q], 4, 0);
}

void PreviewMesh::DrawPoints(BaseDraw& bd) const
{
  if (points.empty())
    return;
  // The count is narrowed to Int32 for the draw call.
  bd.DrawPointArray(Int32(points.size()), points.data(), nullptr, 0, nullptr);
}

void PreviewMesh::AddSegments(const std::vector<Vector>& polyline)
{
  for (size_t i = 0; i + 1 < polyline.size(); ++i)
  {
    // This skips zero-length segments, such as a repeated point.
    if (polyline[i] == polyline[i + 1])
      continue;
    linePoints.push_back(polyline[i]);
    linePoints.push_back(polyline[i + 1]);
  }
}

void PreviewMesh::AddQuad(const Vector (&corners)[4], const Vector& colour, Bool flatten)
{
  for (const Vector& c : corners)
  {
    quadPoints.push_back(c);
    quadColors.push_back(colour);
    quadNormals.push_back(Vector(c.x, c.y, flatten ? 0.0 : c.z).GetNormalized());
  }
}

void PreviewMesh::AddPoint(const Vector& p)
{
  points.push_back(Vector32(p));
}

void PreviewMesh::Clear()
{
  points.clear();
  linePoints.clear();
  quadPoints.clear();
  quadColors.clear();
  quadNormals.clear();
}

// The preview surfaces: angle walks, sphere and cylinder sections, caching, and what reaches the view.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "PreviewMesh.h"
#include "c4d_basedraw.h"
#include "host_draw.h"

namespace
{
// Exercises PreviewMesh from its angle stepping through the sphere and cylinder builders to the
// calls it issues on a BaseDraw. The helpers below replay the builders' angle walk, compare
// longitudes on the circle and count segments (two line points each) and quads (four corners
// each). Each test builds a mesh, checks array sizes and sampled points against traced values, and
// the drawing tests read the issued calls back through hostrt. BuildSphere keeps its arrays when
// called again with the same numbers, while BuildCylinder rebuilds on every call.
const Vector kColour(0.8, 0.7, 0.0);

// Every angle of the walk from start to end, as the builders walk it.
std::vector<Float> WalkAngles(Float start, Float end, Float step)
{
  std::vector<Float> out;
  // For start below end, a walk that reaches end is pushed past it by StepAngle (the "from end"
  // row below), which ends the loop with end as the last element; a start above end gives an empty
  // walk.
  for (Float a = start; a <= end; a = StepAngle(a, start, end, step))
    out.push_back(a);
  return out;
}

// Longitude of a point, compared on the circle.
Float AngleGap(Float a, Float b)
{
  // std::remainder folds the difference into [-pi, pi], so a longitude of -3pi/2 and the pi/2 that
  // atan2 returns for it give remainder(2pi, 2pi) = 0.
  return std::remainder(a - b, PI2);
}

Float Longitude(const Vector& p)
{
  // Longitude is measured in the xy plane; z is the polar axis, as the dome and cylinder tests
  // check through z.
  return std::atan2(p.y, p.x);
}

Int32 SegmentCount(const PreviewMesh& m)
{
  return Int32(m.linePoints.size() / 2);
}

Int32 QuadCount(const PreviewMesh& m)
{
  return Int32(m.quadPoints.size() / 4);
}

// Arrays in step: an even wireframe and four corners per quad in all three quad arrays.
void ExpectConsistent(const PreviewMesh& m)
{
  EXPECT_EQ(m.linePoints.size() % 2, 0u);
  EXPECT_EQ(m.quadPoints.size() % 4, 0u);
  // Colours and normals are stored per corner, so both arrays match quadPoints in length.
  EXPECT_EQ(m.quadColors.size(), m.quadPoints.size());
  EXPECT_EQ(m.quadNormals.size(), m.quadPoints.size());
}

// ---------------------------------------------------------------------------------------------
// Walks

TEST(PreviewMesh, StepAngleMovesOntoTheGridThenByWholeSteps)
{
  // From a start off the grid of step multiples the first step lands on the next multiple above
  // (-0.3 goes to -step, 0.05 to +step), results are clamped to end while the angle is below end,
  // and from end itself a whole unclamped step is added.
  const struct { Float angle, start, end, step, want; const char* what; } rows[] = {
    {0.0, 0.0, 1.0, kPreviewFineStep, kPreviewFineStep, "start on a multiple: one whole step"},
    {-PI05, -PI05, 0.0, kPreviewFineStep, -PI05 + kPreviewFineStep, "start 1.4e-8 off a multiple: one whole step"},
    {-0.3, -0.3, 1.0, kPreviewFineStep, -kPreviewFineStep, "negative start: up to the next multiple"},
    {0.05, 0.05, 1.0, kPreviewFineStep, kPreviewFineStep, "positive start: up to the next multiple"},
    {0.05, 0.05, 0.1, kPreviewFineStep, 0.1, "never beyond end"},
    {0.5, 0.0, 0.6, kPreviewFineStep, 0.6, "inside: limited by end"},
    {0.6, 0.0, 0.6, kPreviewFineStep, 0.6 + kPreviewFineStep, "from end: past it, unlimited"},
    {0.3, 0.3, 0.3, kPreviewFineStep, 0.3, "start equal to end: stays"},
  };
  for (const auto& r : rows)
    EXPECT_NEAR(StepAngle(r.angle, r.start, r.end, r.step), r.want, 1e-15) << r.what;
}

TEST(PreviewMesh, WalksVisitStartMultiplesAndEnd)
{
  // 0 to pi/2: nine fine steps, then pi/2 itself
  const std::vector<Float> quarter = WalkAngles(0.0, PI05, kPreviewFineStep);
  // Nine steps reach 1.5707963146269321, about 1.2e-8 short of pi/2, so pi/2 is appended as its
  // own eleventh angle rather than being merged.
  ASSERT_EQ(quarter.size(), 11u);
  EXPECT_EQ(quarter[1], 0.1745329238474369);
  EXPECT_EQ(quarter[2], 0.3490658476948738);
  EXPECT_EQ(quarter[9], 1.5707963146269321);
  EXPECT_EQ(quarter[10], PI05);

  // From -0.3: onto the grid below zero, through zero, then the multiples
  const std::vector<Float> fromOff = WalkAngles(-0.3, 0.5, kPreviewFineStep);
  // -0.3, then -step, 0, step and 2·step (about 0.349); 3·step (about 0.524) would pass 0.5, so
  // the walk is clamped to 0.5, giving six angles.
  ASSERT_EQ(fromOff.size(), 6u);
  EXPECT_EQ(fromOff[0], -0.3);
  EXPECT_NEAR(fromOff[1], -0.1745329238474369, 1e-16);
  EXPECT_NEAR(fromOff[2], 0.0, 1e-16);
  EXPECT_NEAR(fromOff[4], 2 * kPreviewFineStep, 1e-15);
  EXPECT_EQ(fromOff[5], 0.5);
}

// ---------------------------------------------------------------------------------------------
// Sphere sections

TEST(PreviewMesh, FullSphereHasTenMeridiansAndNoCircles)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, -PI05, PI05, kColour);
  ExpectConsistent(m);
  EXPECT_TRUE(m.valid);
  // 380 points are 190 segments, ten meridians of 19 each; a full latitude range adds no circles.
  // 703 quads are 19 latitude rows of 37 longitude columns.
  ASSERT_EQ(m.linePoints.size(), 380u);
  ASSERT_EQ(QuadCount(m), 703);

  // Nineteen segments per meridian; longitudes lambda_s + k coarse steps, added one at a time, then lambda_e
  std::vector<Float> want;
  // Longitudes are centred on -pi/2: a span of 2pi runs from -3pi/2 to pi/2, and eight coarse
  // steps fall 4.9e-8 short of pi/2, so the tenth meridian nearly coincides with the ninth.
  Float lon = -3.0 * PI05;
  for (int k = 0; k <= 8; ++k, lon += kPreviewCoarseStep)
    want.push_back(lon);
  want.push_back(PI05);
  EXPECT_NEAR(want[8], 1.570796278123039, 1e-15);
  for (int k = 0; k < 10; ++k)
  {
    // Index 2·(19k+1) is the start of the second segment of meridian k, the far end of its first
    // segment, where longitude is defined, unlike at the pole.
    const Vector& p = m.linePoints[2 * (19 * k + 1)];  // off the pole
    EXPECT_NEAR(AngleGap(Longitude(p), want[k]), 0.0, 1e-12) << "meridian " << k;
    EXPECT_NEAR(p.GetLength(), 70.0, 1e-12);
  }

  // 19 rows of 37; the last column and the last row are slivers
  const Vector* lastColumn = &m.quadPoints[4 * (9 * 37 + 36)];
  // Corner 0 to 1 runs along longitude and corner 1 to 2 along latitude, so these two edges
  // measure the last column's width and the last row's height.
  EXPECT_LT((lastColumn[1] - lastColumn[0]).GetLength(), 70.0 * 1e-7);
  const Vector* lastRow = &m.quadPoints[4 * (18 * 37 + 5)];
  EXPECT_LT((lastRow[2] - lastRow[1]).GetLength(), 70.0 * 1e-7);

  // Skin normals point away from the centre, one colour throughout
  for (size_t i = 0; i < m.quadPoints.size(); ++i)
  {
    // Dividing a point on a sphere centred at the origin by its radius gives the outward unit
    // normal.
    EXPECT_NEAR((m.quadNormals[i] - m.quadPoints[i] / 70.0).GetLength(), 0.0, 1e-12);
    EXPECT_EQ(m.quadColors[i], kColour);
  }
}

TEST(PreviewMesh, DomeHasMeridiansToThePoleAndItsLowerCircle)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, 0.0, PI05, kColour);
  ExpectConsistent(m);
  // Ten meridians of ten segments each from latitude 0 to the pole give 100 segments, and the
  // circle at latitude 0 adds 37; the pole has no circle. Ten rows of 37 give 370 quads.
  ASSERT_EQ(SegmentCount(m), 137);
  EXPECT_EQ(QuadCount(m), 370);

  // 100 meridian segments from latitude 0 up, then 37 on the circle at latitude 0
  EXPECT_EQ(m.linePoints[0].z, 0.0);
  // Point 19 ends the ninth segment, the top of the first meridian, at the pole.
  EXPECT_NEAR(m.linePoints[2 * 9 + 1].z, 70.0, 1e-12);
  // Entries from 200 onward, after the 100 meridian segments, belong to the lower circle.
  for (size_t i = 200; i < m.linePoints.size(); ++i)
    EXPECT_EQ(m.linePoints[i].z, 0.0) << i;
  for (const Vector& p : m.quadPoints)
    EXPECT_GE(p.z, 0.0);
}

TEST(PreviewMesh, DegenerateSectionsRecordTheirValuesAndStayEmpty)
{
  const struct { Float span, latMin, latMax; const char* what; } rows[] = {
    {0.0, -PI05, PI05, "no span"},
    {PI, 0.5, 0.5, "no latitude range"},
    {PI, 0.6, 0.5, "latitudes reversed"},
    {-PI, -PI05, PI05, "negative span"},
  };
  for (const auto& r : rows)
  {
    PreviewMesh m;
    // The point added first shows that a degenerate build still empties earlier content while
    // recording its numbers and keeping valid set.
    m.AddPoint(Vector(1, 2, 3));
    m.BuildSphere(70.0, r.span, r.latMin, r.latMax, kColour);
    EXPECT_TRUE(m.valid) << r.what;
    EXPECT_TRUE(m.points.empty() && m.linePoints.empty() && m.quadPoints.empty()) << r.what;
    EXPECT_EQ(m.span, r.span);
    EXPECT_EQ(m.latitudeMin, r.latMin);
    EXPECT_EQ(m.latitudeMax, r.latMax);
  }
}

TEST(PreviewMesh, SameSphereKeepsItsArraysWhateverTheColour)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, 0.0, PI05, kColour);
  const std::vector<Vector> lines = m.linePoints;
  // Only the numbers are compared for reuse, so this call leaves the arrays and their old colour
  // in place.
  m.BuildSphere(70.0, PI2, 0.0, PI05, Vector(0, 0, 1));
  EXPECT_EQ(m.linePoints, lines);
  EXPECT_EQ(m.quadColors.front(), kColour);
  EXPECT_EQ(m.quadColors.back(), kColour);

  // Any other number rebuilds, in the new colour, in the storage already there
  const size_t capacity = m.quadPoints.capacity();
  m.BuildSphere(70.0, PI, 0.0, PI05, Vector(0, 0, 1));
  EXPECT_EQ(QuadCount(m), 10 * 19);  // 18 cells and a sliver to longitude 0
  EXPECT_EQ(m.quadColors.front(), Vector(0, 0, 1));
  EXPECT_EQ(m.quadPoints.capacity(), capacity);
}

// ---------------------------------------------------------------------------------------------
// Cylinder sections

TEST(PreviewMesh, FullCylinderHasTenVerticalsTwoRingsAndOneBand)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, 0.0, PI05, kColour);
  // Building the cylinder overwrites radius and span but leaves the sphere's latitudes stored.
  m.BuildCylinder(100.0, PI2, 100.0, kColour);
  ExpectConsistent(m);
  EXPECT_EQ(m.radius, 100.0);
  EXPECT_EQ(m.span, PI2);
  EXPECT_EQ(m.latitudeMin, 0.0);  // the sphere's latitudes stay
  EXPECT_EQ(m.latitudeMax, PI05);
  // Ten verticals, then 37 segments on the bottom ring and 37 on the top ring, in that order; a
  // single band of 37 quads.
  ASSERT_EQ(SegmentCount(m), 10 + 2 * 37);
  ASSERT_EQ(QuadCount(m), 37);

  for (int k = 0; k < 10; ++k)
  {
    // The height is centred on the origin: 100 runs from z = -50 to z = 50.
    EXPECT_EQ(m.linePoints[2 * k].z, -50.0);
    EXPECT_EQ(m.linePoints[2 * k + 1].z, 50.0);
  }
  for (int s = 10; s < 10 + 37; ++s)
    EXPECT_EQ(m.linePoints[2 * s].z, -50.0);
  for (int s = 10 + 37; s < 10 + 74; ++s)
    EXPECT_EQ(m.linePoints[2 * s].z, 50.0);

  // Normals off the axis, flat
  for (size_t i = 0; i < m.quadPoints.size(); ++i)
  {
    EXPECT_EQ(m.quadNormals[i].z, 0.0);
    const Vector& p = m.quadPoints[i];
    // Cylinder normals are the corner's xy direction scaled by 1/radius, with no z part.
    EXPECT_NEAR((m.quadNormals[i] - Vector(p.x, p.y, 0.0) / 100.0).GetLength(), 0.0, 1e-12);
  }
}

TEST(PreviewMesh, QuarterCylinderVerticalsSitOnTheCoarseGrid)
{
  PreviewMesh m;
  m.BuildCylinder(100.0, PI05, 100.0, kColour);
  // A span of pi/2 centred on -pi/2 runs from -3pi/4 to -pi/4; the last coarse multiple lies
  // 1.2e-8 below -pi/4, so the last two verticals nearly coincide.
  ASSERT_EQ(SegmentCount(m), 4 + 2 * 10);  // rings: -3pi/4, the multiples -13 to -5, -pi/4
  const Float want[] = {-2.356194490192345, -1.5707963328788788, -0.7853981755654127, -0.7853981633974483};
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(Longitude(m.linePoints[2 * k]), want[k], 1e-13) << k;
}

TEST(PreviewMesh, CylinderRebuildsOnEveryCall)
{
  PreviewMesh m;
  m.BuildCylinder(100.0, PI, 80.0, kColour);
  const std::vector<Vector> lines = m.linePoints;
  // No reuse here: the same numbers in a new colour produce arrays in the new colour.
  m.BuildCylinder(100.0, PI, 80.0, Vector(1, 0, 0));
  EXPECT_EQ(m.linePoints, lines);
  EXPECT_EQ(m.quadColors.front(), Vector(1, 0, 0));
}

TEST(PreviewMesh, DegenerateCylinders)
{
  // A zero or negative field of view or a zero height yields nothing; a negative height still
  // gives verticals and the band but no rings.
  const struct { Float fov, height; Int32 segments, quads; const char* what; } rows[] = {
    {0.0, 100.0, 0, 0, "no field of view"},
    {PI2, 0.0, 0, 0, "no height"},
    {-PI, 100.0, 0, 0, "negative field of view"},
    {PI2, -100.0, 10, 37, "negative height: verticals and band, no rings"},
  };
  for (const auto& r : rows)
  {
    PreviewMesh m;
    m.BuildCylinder(100.0, r.fov, r.height, kColour);
    EXPECT_TRUE(m.valid) << r.what;
    EXPECT_EQ(SegmentCount(m), r.segments) << r.what;
    EXPECT_EQ(QuadCount(m), r.quads) << r.what;
  }

  // The negative band runs from +50 down to -50
  PreviewMesh m;
  m.BuildCylinder(100.0, PI2, -100.0, kColour);
  // With height -100, -height/2 is +50, so the band's first corner sits at the top and its third
  // at the bottom.
  EXPECT_EQ(m.quadPoints[0].z, 50.0);
  EXPECT_EQ(m.quadPoints[2].z, -50.0);
}

TEST(PreviewMesh, SphereAfterACylinderWithTheSameNumbersRebuilds)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, -PI05, PI05, kColour);
  // The cylinder build changes the record, so the following sphere with its earlier numbers is
  // rebuilt in full rather than reused.
  m.BuildCylinder(70.0, PI2, 100.0, kColour);
  m.BuildSphere(70.0, PI2, -PI05, PI05, kColour);
  EXPECT_EQ(QuadCount(m), 703);
}

// ---------------------------------------------------------------------------------------------
// Pieces

TEST(PreviewMesh, AddSegmentsDropsRepeatedPoints)
{
  // Consecutive equal points are dropped by exact comparison, so a 1e-300 difference still counts;
  // fewer than two distinct points add nothing, and the last row keeps two segments.
  const struct { std::vector<Vector> polyline; size_t points; } rows[] = {
    {{}, 0},
    {{Vector(1, 2, 3)}, 0},
    {{Vector(1, 2, 3), Vector(1, 2, 3)}, 0},
    {{Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 0, 0), Vector(1, 0, 1e-300)}, 4},
  };
  for (const auto& r : rows)
  {
    PreviewMesh m;
    m.AddSegments(r.polyline);
    EXPECT_EQ(m.linePoints.size(), r.points);
  }
}

TEST(PreviewMesh, AddQuadNormalsAndPointsRoundToFloat)
{
  PreviewMesh m;
  const Vector corners[4] = {Vector(3, 0, 4), Vector(0, 0, 0), Vector(0, 0, 5), Vector(0, -2, 7)};
  // With false each corner's normal is its position normalised ((3,0,4) gives (0.6,0,0.8), the
  // origin gives zero); with true only the xy part is normalised, so (0,-2,7) gives (0,-1,0) and
  // (0,0,5) gives zero.
  m.AddQuad(corners, kColour, false);
  m.AddQuad(corners, kColour, true);
  const Vector want[8] = {Vector(0.6, 0, 0.8), Vector(), Vector(0, 0, 1), Vector(0, -2, 7) / std::sqrt(53.0),
                          Vector(1, 0, 0),     Vector(), Vector(),        Vector(0, -1, 0)};
  ASSERT_EQ(m.quadNormals.size(), 8u);
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR((m.quadNormals[i] - want[i]).GetLength(), 0.0, 1e-15) << i;

  m.AddPoint(Vector(0.1, 1.0 / 3.0, -2.5));
  ASSERT_EQ(m.points.size(), 1u);
  // Points are stored as Vector32, so each coordinate rounds to float.
  EXPECT_EQ(m.points[0], Vector32(0.1f, 1.0f / 3.0f, -2.5f));

  // Clear empties the arrays and keeps the numbers
  m.BuildSphere(70.0, PI, 0.0, PI05, kColour);
  // Clear empties all five arrays but keeps valid and the recorded numbers.
  m.Clear();
  EXPECT_TRUE(m.points.empty() && m.linePoints.empty() && m.quadPoints.empty() && m.quadColors.empty() &&
              m.quadNormals.empty());
  EXPECT_TRUE(m.valid);
  EXPECT_EQ(m.span, PI);
}

// ---------------------------------------------------------------------------------------------
// Drawing

TEST(PreviewMesh, NewRecordDrawsNothing)
{
  BaseDraw bd;
  const PreviewMesh m;
  m.DrawLines(bd);
  m.DrawQuads(bd);
  m.DrawPoints(bd);
  // A default-constructed mesh has empty arrays, so none of the three draw methods issues a call.
  EXPECT_TRUE(hostrt::DrawRecords(bd).empty());
}

TEST(PreviewMesh, DrawsEverySegmentAndQuadInTheCallersState)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, 0.0, PI05, kColour);
  BaseDraw bd;
  const Matrix mg = MatrixMove(Vector(0, 0, 200)) * MatrixRotX(PI05);
  bd.SetMatrix_Matrix(nullptr, mg);
  bd.SetTransparency(-240);
  // Records are cleared after setting the state so that only the mesh's own calls are counted.
  hostrt::ClearDrawRecords(bd);

  m.DrawLines(bd);
  m.DrawQuads(bd);
  const auto& records = hostrt::DrawRecords(bd);
  // One Line call per segment followed by one Poly call per quad, each taking the caller's matrix
  // and transparency.
  ASSERT_EQ(records.size(), 137u + 370u);
  for (size_t k = 0; k < 137; ++k)
  {
    const hostrt::DrawRecord& r = records[k];
    ASSERT_EQ(r.call, hostrt::DrawCall::Line);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.points[0], m.linePoints[2 * k]);
    EXPECT_EQ(r.points[1], m.linePoints[2 * k + 1]);
  }
  for (size_t q = 0; q < 370; ++q)
  {
    const hostrt::DrawRecord& r = records[137 + q];
    ASSERT_EQ(r.call, hostrt::DrawCall::Poly);
    EXPECT_EQ(r.flags, 0);
    ASSERT_EQ(r.points.size(), 4u);
    ASSERT_EQ(r.colors.size(), 4u);
    ASSERT_EQ(r.normals.size(), 4u);
    EXPECT_EQ(r.points[3], m.quadPoints[4 * q + 3]);
    EXPECT_EQ(r.normals[2], m.quadNormals[4 * q + 2]);
    EXPECT_EQ(r.state.matrix, mg);
    EXPECT_EQ(r.state.transparency, -240);
  }

  m.AddPoint(Vector(1, 2, 3));
  m.AddPoint(Vector(4, 5, 6));
  m.DrawPoints(bd);
  const hostrt::DrawRecord& cloud = hostrt::DrawRecords(bd).back();
  // All points go out in a single PointArray call without colours or normals.
  EXPECT_EQ(cloud.call, hostrt::DrawCall::PointArray);
  EXPECT_EQ(cloud.points, (std::vector<Vector>{Vector(1, 2, 3), Vector(4, 5, 6)}));
  EXPECT_TRUE(cloud.colors.empty());
  EXPECT_TRUE(cloud.normals.empty());
}

TEST(PreviewMesh, RecordRasterisesToAPicture)
{
  PreviewMesh m;
  m.BuildSphere(70.0, PI2, 0.0, PI05, kColour);
  BaseDraw bd;
  bd.SetPen(kColour);
  bd.SetMatrix_Matrix(nullptr, Matrix());
  m.DrawLines(bd);
  bd.SetTransparency(-240);
  m.DrawQuads(bd);

  hostrt::ViewCamera camera;
  camera.mg = MatrixMove(Vector(0, -150, -250)) * MatrixRotX(0.5);
  camera.width = 320;
  camera.height = 240;
  camera.focal = 300.0;
  const std::filesystem::path png = std::filesystem::temp_directory_path() / "pantor_preview_mesh_dome.png";
  std::string error;
  ASSERT_TRUE(hostrt::RasteriseDrawRecords(hostrt::DrawRecords(bd), camera, png.string(), &error)) << error;
  // The rendered PNG must exceed 1000 bytes; the file is removed afterwards.
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  std::filesystem::remove(png);

  // A path below a non-directory cannot be written, so rasterising returns false and fills in the
  // error text.
  EXPECT_FALSE(hostrt::RasteriseDrawRecords(hostrt::DrawRecords(bd), camera, "/dev/null/dir/x.png", &error));
  EXPECT_FALSE(error.empty());
}
}  // namespace

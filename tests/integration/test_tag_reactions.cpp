// The camera tag's reactions to edits, to the host's evaluation and to its bitmap and icon requests, through the
// module.
#include <cmath>
#include <string>

#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
constexpr Float kDegree = PI / 180.0;
// Compared with != below, so a case with this value skips the longitude check.
constexpr Float kAny = 1e9;  // an angle the case does not fix (the longitude at a pole)

class TagReactionsTest : public TaggedCameraScene
{
protected:
  // The camera's own container, so writes through it change the camera directly.
  BaseContainer& Camera() { return *camera->GetDataInstance(); }
  std::string Resource(const char* file) { return std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23/res/" + file; }
};

TEST_F(TagReactionsTest, EditedLatitudeLimitStaysOneDegreeFromTheOther)
{
  struct Case
  {
    const char* name;
    Float min, max;  // before the edit
    Int32 edited;
    Float value;
    Float expectMin, expectMax;
  };
  // An edited limit that crosses or meets the other is moved to one degree from it while the
  // unedited one stays: 80 for the lower becomes 60 - 1 = 59, and -89.5 for the upper becomes -60
  // + 1 = -59. An ordered pair closer than a degree, as 10 and 10.5, is kept as given.
  const Case cases[] = {
    {"lower above upper", -60 * kDegree, 60 * kDegree, PANTORTAG_PANORAMA_LAT_MIN, 80 * kDegree, 59 * kDegree,
     60 * kDegree},
    {"upper below lower", -60 * kDegree, 60 * kDegree, PANTORTAG_PANORAMA_LAT_MAX, -89.5 * kDegree, -60 * kDegree,
     -59 * kDegree},
    {"upper set equal to lower", -60 * kDegree, 60 * kDegree, PANTORTAG_PANORAMA_LAT_MAX, -60 * kDegree,
     -60 * kDegree, -59 * kDegree},
    {"ordered but closer than a degree", -60 * kDegree, 10.5 * kDegree, PANTORTAG_PANORAMA_LAT_MIN, 10 * kDegree,
     10 * kDegree, 10.5 * kDegree},
    // With the upper limit at the south pole the pole wins over the step: no range is left.
    {"lower set to the south pole", -PI05 - 1.0, -PI05, PANTORTAG_PANORAMA_LAT_MIN, -PI05, -PI05, -PI05},
    {"lower set above the south pole", -PI05 - 1.0, -PI05, PANTORTAG_PANORAMA_LAT_MIN, 0.3, -PI05, -PI05},
  };
  Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_PANORAMA);
  Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, true);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MIN, c.min);
    Tag().SetFloat(PANTORTAG_PANORAMA_LAT_MAX, c.max);
    // Set the way a user edit arrives, so the tag's edit handling runs; the vertical field of view
    // is read with no Evaluate in between.
    SetByUser(c.edited, GeData(c.value));
    EXPECT_NEAR(Tag().GetFloat(PANTORTAG_PANORAMA_LAT_MIN), c.expectMin, 1e-7);
    EXPECT_NEAR(Tag().GetFloat(PANTORTAG_PANORAMA_LAT_MAX), c.expectMax, 1e-7);
    // The aspect follows at once.
    EXPECT_DOUBLE_EQ(Tag().GetFloat(PANTORTAG_PANORAMA_VFOV),
                     Tag().GetFloat(PANTORTAG_PANORAMA_LAT_MAX) - Tag().GetFloat(PANTORTAG_PANORAMA_LAT_MIN));
  }
}

TEST_F(TagReactionsTest, PadPositionBecomesViewingDirection)
{
  struct Case
  {
    const char* name;
    Int32 projection;
    Int32 fulldome;
    Float x, y;
    Float latitude, longitude;
  };
  // Panorama longitude is (x - 0.5) * 2 PI with the left edge at +PI, e.g. x 0.3 gives -0.4 PI,
  // and latitude is (0.5 - y) * PI, e.g. y 0.2 gives 0.3 PI. Fisheye longitude is (x - 0.5) * PI,
  // so the right edge gives PI / 2.
  const Case cases[] = {
    {"panorama centre", PANTORTAG_PROJECTION_PANORAMA, 0, 0.5, 0.5, 0.0, 0.0},
    {"panorama three quarters", PANTORTAG_PROJECTION_PANORAMA, 0, 0.75, 0.5, 0.0, PI05},
    {"panorama top", PANTORTAG_PROJECTION_PANORAMA, 0, 0.5, 0.0, PI05, kAny},
    {"panorama left edge", PANTORTAG_PROJECTION_PANORAMA, 0, 0.0, 0.5, 0.0, PI},
    {"panorama anywhere", PANTORTAG_PROJECTION_PANORAMA, 0, 0.3, 0.2, 0.3 * PI, -0.4 * PI},
    {"cubemap takes the panorama map", PANTORTAG_PROJECTION_CUBEMAP, 0, 0.75, 0.5, 0.0, PI05},
    {"fisheye centre", PANTORTAG_PROJECTION_FISHEYE, 0, 0.5, 0.5, 0.0, 0.0},
    {"fisheye right edge", PANTORTAG_PROJECTION_FISHEYE, 0, 1.0, 0.5, 0.0, PI05},
    {"fulldome centre", PANTORTAG_PROJECTION_FISHEYE, 1, 0.5, 0.5, PI05, kAny},
    {"fulldome bottom centre", PANTORTAG_PROJECTION_FISHEYE, 1, 0.5, 1.0, 0.0, 0.0},
    {"fulldome top centre", PANTORTAG_PROJECTION_FISHEYE, 1, 0.5, 0.0, 0.0, PI},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    Tag().SetInt32(PANTORTAG_PROJECTION, c.projection);
    Tag().SetInt32(PANTORTAG_FISHEYE_FULLDOME, c.fulldome);
    const Int32 redraws = hostrt::DrawViewsCount();
    SetByUser(PANTORTAG_STEREO_DIRECTION_PAD, GeData(Vector(c.x, c.y, 0.0)));
    EXPECT_NEAR(Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LAT), c.latitude, 1e-9);
    if (c.longitude != kAny)
    {
      EXPECT_NEAR(Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LON), c.longitude, 1e-9);
    }
    // Each pad edit asks for exactly one redraw.
    EXPECT_EQ(hostrt::DrawViewsCount(), redraws + 1);
  }
}

TEST_F(TagReactionsTest, PadDoubleClickResetsPadAndDirection)
{
  for (Int32 fulldome : {0, 1})
  {
    SCOPED_TRACE(fulldome ? "fulldome" : "fisheye");
    Tag().SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
    Tag().SetInt32(PANTORTAG_FISHEYE_FULLDOME, fulldome);
    // Moves the direction away from zero first so that the reset below can be seen.
    SetByUser(PANTORTAG_STEREO_DIRECTION_PAD, GeData(Vector(0.9, 0.2, 1.0)));
    ASSERT_NE(Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LON), 0.0);
    // Negative coordinates act as the reset: the pad returns to the centre, or for fulldome to
    // bottom centre, which maps to latitude 0 and longitude 0 as well.
    SetByUser(PANTORTAG_STEREO_DIRECTION_PAD, GeData(Vector(-1.0, -1.0, 1.0)));
    EXPECT_EQ(Tag().GetVector(PANTORTAG_STEREO_DIRECTION_PAD), Vector(0.5, fulldome ? 1.0 : 0.5, 1.0));
    EXPECT_EQ(Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LAT), 0.0);
    EXPECT_EQ(Tag().GetFloat(PANTORTAG_STEREO_DIRECTION_LON), 0.0);
  }
}

TEST_F(TagReactionsTest, PresetAdaptsCameraAndRenderEffect)
{
  struct Case
  {
    Int32 preset;
    Bool cameraSwitchAfter;
    Int32 maskAfter;
  };
  // Only the cubemap preset leaves the camera's preset switch on, and only little planet clears
  // the mask.
  const Case cases[] = {
    {ID_PANTOR_CREATE_FULLDOME, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_FISHEYE, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_PANORAMA, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_CYLINDRICAL, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_LITTLEPLANET, false, PANTOR360CAM_MASK_NONE},
    {ID_PANTOR_CREATE_CUBEMAP, true, PANTOR360CAM_MASK_CIRCLE},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.preset);
    Camera().SetBool(CAMERAOBJECT_PRESET_SWITCH, true);
    Effect().SetInt32(PANTOR360CAM_MASK, PANTOR360CAM_MASK_CIRCLE);
    // Set through SetParameter, not as a user edit, and the preset reaction still follows.
    tag->SetParameter(DescID(PANTORTAG_PRESET), GeData(c.preset), DESCFLAGS_SET::NONE);
    EXPECT_EQ(Camera().GetBool(CAMERAOBJECT_PRESET_SWITCH), c.cameraSwitchAfter);
    EXPECT_EQ(Effect().GetInt32(PANTOR360CAM_MASK), c.maskAfter);
  }
}

TEST_F(TagReactionsTest, ProtectionTagFollowsTheFlagAndTheFlagFollowsTheTag)
{
  // The flag adds and removes the protection tag at once, as the camera's first tag.
  SetByUser(PANTORTAG_PROTECT_CAMERA, GeData(true));
  ASSERT_NE(camera->GetFirstTag(), nullptr);
  EXPECT_EQ(camera->GetFirstTag()->GetType(), Tprotection);
  // A second press of the flag adds no second protection tag.
  SetByUser(PANTORTAG_PROTECT_CAMERA, GeData(true));
  EXPECT_EQ(camera->GetTag(Tprotection, 1), nullptr);
  SetByUser(PANTORTAG_PROTECT_CAMERA, GeData(false));
  EXPECT_EQ(camera->GetTag(Tprotection), nullptr);

  // A protection tag added or deleted by hand switches the flag at the next evaluation.
  camera->InsertTag(BaseTag::Alloc(Tprotection));
  Evaluate();
  EXPECT_TRUE(Tag().GetBool(PANTORTAG_PROTECT_CAMERA));
  BaseTag* protection = camera->GetTag(Tprotection);
  BaseTag::Free(protection);
  Evaluate();
  EXPECT_FALSE(Tag().GetBool(PANTORTAG_PROTECT_CAMERA));
}

TEST_F(TagReactionsTest, EvaluationSetsCameraStereoModeAndPadMap)
{
  struct Case
  {
    Bool stereo;
    Int32 projection;
    Int32 cameraMode;
    Float padZ;
  };
  const Case cases[] = {
    {true, PANTORTAG_PROJECTION_FISHEYE, 1, 1.0},     {false, PANTORTAG_PROJECTION_PANORAMA, 0, 0.0},
    {true, PANTORTAG_PROJECTION_CUBEMAP, 1, 0.0},     {false, PANTORTAG_PROJECTION_CYLINDRICAL, 0, 0.0},
    {false, PANTORTAG_PROJECTION_FISHEYE, 0, 1.0},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.projection) + (c.stereo ? ", stereo" : ", mono"));
    SetStereo(c.stereo);
    Tag().SetInt32(PANTORTAG_PROJECTION, c.projection);
    Tag().SetVector(PANTORTAG_STEREO_DIRECTION_PAD, Vector(0.25, 0.75, 0.5));
    // A mode outside 0 and 1, so the expected value can only come from the evaluation.
    Camera().SetInt32(CAMERAOBJECT_STEREO_MODE, 7);
    Evaluate();
    EXPECT_EQ(Camera().GetInt32(CAMERAOBJECT_STEREO_MODE), c.cameraMode);
    // The pad keeps x and y; z becomes 1 for the fisheye and 0 for every other projection, stereo
    // or not.
    EXPECT_EQ(Tag().GetVector(PANTORTAG_STEREO_DIRECTION_PAD), Vector(0.25, 0.75, c.padZ));
  }
}

TEST_F(TagReactionsTest, StereoMapPreviewIsASolidRedSquare)
{
  DescriptionGetBitmap request{DescID(PANTORTAG_STEREO_MAP_PREVIEW), nullptr};
  EXPECT_TRUE(tag->Message(MSG_DESCRIPTION_GETBITMAP, &request));
  ASSERT_NE(request._bmp, nullptr);
  EXPECT_EQ(request._bmp->GetBw(), 50);
  EXPECT_EQ(request._bmp->GetBh(), 50);
  for (Int32 y = 0; y < 50; ++y)
    for (Int32 x = 0; x < 50; ++x)
    {
      UInt16 r, g, b;
      request._bmp->GetPixel(x, y, &r, &g, &b);
      ASSERT_EQ(r, 255) << x << "," << y;
      // The channels are unsigned, so a zero sum means green and blue are both 0.
      ASSERT_EQ(g + b, 0) << x << "," << y;
    }
  // The bitmap handed back belongs to the caller.
  BaseBitmap::Free(request._bmp);

  DescriptionGetBitmap other{DescID(PANTORTAG_STEREO_DIRECTION_PAD), nullptr};
  EXPECT_TRUE(tag->Message(MSG_DESCRIPTION_GETBITMAP, &other));
  // The message is still answered for other descriptions, but no bitmap is given.
  EXPECT_EQ(other._bmp, nullptr);
}

TEST_F(TagReactionsTest, IconIsOffWhileTagOrCameraIsOff)
{
  AutoAlloc<BaseBitmap> on, off;
  ASSERT_EQ(on->Init(Filename(Resource("pantortag.tif").c_str())), IMAGERESULT::OK);
  ASSERT_EQ(off->Init(Filename(Resource("pantortag_off.tif").c_str())), IMAGERESULT::OK);
  // Two pictures match when their sizes agree and every pixel's three float channels are equal; a
  // null first picture never matches.
  const auto samePicture = [](const BaseBitmap* a, const BaseBitmap* b) {
    if (!a || a->GetBw() != b->GetBw() || a->GetBh() != b->GetBh())
      return false;
    for (Int32 y = 0; y < a->GetBh(); ++y)
      for (Int32 x = 0; x < a->GetBw(); ++x)
      {
        Float32 pa[3], pb[3];
        a->GetPixelF(x, y, pa);
        b->GetPixelF(x, y, pb);
        if (pa[0] != pb[0] || pa[1] != pb[1] || pa[2] != pb[2])
          return false;
      }
    return true;
  };

  struct Case
  {
    Bool enabled;
    MODE cameraMode;
    Bool iconOn;
  };
  const Case cases[] = {
    {true, MODE::UNDEF, true}, {true, MODE::ON, true}, {true, MODE::OFF, false}, {false, MODE::ON, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.enabled ? "tag on" : "tag off") + ", camera mode " + std::to_string(Int32(c.cameraMode)));
    Tag().SetBool(PANTORTAG_ENABLE, c.enabled);
    camera->SetRenderMode(c.cameraMode);
    IconData icon;
    GetCustomIconData request{&icon, false};
    EXPECT_TRUE(tag->Message(MSG_GETCUSTOMICON, &request));
    EXPECT_TRUE(request.filled);
    EXPECT_TRUE(samePicture(icon.bmp, c.iconOn ? on : off));
    EXPECT_EQ(icon.x, 0);
    EXPECT_EQ(icon.y, 0);
    EXPECT_EQ(icon.w, 32);
    EXPECT_EQ(icon.h, 32);
    // The region shown is the whole picture, not a corner of it.
    EXPECT_EQ(icon.bmp->GetBw(), icon.w);
    EXPECT_EQ(icon.bmp->GetBh(), icon.h);
  }
}
}  // namespace

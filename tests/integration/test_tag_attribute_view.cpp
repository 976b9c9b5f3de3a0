// The camera tag's attribute view through the module: what is hidden and enabled, and the parameters that live
// in the render settings, the render effect and the camera.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host_access.h"
#include "tagged_camera_scene.h"
#include "tpantortag.h"
#include "vppantor360cam.h"

namespace
{
// The four projections that each combination test walks through.
constexpr Int32 kProjections[] = {PANTORTAG_PROJECTION_PANORAMA, PANTORTAG_PROJECTION_FISHEYE,
                                  PANTORTAG_PROJECTION_CYLINDRICAL, PANTORTAG_PROJECTION_CUBEMAP};
// Marks a rule that holds whatever the projection.
constexpr Int32 kAnyProjection = -1;

// The helpers below work on the tag, camera, effect and document set up by TaggedCameraScene.
class TagAttributeViewTest : public TaggedCameraScene
{
protected:
  // The description as the attribute view gets it; element ID -> attributes.
  std::map<Int32, BaseContainer> View()
  {
    // The description is fetched through the host, as the attribute view gets it. Each element is
    // keyed by the first level of its DescID, so a later element with the same id replaces an
    // earlier one.
    AutoAlloc<Description> description;
    EXPECT_TRUE(hostrt::GetNodeDescription(tag, description));
    std::map<Int32, BaseContainer> view;
    for (const Description::Element& e : HostAccess::Elements(*description))
      view[e.id[0].id] = e.attributes;
    return view;
  }
  // view.at throws for an id absent from the description, so a missing element fails the test
  // instead of reading as not hidden.
  Bool Hidden(const std::map<Int32, BaseContainer>& view, Int32 id) { return view.at(id).GetBool(DESC_HIDE); }
  Bool Enabled(Int32 id)
  {
    // Asks the tag's node data directly, with an empty value and no flags, as the attribute view
    // would.
    return tag->GetNodeData()->GetDEnabling(tag, DescID(id), GeData(), DESCFLAGS_ENABLE::NONE, nullptr);
  }
  // Reads through GetParameter, so a parameter that the tag keeps elsewhere comes back with the
  // value held there, not the value in the tag's own container.
  GeData Get(Int32 id)
  {
    GeData value;
    EXPECT_TRUE(tag->GetParameter(DescID(id), value, DESCFLAGS_GET::NONE));
    return value;
  }
  // The camera's own container, into which the tag copies stereo values.
  BaseContainer& Camera() { return *camera->GetDataInstance(); }
};

TEST_F(TagAttributeViewTest, SettingsOfOtherProjectionsAndTheWarningAreHidden)
{
  // Every projection, direction switch and effect state is combined, giving 4 x 2 x 2 = 16 views.
  for (Int32 p : kProjections)
    for (Bool direction : {false, true})
      for (Bool effectOn : {false, true})
      {
        SCOPED_TRACE("projection " + std::to_string(p) + (direction ? ", direction" : "") +
                     (effectOn ? ", effect on" : ", effect off"));
        Tag().SetInt32(PANTORTAG_PROJECTION, p);
        Tag().SetBool(PANTORTAG_STEREO_DIRECTION, direction);
        // Switching the effect on means clearing its disabled bit, and switching it off means
        // setting the bit.
        effectOn ? effect->DelBit(BIT_VPDISABLED) : effect->SetBit(BIT_VPDISABLED);
        const std::map<Int32, BaseContainer> view = View();

        // Each projection's group is shown only for that projection, and the fulldome switch is
        // shown only with the fisheye.
        EXPECT_EQ(Hidden(view, PANTORTAG_GROUP_PANORAMA), p != PANTORTAG_PROJECTION_PANORAMA);
        EXPECT_EQ(Hidden(view, PANTORTAG_GROUP_FISHEYE), p != PANTORTAG_PROJECTION_FISHEYE);
        EXPECT_EQ(Hidden(view, PANTORTAG_FISHEYE_FULLDOME), p != PANTORTAG_PROJECTION_FISHEYE);
        EXPECT_EQ(Hidden(view, PANTORTAG_GROUP_CYLINDRICAL), p != PANTORTAG_PROJECTION_CYLINDRICAL);
        EXPECT_EQ(Hidden(view, PANTORTAG_GROUP_CUBEMAP), p != PANTORTAG_PROJECTION_CUBEMAP);
        EXPECT_EQ(Hidden(view, PANTORTAG_STEREO_DIRECTION_PAD), !direction);
        // The warning is shown only while the effect is switched off.
        EXPECT_EQ(Hidden(view, PANTORTAG_VP_WARNING), effectOn);
        EXPECT_TRUE(Hidden(view, PANTORTAG_HIDDEN_ELEMENT));
        EXPECT_FALSE(Hidden(view, PANTORTAG_PROJECTION));
        // The aspect lines are labelled with the ratio texts the view has just refreshed.
        EXPECT_EQ(view.at(PANTORTAG_RATIO_MONO_LABEL).GetString(DESC_SHORT_NAME), Tag().GetString(PANTORTAG_RATIO_MONO_TEXT));
        EXPECT_EQ(view.at(PANTORTAG_RATIO_STEREO_LABEL).GetString(DESC_SHORT_NAME),
                  Tag().GetString(PANTORTAG_RATIO_STEREO_TEXT));
        // The mono ratio text is filled only while the effect is on and is empty while it is off.
        EXPECT_EQ(Tag().GetString(PANTORTAG_RATIO_MONO_TEXT).IsEmpty(), !effectOn);
      }
}

TEST_F(TagAttributeViewTest, EnablingFollowsTagEffectStereoAndProjection)
{
  // Parameters that need one projection, or stereoscopic rendering; every other one needs only the tag and
  // its render effect switched on. The stereo ratio counts as stereo: it is above 0 only then.
  struct Rule
  {
    std::vector<Int32> ids;
    Int32 projection;
    Bool stereo;
  };
  const Rule rules[] = {
    {{PANTORTAG_FISHEYE_FOV, PANTORTAG_FISHEYE_RENDER_SETTINGS}, PANTORTAG_PROJECTION_FISHEYE, false},
    {{PANTORTAG_PANORAMA_CUSTOM, PANTORTAG_PANORAMA_HFOV, PANTORTAG_PANORAMA_LAT_MIN, PANTORTAG_PANORAMA_LAT_MAX},
     PANTORTAG_PROJECTION_PANORAMA, false},
    {{PANTORTAG_CYLINDRICAL_ORIENTATION, PANTORTAG_CYLINDRICAL_FOV, PANTORTAG_CYLINDRICAL_HEIGHT,
      PANTORTAG_CYLINDRICAL_RADIUS},
     PANTORTAG_PROJECTION_CYLINDRICAL, false},
    {{PANTORTAG_CUBEMAP_RENDER_SETTINGS}, PANTORTAG_PROJECTION_CUBEMAP, false},
    {{PANTORTAG_STEREO_EYE_SEPARATION, PANTORTAG_STEREO_ZERO_PARALLAX, PANTORTAG_STEREO_CONVERGE,
      PANTORTAG_FISHEYE_FULLDOME, PANTORTAG_STEREO_OFFSET_MODE, PANTORTAG_STEREO_DIRECTION,
      PANTORTAG_STEREO_DIRECTION_LAT, PANTORTAG_STEREO_DIRECTION_LON, PANTORTAG_STEREO_NOTE, PANTORTAG_STEREO_MAP,
      PANTORTAG_STEREO_MAP_VALUE, PANTORTAG_STEREO_MAP_PREVIEW, PANTORTAG_STEREO_MAP_SHADER,
      PANTORTAG_STEREO_RENDER_SETTINGS, PANTORTAG_STEREO_DIRECTION_PAD, PANTORTAG_RATIO_STEREO},
     kAnyProjection, true},
  };
  // Maps each id to its rule; an id listed in two rules would keep the last one.
  std::map<Int32, const Rule*> ruleOf;
  for (const Rule& r : rules)
    for (Int32 id : r.ids)
      ruleOf[id] = &r;
  // Every element of the view and one of the host's own tag parameters.
  std::set<Int32> ids{EXPRESSION_PRIORITY};
  for (const auto& [id, attributes] : View())
    ids.insert(id);

  // The switches below the rules are on: custom panorama, convergence, direction, stereo map, shared switch.
  Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, true);
  Tag().SetBool(PANTORTAG_STEREO_MAP, true);
  Effect().SetBool(PANTOR360CAM_SHARED_SWITCH, true);
  // 4 projections x stereo x tag x effect give 32 combinations, and each one is checked for every
  // id.
  for (Int32 p : kProjections)
    for (Bool stereo : {false, true})
      for (Bool tagOn : {false, true})
        for (Bool effectOn : {false, true})
        {
          Tag().SetInt32(PANTORTAG_PROJECTION, p);
          SetStereo(stereo);
          Tag().SetBool(PANTORTAG_ENABLE, tagOn);
          effectOn ? effect->DelBit(BIT_VPDISABLED) : effect->SetBit(BIT_VPDISABLED);
          // The scene is evaluated after each change and before the enabling of any parameter is
          // read.
          Evaluate();
          for (Int32 id : ids)
          {
            SCOPED_TRACE("projection " + std::to_string(p) + (stereo ? ", stereo" : "") + (tagOn ? ", tag on" : "") +
                         (effectOn ? ", effect on" : "") + ": " + std::to_string(id));
            // By default a parameter is enabled only when both the effect and the tag are on. The
            // enable switch depends only on the effect, and the panorama's vertical field is never
            // enabled. A ruled id also needs its projection, and stereo for stereo rules. For
            // example, PANTORTAG_FISHEYE_FOV under the cylindrical projection is disabled even
            // with tag and effect on.
            Bool expected = effectOn && tagOn;
            if (id == PANTORTAG_ENABLE)
              expected = effectOn;
            else if (id == PANTORTAG_PANORAMA_VFOV)
              expected = false;
            else if (const auto r = ruleOf.find(id); r != ruleOf.end())
              expected = expected && (r->second->projection == kAnyProjection || r->second->projection == p) &&
                         (!r->second->stereo || stereo);
            EXPECT_EQ(Enabled(id), expected);
          }
        }
}

TEST_F(TagAttributeViewTest, SwitchesDisableWhatDependsOnThem)
{
  struct Case
  {
    const char* name;
    Int32 projection;
    void (*turnOff)(BaseContainer& tag, BaseContainer& effect);
    std::vector<Int32> disabled;
  };
  // Each case checks that its dependents are enabled with every switch on, then turns one switch
  // off and checks that they become disabled.
  const Case cases[] = {
    {"no convergence", PANTORTAG_PROJECTION_FISHEYE,
     [](BaseContainer& t, BaseContainer&) { t.SetInt32(PANTORTAG_STEREO_CONVERGE, 0); },
     {PANTORTAG_STEREO_ZERO_PARALLAX}},
    {"no direction", PANTORTAG_PROJECTION_FISHEYE,
     [](BaseContainer& t, BaseContainer&) { t.SetBool(PANTORTAG_STEREO_DIRECTION, false); },
     {PANTORTAG_STEREO_DIRECTION_LAT, PANTORTAG_STEREO_DIRECTION_LON, PANTORTAG_STEREO_DIRECTION_PAD}},
    {"no stereo map", PANTORTAG_PROJECTION_FISHEYE,
     [](BaseContainer& t, BaseContainer&) { t.SetBool(PANTORTAG_STEREO_MAP, false); },
     {PANTORTAG_STEREO_MAP_VALUE, PANTORTAG_STEREO_MAP_PREVIEW, PANTORTAG_STEREO_MAP_SHADER}},
    {"full panorama", PANTORTAG_PROJECTION_PANORAMA,
     [](BaseContainer& t, BaseContainer&) { t.SetBool(PANTORTAG_PANORAMA_CUSTOM, false); },
     {PANTORTAG_PANORAMA_HFOV, PANTORTAG_PANORAMA_LAT_MIN, PANTORTAG_PANORAMA_LAT_MAX}},
    {"shared switch off in the effect", PANTORTAG_PROJECTION_FISHEYE,
     [](BaseContainer&, BaseContainer& e) { e.SetBool(PANTOR360CAM_SHARED_SWITCH, false); },
     {PANTORTAG_VP_SHARED_VALUE}},
    {"no ratio", PANTORTAG_PROJECTION_CUBEMAP,
     [](BaseContainer&, BaseContainer& e) { e.SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, 9); },
     {PANTORTAG_RATIO_MONO, PANTORTAG_RATIO_STEREO, PANTORTAG_SET_RES_KEEP_WIDTH, PANTORTAG_SET_RES_KEEP_HEIGHT}},
  };
  // Stereo stays on in every case, so no stereo dependent is disabled by stereo itself.
  SetStereo(true);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Every switch is reset at the start of a case, so a switch turned off by an earlier case does
    // not carry into this one.
    Tag().SetInt32(PANTORTAG_PROJECTION, c.projection);
    Tag().SetInt32(PANTORTAG_STEREO_CONVERGE, 1);
    Tag().SetBool(PANTORTAG_STEREO_DIRECTION, true);
    Tag().SetBool(PANTORTAG_STEREO_MAP, true);
    Tag().SetBool(PANTORTAG_PANORAMA_CUSTOM, true);
    Effect().SetBool(PANTOR360CAM_SHARED_SWITCH, true);
    Effect().SetInt32(PANTOR360CAM_CUBEMAP_LAYOUT, PANTOR360CAM_LAYOUT_CROSS_HORIZONTAL);
    Evaluate();
    for (Int32 id : c.disabled)
      EXPECT_TRUE(Enabled(id)) << id;
    c.turnOff(Tag(), Effect());
    Evaluate();
    for (Int32 id : c.disabled)
      EXPECT_FALSE(Enabled(id)) << id;
  }
}

TEST_F(TagAttributeViewTest, StereoSwitchLivesInTheRenderSettings)
{
  // The dirty count of the effect's description is taken first. Setting stereo through the tag
  // must raise it, and must write RDATA_STEREO in the render settings while the tag's own entry
  // stays false.
  const UInt32 dirty = effect->GetDirty(DIRTYFLAGS::DESCRIPTION);
  SetByUser(PANTORTAG_STEREO, GeData(true));
  EXPECT_TRUE(doc->GetActiveRenderData()->GetData().GetBool(RDATA_STEREO));
  EXPECT_FALSE(Tag().GetBool(PANTORTAG_STEREO));
  EXPECT_TRUE(Get(PANTORTAG_STEREO).GetBool());
  EXPECT_GT(effect->GetDirty(DIRTYFLAGS::DESCRIPTION), dirty);

  // Stereo switched off in the render settings is seen through the tag's parameter.
  SetStereo(false);
  EXPECT_FALSE(Get(PANTORTAG_STEREO).GetBool());
}

TEST_F(TagAttributeViewTest, SharedSwitchAndValueLiveInTheRenderEffect)
{
  // The shared switch and value written through the tag land in the effect's container, while the
  // tag's own entries keep their defaults. Changes made in the effect are then read back through
  // the tag.
  SetByUser(PANTORTAG_VP_SHARED_SWITCH, GeData(true));
  SetByUser(PANTORTAG_VP_SHARED_VALUE, GeData(Int32(7)));
  EXPECT_TRUE(Effect().GetBool(PANTOR360CAM_SHARED_SWITCH));
  EXPECT_EQ(Effect().GetInt32(PANTOR360CAM_SHARED_VALUE), 7);
  EXPECT_FALSE(Tag().GetBool(PANTORTAG_VP_SHARED_SWITCH));
  EXPECT_EQ(Tag().GetInt32(PANTORTAG_VP_SHARED_VALUE), 0);

  Effect().SetBool(PANTOR360CAM_SHARED_SWITCH, false);
  Effect().SetInt32(PANTOR360CAM_SHARED_VALUE, 3);
  EXPECT_FALSE(Get(PANTORTAG_VP_SHARED_SWITCH).GetBool());
  EXPECT_EQ(Get(PANTORTAG_VP_SHARED_VALUE).GetInt32(), 3);
}

TEST_F(TagAttributeViewTest, StereoMapPreviewValueNamesTheTagAndTheButton)
{
  // The bitmap button value names the tag as its node and the preview parameter as its id.
  const GeData value = Get(PANTORTAG_STEREO_MAP_PREVIEW);
  const auto* button = value.GetCustomDataType<BitmapButtonStruct>(CUSTOMDATATYPE_BITMAPBUTTON);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->node, tag);
  EXPECT_EQ(button->id[0].id, PANTORTAG_STEREO_MAP_PREVIEW);
}

TEST_F(TagAttributeViewTest, StereoValuesAreCopiedToTheCameraWhenTheyDiffer)
{
  struct Case
  {
    Int32 param, cameraParam;
    Float before, written;
  };
  // 0.0 equals -0.0: a camera that holds -0.0 keeps its sign when the tag writes 0.0.
  const Case cases[] = {
    {PANTORTAG_STEREO_EYE_SEPARATION, CAMERAOBJECT_STEREO_EYESEPARATION, -0.0, 0.0},
    {PANTORTAG_STEREO_EYE_SEPARATION, CAMERAOBJECT_STEREO_EYESEPARATION, 6.5, 8.0},
    {PANTORTAG_STEREO_EYE_SEPARATION, CAMERAOBJECT_STEREO_EYESEPARATION, std::nan(""), 5.0},
    {PANTORTAG_STEREO_ZERO_PARALLAX, CAMERAOBJECT_STEREO_ZERO_PARALLAX, -0.0, 0.0},
    {PANTORTAG_STEREO_ZERO_PARALLAX, CAMERAOBJECT_STEREO_ZERO_PARALLAX, 1000.0, 250.0},
  };
  // For each case the camera is set to the before value and the user writes a new value through
  // the tag. The camera takes the new value only when it differs: -0.0 equals 0.0, so the camera
  // keeps -0.0, while NaN never compares equal, so 5.0 is written.
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.param) + " from " + std::to_string(c.before) + " to " + std::to_string(c.written));
    Camera().SetFloat(c.cameraParam, c.before);
    SetByUser(c.param, GeData(c.written));
    EXPECT_EQ(Tag().GetFloat(c.param), c.written);
    const Float now = Camera().GetFloat(c.cameraParam);
    // c.before == c.written holds only for the -0.0 cases, whose camera value must still be
    // negative zero.
    if (c.before == c.written)
      EXPECT_TRUE(std::signbit(now));
    else
      EXPECT_EQ(now, c.written);
  }
  // Any nonzero convergence (5 or 1) sets the camera's stereo placement to 1, and 0 sets it to 0.
  // The order 5, 0, 1 makes every step change the camera's value.
  for (Int32 converge : {5, 0, 1})
  {
    SetByUser(PANTORTAG_STEREO_CONVERGE, GeData(converge));
    EXPECT_EQ(Camera().GetInt32(CAMERAOBJECT_STEREO_PLACEMENT), converge != 0 ? 1 : 0);
  }
}
}  // namespace

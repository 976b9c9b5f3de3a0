// The camera-preset commands run as from the menu: the tag they add, what they write and in which order,
// the camera changes, and the one undo step that takes it all back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "c4d.h"
#include "host_commands.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "tpantortag.h"

namespace
{
constexpr Float kHalfPi = 1.5707963267948966;

class PresetCommandTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    std::string error;
    ASSERT_NE(hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error), nullptr)
      << error;
    // The reset gives a fresh active document, and the pointer has to be fetched again after every
    // reset, as the preset loop does for each row.
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
    // Every tag parameter written through the parameter interface, with the tag's container at that moment
    // (the expression priority that a new tag sets up for itself aside).
    hostrt::SetPostSetObserver([this](BaseList2D* node, const DescID& id) {
      // Only writes to the camera tag are kept, and each keeps a copy of the tag's container as it
      // was at that write. A later comparison can then show what the tag held when its preset ID
      // arrived.
      if (node->GetType() == ID_PANTORTAG && id[0].id != EXPRESSION_PRIORITY)
        postSets.push_back({id[0].id, node->GetData()});
    });
  }
  void TearDown() override
  {
    // The observer captures this fixture, so it is removed before the documents go and nothing is
    // recorded into a fixture that is being torn down.
    hostrt::SetPostSetObserver(nullptr);
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
  }

  // With no parent and no predecessor, the camera goes into the document at the top level. The
  // document then owns it, and the returned pointer stays valid until the next reset.
  CameraObject* AddCamera(const Vector& pos, const Vector& rot)
  {
    CameraObject* cam = CameraObject::Alloc();
    doc->InsertObject(cam, nullptr, nullptr);
    cam->SetRelPos(pos);
    cam->SetRelRot(rot);
    return cam;
  }

  // The container of a tag as it comes from the allocator: the defaults.
  BaseContainer Defaults()
  {
    // A tag made outside any document gives the allocator's defaults. If allocation fails, the
    // EXPECT records it and an empty container is returned, so the comparisons that follow fail
    // rather than crash.
    BaseTag* fresh = BaseTag::Alloc(ID_PANTORTAG);
    EXPECT_NE(fresh, nullptr);
    BaseContainer bc = fresh ? fresh->GetData() : BaseContainer();
    BaseTag::Free(fresh);
    return bc;
  }

  // Reducing the undo entries to their types lets a whole step be compared with a single
  // EXPECT_EQ.
  static std::vector<UNDOTYPE> StepTypes(const std::vector<hostrt::UndoEntry>& step)
  {
    std::vector<UNDOTYPE> types;
    for (const auto& e : step)
      types.push_back(e.type);
    return types;
  }

  // One recorded parameter write: the first level of its DescID and a snapshot of the tag's
  // container.
  struct PostSet
  {
    Int32 id;
    BaseContainer tagData;
  };

  BaseDocument* doc = nullptr;
  std::vector<PostSet> postSets;
};

// One container entry a preset is expected to set, with its expected value.
struct TagWrite
{
  Int32 id;
  GeData value;
};

struct PresetRow
{
  Int32 command;
  std::vector<TagWrite> values;  // in the order written
  // Whether the undo step records a camera change after the new tag; this is true wherever the
  // preset alters rotation or focus.
  bool changesCamera;
  Vector rotation;  // expected afterwards
  Float focus;      // expected afterwards
};

// Every row starts from a fresh document holding one selected camera, so tags from earlier rows
// cannot be found.
TEST_F(PresetCommandTest, EachPresetWritesItsIdFirstThenItsValuesAndChangesTheCameraInOneUndoStep)
{
  // The position must survive every preset, while the rotation survives only presets that leave
  // the camera's heading alone.
  const Vector before(0.1, 0.2, 0.3), where(10.0, 20.0, 30.0);
  const GeData domePad(Vector(0.5, 0.5, 1.0));
  // The fulldome turns the camera to (0, kHalfPi, 0) and the little planet to (0, -kHalfPi, 0).
  // Fisheye keeps the heading but still counts as a camera change, because its focus goes from 36
  // to 8. Panorama and cylindrical leave the focus at 36, and cubemap sets it to 18.
  const std::vector<PresetRow> rows = {
    {ID_PANTOR_CREATE_FULLDOME,
     {{PANTORTAG_PROJECTION, GeData(Int32(1))}, {PANTORTAG_FISHEYE_FULLDOME, GeData(Int32(1))},
      {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(2))}, {PANTORTAG_STEREO_DIRECTION_PAD, domePad},
      {PANTORTAG_PROTECT_CAMERA, GeData(Int32(1))}},
     true, Vector(0.0, kHalfPi, 0.0), 8.0},
    {ID_PANTOR_CREATE_FISHEYE,
     {{PANTORTAG_PROJECTION, GeData(Int32(1))}, {PANTORTAG_FISHEYE_FULLDOME, GeData(Int32(0))},
      {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(3))}, {PANTORTAG_STEREO_DIRECTION_PAD, domePad}},
     true, before, 8.0},
    {ID_PANTOR_CREATE_LITTLEPLANET,
     {{PANTORTAG_FISHEYE_FOV, GeData(Float(5.497786998748779))}, {PANTORTAG_PROJECTION, GeData(Int32(1))},
      {PANTORTAG_FISHEYE_FULLDOME, GeData(Int32(0))}, {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(3))},
      {PANTORTAG_STEREO_DIRECTION_PAD, domePad}},
     true, Vector(0.0, -kHalfPi, 0.0), 8.0},
    {ID_PANTOR_CREATE_PANORAMA,
     {{PANTORTAG_PROJECTION, GeData(Int32(0))}, {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(2))}},
     false, before, 36.0},
    {ID_PANTOR_CREATE_CYLINDRICAL,
     {{PANTORTAG_PROJECTION, GeData(Int32(2))}, {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(2))}},
     false, before, 36.0},
    {ID_PANTOR_CREATE_CUBEMAP,
     {{PANTORTAG_PROJECTION, GeData(Int32(3))}, {PANTORTAG_STEREO_OFFSET_MODE, GeData(Int32(2))}},
     true, before, 18.0},
  };
  for (const PresetRow& row : rows)
  {
    SCOPED_TRACE(row.command);
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
    CameraObject* cam = AddCamera(where, before);
    doc->SetActiveObject(cam);
    const BaseContainer defaults = Defaults();
    // Cleared last, just before the command, so that only the command's own writes are counted.
    postSets.clear();

    ASSERT_EQ(hostrt::ExecuteCommand(row.command, doc), hostrt::CommandResult::True);

    // The selected camera carries the new tag, which is the active tag.
    BaseTag* tag = cam->GetFirstTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetType(), ID_PANTORTAG);
    // The new tag is the camera's only tag, and the camera is still the document's only object.
    EXPECT_EQ(tag->GetNext(), nullptr);
    EXPECT_EQ(doc->GetActiveTag(), tag);
    EXPECT_TRUE(tag->GetBit(BIT_ACTIVE));
    EXPECT_EQ(doc->GetFirstObject(), cam);
    EXPECT_EQ(cam->GetNext(), nullptr);

    // Only the preset's ID went through the parameter interface, while the tag still held its defaults.
    ASSERT_EQ(postSets.size(), 1u);
    EXPECT_EQ(postSets[0].id, PANTORTAG_PRESET);
    BaseContainer expected = defaults;
    expected.SetInt32(PANTORTAG_PRESET, row.command);
    // The snapshot equals the defaults plus the preset ID, so the ID was written before any of the
    // preset's values.
    EXPECT_TRUE(postSets[0].tagData == expected);

    // Then the values, straight into the container, and nothing else.
    for (const TagWrite& w : row.values)
      expected.SetData(w.id, w.value);
    EXPECT_TRUE(*tag->GetDataInstance() == expected);

    EXPECT_EQ(cam->GetRelPos(), where);
    EXPECT_EQ(cam->GetRelRot(), row.rotation);
    EXPECT_EQ(cam->GetFocus(), row.focus);

    // One step: the new tag, and the camera's change only for presets that change it.
    std::vector<UNDOTYPE> step = {UNDOTYPE::NEWOBJ};
    // The expected step is NEWOBJ for the tag, followed by CHANGE only for presets that alter the
    // camera.
    if (row.changesCamera)
      step.push_back(UNDOTYPE::CHANGE);
    EXPECT_EQ(StepTypes(hostrt::LastUndoStep(doc)), step);

    // A single undo restores the tag, the rotation and the default focus of 36. A second undo then
    // fails, which shows the command made only one step.
    ASSERT_TRUE(doc->DoUndo());
    EXPECT_EQ(cam->GetFirstTag(), nullptr);
    EXPECT_EQ(cam->GetRelPos(), where);
    EXPECT_EQ(cam->GetRelRot(), before);
    EXPECT_EQ(cam->GetFocus(), 36.0);
    EXPECT_FALSE(doc->DoUndo());
  }
}

TEST_F(PresetCommandTest, WithoutASelectedCameraANewOneGoesOnTopAndUndoRemovesIt)
{
  BaseObject* other = BaseObject::Alloc(Onull);
  doc->InsertObject(other, nullptr, nullptr);
  // In both cases no camera is selected: first nothing at all, then a null object.
  for (BaseObject* selected : {static_cast<BaseObject*>(nullptr), other})
  {
    SCOPED_TRACE(selected ? "a null selected" : "nothing selected");
    doc->SetActiveObject(selected);
    ASSERT_EQ(hostrt::ExecuteCommand(ID_PANTOR_CREATE_FULLDOME, doc), hostrt::CommandResult::True);

    BaseObject* cam = doc->GetFirstObject();
    ASSERT_NE(cam, other);
    EXPECT_TRUE(cam->IsInstanceOf(Ocamera));
    // The new camera is inserted at the top, ahead of the object that was already there.
    EXPECT_EQ(cam->GetNext(), other);
    ASSERT_NE(cam->GetFirstTag(), nullptr);
    EXPECT_EQ(cam->GetFirstTag()->GetNext(), nullptr);
    EXPECT_EQ(doc->GetActiveTag(), cam->GetFirstTag());
    EXPECT_EQ(cam->GetRelRot(), Vector(0.0, kHalfPi, 0.0));
    // The step holds two new objects, the camera and its tag, followed by one change.
    EXPECT_EQ(StepTypes(hostrt::LastUndoStep(doc)),
              (std::vector<UNDOTYPE>{UNDOTYPE::NEWOBJ, UNDOTYPE::NEWOBJ, UNDOTYPE::CHANGE}));

    // Undo removes the new camera and leaves the other object untagged, so the second pass starts
    // from the same state as the first.
    ASSERT_TRUE(doc->DoUndo());
    EXPECT_EQ(doc->GetFirstObject(), other);
    EXPECT_EQ(other->GetNext(), nullptr);
    EXPECT_EQ(other->GetFirstTag(), nullptr);
  }
}

TEST_F(PresetCommandTest, ACameraWithATagGetsASecondOneInFront)
{
  CameraObject* cam = AddCamera(Vector(), Vector());
  BaseTag* old = BaseTag::Alloc(ID_PANTORTAG);
  ASSERT_NE(old, nullptr);
  cam->InsertTag(old);
  // The old tag is marked with the cubemap projection, so it cannot be mistaken for a new panorama
  // tag.
  old->GetDataInstance()->SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_CUBEMAP);
  const BaseContainer oldData = old->GetData();
  doc->SetActiveObject(cam);

  ASSERT_EQ(hostrt::ExecuteCommand(ID_PANTOR_CREATE_PANORAMA, doc), hostrt::CommandResult::True);
  BaseTag* fresh = cam->GetFirstTag();
  ASSERT_NE(fresh, old);
  EXPECT_EQ(fresh->GetDataInstance()->GetInt32(PANTORTAG_PROJECTION), PANTORTAG_PROJECTION_PANORAMA);
  // The new tag is put in front, and the old tag keeps its place and its container unchanged.
  EXPECT_EQ(fresh->GetNext(), old);
  EXPECT_TRUE(old->GetData() == oldData);
  EXPECT_EQ(doc->GetActiveTag(), fresh);
}

TEST_F(PresetCommandTest, LittlePlanetLiftsOnlyACameraAtTheExactOrigin)
{
  const Float nan = std::numeric_limits<Float>::quiet_NaN();
  // The first two starts count as the origin because -0.0 compares equal to 0.0, so both are
  // lifted to y = 200. An offset of 1e-9 in z, or a start already at y = 150, keeps the position
  // as it was.
  const struct
  {
    Vector start;
    Vector end;
  } rows[] = {
    {Vector(0.0, 0.0, 0.0), Vector(0.0, 200.0, 0.0)},
    {Vector(-0.0, 0.0, -0.0), Vector(0.0, 200.0, 0.0)},
    {Vector(0.0, 0.0, 1e-9), Vector(0.0, 0.0, 1e-9)},
    {Vector(0.0, 150.0, 0.0), Vector(0.0, 150.0, 0.0)},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(::testing::Message() << row.start.x << " " << row.start.y << " " << row.start.z);
    // The start rotation of (1, 1, 1) shows that the preset's heading replaces it every time. Each
    // camera goes on top and is made the selection.
    CameraObject* cam = AddCamera(row.start, Vector(1.0, 1.0, 1.0));
    doc->SetActiveObject(cam);
    ASSERT_EQ(hostrt::ExecuteCommand(ID_PANTOR_CREATE_LITTLEPLANET, doc), hostrt::CommandResult::True);
    EXPECT_EQ(cam->GetRelPos(), row.end);
    EXPECT_EQ(cam->GetRelRot(), Vector(0.0, -kHalfPi, 0.0));
    EXPECT_EQ(cam->GetFocus(), 8.0);
  }
  // A position that is not a number is not the origin.
  CameraObject* cam = AddCamera(Vector(nan, 0.0, 0.0), Vector());
  doc->SetActiveObject(cam);
  ASSERT_EQ(hostrt::ExecuteCommand(ID_PANTOR_CREATE_LITTLEPLANET, doc), hostrt::CommandResult::True);
  EXPECT_TRUE(std::isnan(cam->GetRelPos().x));
  EXPECT_EQ(cam->GetRelPos().y, 0.0);
}

TEST_F(PresetCommandTest, WithoutADocumentNothingIsMade)
{
  // With no document the command answers False.
  EXPECT_EQ(hostrt::ExecuteCommand(ID_PANTOR_CREATE_CUBEMAP, nullptr), hostrt::CommandResult::False);
}
}  // namespace

// Nodes and documents of the host: transforms, the parameter interface, plug-in node data, links, undo,
// render settings, evaluation and descriptions, with a test-local tag and render effect.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"
#include "host_access.h"
#include "host_documents.h"
#include "host_draw.h"
#include "host_plugins.h"
#include "pantor_ids.h"

namespace
{
// The host lets each test-local plug-in register only once. SetUpTestSuite therefore looks each ID
// up by kind before registering it, so setting the suite up again in one process registers neither
// ID twice.
constexpr Int32 kTestTag = 1999001;
constexpr Int32 kTestEffect = 1999002;
// SetDParameter copies this value into RecordingTag::kept and claims it with PARAM_SET. The test
// then expects the tag's data container to hold no entry for it.
constexpr Int32 kHandledParam = 2000;   // the tag keeps it itself
// GetDParameter fills in 42 with PARAM_GET for this ID, even though nothing ever stored a value.
constexpr Int32 kComputedParam = 2001;  // the tag answers it itself
// DescriptionsComeFromTheRegisteredResource declares 2002 as a vector. Reading it then yields a
// DA_VECTOR, although no one set it.
constexpr Int32 kDescribedParam = 2002; // declared in the description, never written

// Records host calls in the order they happen. It is cleared in SetUp and again before the steps a
// test checks, because tests compare it against exact sequences.
std::vector<std::string> g_log;
// When true, Init returns false. The host is then expected to call Free and hand back nullptr from
// Alloc. SetUp resets it to false.
bool g_failInit = false;
// Counts live RecordingTag instances: the constructor adds one and the destructor removes one.
// Tests compare it before and after to show that node data dies with its node.
int g_liveTagData = 0;

// A tag that records what the host calls, in order.
class RecordingTag : public TagData
{
public:
  // The allocator handed to RegisterTagPlugin. The clone test shows the host calls it for clones
  // too, since the count rises by two.
  static NodeData* Alloc() { return NewObjClear<RecordingTag>(); }
  RecordingTag() { ++g_liveTagData; }
  ~RecordingTag() override { --g_liveTagData; }

  Bool Init(GeListNode* node) override
  {
    g_log.push_back("init");
    // Init writes 7 into parameter 1500 before reporting success. The Alloc test reads that 7 as
    // proof that Init ran on the new node's container.
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(1500, 7);
    return !g_failInit;
  }
  // Free only logs. The Alloc test expects one "free" per freed tag, after the "init" entries.
  void Free(GeListNode*) override { g_log.push_back("free"); }
  // Only MSG_DESCRIPTION_POSTSETPARAMETER is logged, with the parameter ID. " user" is appended
  // when the set carried USERINTERACTION, so SetParameter(2000, USERINTERACTION) logs "post 2000
  // user".
  Bool Message(GeListNode*, Int32 type, void* data) override
  {
    if (type == MSG_DESCRIPTION_POSTSETPARAMETER)
    {
      const auto* post = static_cast<DescriptionPostSetValue*>(data);
      g_log.push_back("post " + std::to_string((*post->descID)[0].id) + (post->userInteraction ? " user" : ""));
    }
    return true;
  }
  // Returns true for every ID but fills data only for kComputedParam. For other IDs the host reads
  // the container or the description. ID 4444, which is in neither, makes GetParameter fail.
  Bool GetDParameter(GeListNode*, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags) override
  {
    if (id[0].id == kComputedParam)
    {
      t_data = GeData(Int32(42));
      flags |= DESCFLAGS_GET::PARAM_GET;
    }
    return true;
  }
  // Logs every ID before the host stores anything. Only kHandledParam is claimed with PARAM_SET,
  // so the host skips storing that one alone.
  Bool SetDParameter(GeListNode*, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags) override
  {
    g_log.push_back("set " + std::to_string(id[0].id));
    if (id[0].id == kHandledParam)
    {
      kept = t_data.GetInt32();
      flags |= DESCFLAGS_SET::PARAM_SET;
    }
    return true;
  }
  // The host hands CopyTo the clone's fresh node data. Copying kept here is what makes the clone
  // report 11, while the container values travel separately.
  Bool CopyTo(NodeData* dest, GeListNode*, GeListNode*, COPYFLAGS, AliasTrans*) override
  {
    static_cast<RecordingTag*>(dest)->kept = kept;
    return true;
  }
  // Logs the tag name and the object name. It appends "(wrong document)" if the document passed in
  // is not the tag's own, so the evaluation test also checks which document reached the tag.
  EXECUTIONRESULT Execute(BaseTag* tag, BaseDocument* doc, BaseObject* op, BaseThread*, Int32 priority,
                          EXECUTIONFLAGS) override
  {
    g_log.push_back("execute " + tag->GetName().GetStd() + " on " + op->GetName().GetStd() +
                    (doc == tag->GetDocument() ? "" : " (wrong document)"));
    return EXECUTIONRESULT::OK;
  }

  // Holds kHandledParam's value outside the data container. CopyTo carries it into clones.
  Int32 kept = 0;
};

// A minimal render effect. Its Init writes 3 into parameter 1011, which shows that Init ran for
// each BaseVideoPost::Alloc.
class PlainEffect : public VideoPostData
{
public:
  static NodeData* Alloc() { return NewObjClear<PlainEffect>(); }
  Bool Init(GeListNode* node) override
  {
    static_cast<BaseList2D*>(node)->GetDataInstance()->SetInt32(1011, 3);
    return true;
  }
};

class DocumentTest : public ::testing::Test
{
protected:
  // Registered from the test itself, outside any module, for this suite only.
  static void TearDownTestSuite()
  {
    // Frees all documents while the test registrations still exist, and only then drops the
    // registrations made outside any module.
    hostrt::ResetDocuments(false);
    hostrt::DropUnmoduledRegistrations();
  }
  static void SetUpTestSuite()
  {
    if (!hostrt::FindRegistration(hostrt::PluginKind::Tag, kTestTag))
    {
      // The description name "RecordingTag" is the file name that LoadDescription later reads from
      // res/description/RecordingTag.json.
      ASSERT_TRUE(RegisterTagPlugin(kTestTag, "Recording", TAG_EXPRESSION, RecordingTag::Alloc, "RecordingTag",
                                    nullptr, 0));
    }
    if (!hostrt::FindRegistration(hostrt::PluginKind::VideoPost, kTestEffect))
    {
      // No description file is ever written for "PlainEffect", which is why
      // LoadDescription(kTestEffect) fails in the description test.
      ASSERT_TRUE(RegisterVideoPostPlugin(kTestEffect, "Plain", 32, PlainEffect::Alloc, "PlainEffect", 0, 0));
    }
  }
  // Every test starts from a freshly reset set of documents, an empty log and Init allowed to
  // succeed. doc is the active document after the reset.
  void SetUp() override
  {
    g_log.clear();
    g_failInit = false;
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
  }
  // Resetting with false leaves no active document, as SelectionAndActiveDocumentFollowTheNodes
  // shows.
  void TearDown() override { hostrt::ResetDocuments(false); }

  // Inserts at the top level or under parent with no predecessor, so each new object goes first.
  // A, B and C added in that order end up as C, B, A.
  BaseObject* AddObject(Int32 type, const char* name, BaseObject* parent = nullptr)
  {
    BaseObject* op = BaseObject::Alloc(type);
    op->SetName(name);
    doc->InsertObject(op, parent, nullptr);
    return op;
  }
  // Defaults to the recording tag, so every tag added this way logs into g_log.
  BaseTag* AddTag(BaseObject* op, const char* name, Int32 type = kTestTag)
  {
    BaseTag* tag = BaseTag::Alloc(type);
    tag->SetName(name);
    op->InsertTag(tag);
    return tag;
  }

  BaseDocument* doc = nullptr;
};

// Each component gets a 1e-9 tolerance because matrices built from rotations carry sine and cosine
// rounding, for example cos(PI05) is not exactly 0.
void ExpectNear(const Vector& a, const Vector& b)
{
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
  EXPECT_NEAR(a.z, b.z, 1e-9);
}

TEST_F(DocumentTest, CameraAxesFollowHeadingPitchBank)
{
  // A camera looks along its +Z with +Y up; pitch turns about X, heading about Y.
  struct Row
  {
    Vector hpb, forward, up;
  };
  // Worked row: pitch PI05 turns forward from +Z to +Y and up from +Y to -Z. Bank PI05 leaves
  // forward alone and tips up to +X.
  const Row rows[] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, PI05, 0}, {0, 1, 0}, {0, 0, -1}},   // straight up
    {{0, -PI05, 0}, {0, -1, 0}, {0, 0, 1}},  // straight down
    {{PI05, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
    {{0, 0, PI05}, {0, 0, 1}, {1, 0, 0}},
  };
  BaseObject* cam = AddObject(Ocamera, "Camera");
  for (const Row& r : rows)
  {
    // SetRelRot replaces the whole rotation on each row, so the rows do not build on one another.
    cam->SetRelRot(r.hpb);
    const Matrix mg = cam->GetMg();
    // The matrix's v3 is checked as the forward axis and v2 as the up axis.
    ExpectNear(mg.v3, r.forward);
    ExpectNear(mg.v2, r.up);
  }
}

TEST_F(DocumentTest, GlobalMatrixComposesParentsOverChildren)
{
  BaseObject* root = AddObject(Onull, "Root");
  BaseObject* arm = AddObject(Onull, "Arm", root);
  BaseObject* cam = AddObject(Ocamera, "Camera", arm);
  root->SetRelPos(Vector(10, 0, 0));
  root->SetRelRot(Vector(PI05, 0, 0));
  arm->SetRelScale(Vector(2, 2, 2));
  arm->SetRelPos(Vector(0, 0, 5));
  cam->SetRelPos(Vector(0, 1, 0));
  // Root turns +Z to -X: the arm sits at (5, 0, 0); the doubled arm lifts the camera by 2.
  ExpectNear(arm->GetMg().off, Vector(5, 0, 0));
  // The camera's local (0, 1, 0) is doubled by the arm's scale to (0, 2, 0). Heading turns only
  // about Y, so Y stays at 2 and the camera lands at (5, 2, 0).
  ExpectNear(cam->GetMg().off, Vector(5, 2, 0));
  // The local matrix keeps the unscaled relative position, untouched by any parent.
  ExpectNear(cam->GetMl().off, Vector(0, 1, 0));
  EXPECT_EQ(cam->GetUp(), arm);
  EXPECT_EQ(cam->GetDocument(), doc);
  // After Remove the global matrix equals the local one and the document is null. The caller now
  // owns cam and must free it.
  cam->Remove();
  ExpectNear(cam->GetMg().off, Vector(0, 1, 0));
  EXPECT_EQ(cam->GetDocument(), nullptr);
  BaseObject::Free(cam);
}

TEST_F(DocumentTest, SetParameterAsksTheNodeDataThenStoresThenPostsInOrder)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  BaseTag* tag = AddTag(cam, "T");
  auto* data = tag->GetNodeData<RecordingTag>();
  // Cleared after AddTag so that Init's "init" entry is not part of the sequence being compared.
  g_log.clear();

  EXPECT_TRUE(tag->SetParameter(DescID(1500), GeData(Int32(9)), DESCFLAGS_SET::NONE));
  EXPECT_TRUE(tag->SetParameter(DescID(kHandledParam), GeData(Int32(5)), DESCFLAGS_SET::USERINTERACTION));
  // For each set, the order is: the node data is asked, then the host stores, then the post
  // message arrives. The second set carries the user flag.
  EXPECT_EQ(g_log, (std::vector<std::string>{"set 1500", "post 1500", "set 2000", "post 2000 user"}));
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1500), 9);
  // The handled value went to the node data only.
  EXPECT_EQ(data->kept, 5);
  // A null pointer here proves the host skipped storing the value because SetDParameter returned
  // PARAM_SET.
  EXPECT_EQ(tag->GetDataInstance()->GetDataPointer(kHandledParam), nullptr);

  GeData v;
  EXPECT_TRUE(tag->GetParameter(DescID(kComputedParam), v, DESCFLAGS_GET::NONE));
  EXPECT_EQ(v.GetInt32(), 42);
  EXPECT_TRUE(tag->GetParameter(DescID(1500), v, DESCFLAGS_GET::NONE));
  EXPECT_EQ(v.GetInt32(), 9);
  // ID 4444 is neither computed, nor stored, nor described, so GetParameter returns false.
  EXPECT_FALSE(tag->GetParameter(DescID(4444), v, DESCFLAGS_GET::NONE));

  // Host nodes without node data store and read their container.
  EXPECT_TRUE(cam->SetParameter(DescID(CAMERAOBJECT_STEREO_EYESEPARATION), GeData(7.0), DESCFLAGS_SET::NONE));
  // The camera has no node data, so the value round-trips through its container alone.
  EXPECT_TRUE(cam->GetParameter(DescID(CAMERAOBJECT_STEREO_EYESEPARATION), v, DESCFLAGS_GET::NONE));
  EXPECT_EQ(v.GetFloat(), 7.0);
}

TEST_F(DocumentTest, EveryTagCarriesAnExpressionPriorityParameter)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  // Both the plug-in tag and the built-in Tprotection must expose EXPRESSION_PRIORITY as
  // PriorityData.
  for (Int32 type : {kTestTag, Int32(Tprotection)})
  {
    BaseTag* tag = AddTag(cam, "T", type);
    GeData v;
    ASSERT_TRUE(tag->GetParameter(DescID(EXPRESSION_PRIORITY), v, DESCFLAGS_GET::NONE));
    auto* prio = v.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
    ASSERT_NE(prio, nullptr);
    EXPECT_FALSE(prio->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT).GetBool());
    prio->SetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT, GeData(true));
    // The edit is written back with SetParameter and then read into a separate GeData, so the
    // checks cover the stored value.
    ASSERT_TRUE(tag->SetParameter(DescID(EXPRESSION_PRIORITY), v, DESCFLAGS_SET::NONE));

    GeData back;
    ASSERT_TRUE(tag->GetParameter(DescID(EXPRESSION_PRIORITY), back, DESCFLAGS_GET::NONE));
    EXPECT_TRUE(back.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA)
                  ->GetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT)
                  .GetBool());
    // The priority mode defaults to CYCLE_EXPRESSION for both tag types.
    EXPECT_EQ(back.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA)
                ->GetPriorityValue(PRIORITYVALUE_MODE)
                .GetInt32(),
              CYCLE_EXPRESSION);
  }
}

TEST_F(DocumentTest, PluginNodesComeFromTheRegistryAndDieWithTheirNode)
{
  // Unknown IDs return nullptr, and so does a registered ID asked for as the wrong kind of node.
  EXPECT_EQ(BaseTag::Alloc(1999999), nullptr);
  EXPECT_EQ(BaseVideoPost::Alloc(kTestTag), nullptr);  // a tag type is no render effect
  EXPECT_EQ(BaseObject::Alloc(1999999), nullptr);
  EXPECT_EQ(BaseShader::Alloc(1999999), nullptr);

  const int before = g_liveTagData;
  // With Init failing, Alloc must free the node data it just made ("free" follows "init") and
  // leave the live count unchanged.
  g_failInit = true;
  EXPECT_EQ(BaseTag::Alloc(kTestTag), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "free"}));
  EXPECT_EQ(g_liveTagData, before);

  g_failInit = false;
  g_log.clear();
  BaseTag* tag = BaseTag::Alloc(kTestTag);
  ASSERT_NE(tag, nullptr);
  // Get() on the node data leads back to the node that owns it.
  EXPECT_EQ(tag->GetNodeData()->Get(), tag);
  EXPECT_EQ(tag->GetDataInstance()->GetInt32(1500), 7);
  tag->GetNodeData<RecordingTag>()->kept = 11;
  tag->GetDataInstance()->SetInt32(1500, 8);

  // A clone gets fresh, initialised node data, then the source's values and members.
  auto* clone = static_cast<BaseTag*>(tag->GetClone(COPYFLAGS::NONE, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone->GetNodeData(), tag->GetNodeData());
  EXPECT_EQ(clone->GetNodeData()->Get(), clone);
  EXPECT_EQ(clone->GetDataInstance()->GetInt32(1500), 8);
  EXPECT_EQ(clone->GetNodeData<RecordingTag>()->kept, 11);
  // Two instances are live: the original's and the clone's.
  EXPECT_EQ(g_liveTagData, before + 2);
  BaseTag::Free(clone);
  BaseTag::Free(tag);
  // Free takes the pointer by reference and sets it to nullptr.
  EXPECT_EQ(tag, nullptr);
  EXPECT_EQ(g_liveTagData, before);
  // One init each for the tag and the clone, and one free each.
  EXPECT_EQ(g_log, (std::vector<std::string>{"init", "init", "free", "free"}));
}

TEST_F(DocumentTest, LinksResolveOnlyToLiveNodesOfTheAskedDocument)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  BaseShader* shader = BaseShader::Alloc(Xcolor);
  BaseContainer bc;
  bc.SetLink(1, cam);
  bc.SetLink(2, shader);
  // A null link is still stored, as a DA_ALIASLINK entry.
  bc.SetLink(3, nullptr);
  // The copy is taken before anything is freed, to show that copied containers lose the link as
  // well.
  const BaseContainer copy = bc;

  EXPECT_EQ(bc.GetLink(1, doc), cam);
  EXPECT_EQ(copy.GetLink(1), cam);
  EXPECT_EQ(bc.GetLink(2), shader);
  EXPECT_EQ(bc.GetLink(2, doc), nullptr);  // the shader lives in no document
  EXPECT_EQ(bc.GetLink(3), nullptr);
  EXPECT_EQ(bc.GetData(3).GetType(), DA_ALIASLINK);

  BaseDocument* other = BaseDocument::Alloc();
  // cam is live but belongs to doc, so asking with another document returns nullptr.
  EXPECT_EQ(bc.GetLink(1, other), nullptr);
  BaseDocument::Free(other);

  BaseObject::Free(cam);
  BaseShader::Free(shader);
  // After the nodes are freed, every container, including the copy, reads nullptr.
  EXPECT_EQ(bc.GetLink(1), nullptr);
  EXPECT_EQ(copy.GetLink(1), nullptr);
  EXPECT_EQ(bc.GetLink(2), nullptr);
}

TEST_F(DocumentTest, RenderViewHoldsItsCameraWeaklyAndFollowsDocumentClones)
{
  BaseDraw* view = doc->GetRenderBaseDraw();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(doc->GetActiveBaseDraw(), view);  // one view that is both
  EXPECT_FALSE(view->HasCameraLink());
  EXPECT_EQ(view->GetViewParameter(BASEDRAW_DATA_STEREO), 0);

  AddObject(Ocamera, "First");
  BaseObject* rig = AddObject(Onull, "Rig");
  BaseObject* cam = AddObject(Ocamera, "Second", rig);
  view->SetSceneCamera(cam);
  // Stereo is set through hostrt::SetViewParameter and read back with GetViewParameter, on both
  // the original and the cloned document.
  hostrt::SetViewParameter(*view, BASEDRAW_DATA_STEREO, 1);
  EXPECT_TRUE(view->HasCameraLink());
  EXPECT_EQ(view->GetSceneCamera(doc), cam);
  EXPECT_EQ(view->GetViewParameter(BASEDRAW_DATA_STEREO), 1);
  BaseDocument* other = BaseDocument::Alloc();
  EXPECT_EQ(view->GetSceneCamera(other), nullptr);
  BaseDocument::Free(other);

  // A copy of the document looks through its own copy of the camera.
  auto* copy = static_cast<BaseDocument*>(doc->GetClone(COPYFLAGS::NONE, nullptr));
  // The clone's view must point at the clone's own camera. It is matched by name, not by pointer.
  BaseObject* copiedCam = copy->GetRenderBaseDraw()->GetSceneCamera(copy);
  ASSERT_NE(copiedCam, nullptr);
  EXPECT_NE(copiedCam, cam);
  EXPECT_EQ(copiedCam->GetName().GetStd(), "Second");
  EXPECT_EQ(copy->GetRenderBaseDraw()->GetViewParameter(BASEDRAW_DATA_STEREO), 1);
  BaseDocument::Free(copy);

  // Freeing the camera returns the view to its editor camera.
  BaseObject::Free(rig);
  // Freeing rig, not cam, shows that a child dies with its parent and the view's link still
  // empties.
  EXPECT_FALSE(view->HasCameraLink());
  EXPECT_EQ(view->GetSceneCamera(doc), nullptr);
  EXPECT_EQ(view->GetSceneCamera(nullptr), nullptr);
}

TEST_F(DocumentTest, ShadersUnderATagSampleAndTravelWithItsClone)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  BaseTag* tag = AddTag(cam, "Holder", Tprotection);
  BaseShader* ramp = BaseShader::Alloc(Xgradient);
  ramp->SetName("Ramp");
  ramp->GetDataInstance()->SetVector(1001, Vector(0.0, 1.0, 0.0));  // end colour; start black
  // Being inserted under the tag puts the shader into the tag's document. Parameter 1037 links to
  // it from the tag's container.
  ramp->InsertUnder(tag);
  tag->GetDataInstance()->SetLink(1037, ramp);
  EXPECT_EQ(ramp->GetDocument(), doc);

  ChannelData cd;
  cd.p = Vector(0.25, 0.0, 0.0);
  // InitRender must succeed before Sample is called, and FreeRender releases it.
  ASSERT_EQ(ramp->InitRender(InitRenderStruct(doc)), INITRENDERRESULT::OK);
  // Sampled at x = 0.25 between black and (0, 1, 0), the gradient gives (0, 0.25, 0).
  EXPECT_EQ(ramp->Sample(&cd), Vector(0.0, 0.25, 0.0));
  ramp->FreeRender();

  // The clone's link points to the clone's own shader, which samples the same.
  auto* clone = static_cast<BaseTag*>(tag->GetClone(COPYFLAGS::NONE, nullptr));
  auto* cloned = static_cast<BaseShader*>(clone->GetDataInstance()->GetLink(1037));
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, ramp);
  EXPECT_EQ(cloned->GetUp(), clone);
  // Equal samples show that the gradient's data was copied along with the shader.
  EXPECT_EQ(cloned->Sample(&cd), ramp->Sample(&cd));

  // Shaders die with their tag; links to them go empty.
  BaseTag::Free(clone);
  // Freeing the tag frees the shader under it, so a link made before that reads nullptr
  // afterwards.
  BaseContainer links;
  links.SetLink(1, ramp);
  BaseTag::Free(tag);
  EXPECT_EQ(links.GetLink(1), nullptr);
}

TEST_F(DocumentTest, UndoRemovesNewNodesAndRestoresChangedOnes)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  auto* camera = static_cast<CameraObject*>(cam);
  camera->SetRelRot(Vector(0.1, 0.2, 0.3));
  BaseTag* oldTag = AddTag(cam, "Old");

  // One step groups three records, and a single DoUndo reverts them all.
  doc->StartUndo();
  BaseObject* fresh = BaseObject::Alloc(Ocamera);
  doc->InsertObject(fresh, nullptr, nullptr);
  doc->AddUndo(UNDOTYPE::NEWOBJ, fresh);
  BaseTag* tag = BaseTag::Alloc(kTestTag);
  cam->InsertTag(tag);
  doc->AddUndo(UNDOTYPE::NEWOBJ, tag);
  // The CHANGE record is taken before the edits, so undo restores rotation (0.1, 0.2, 0.3),
  // position zero, and the focus the camera had then.
  doc->AddUndo(UNDOTYPE::CHANGE, cam);
  camera->SetRelRot(Vector(0, PI05, 0));
  camera->SetRelPos(Vector(0, 200, 0));
  camera->SetFocus(8.0);
  doc->EndUndo();

  ASSERT_TRUE(doc->DoUndo());
  EXPECT_EQ(doc->GetFirstObject(), cam);
  EXPECT_EQ(cam->GetNext(), nullptr);
  EXPECT_EQ(cam->GetFirstTag(), oldTag);
  EXPECT_EQ(oldTag->GetNext(), nullptr);
  EXPECT_EQ(cam->GetRelRot(), Vector(0.1, 0.2, 0.3));
  EXPECT_EQ(cam->GetRelPos(), Vector());
  // The focus was never set before the step, so 36.0 is the value the CHANGE record saw.
  EXPECT_EQ(camera->GetFocus(), 36.0);
  // Only one step was recorded, so a second DoUndo has nothing to do.
  EXPECT_FALSE(doc->DoUndo());
}

TEST_F(DocumentTest, UndoPutsADeletedObjectBackInItsPlace)
{
  BaseObject* a = AddObject(Onull, "A");
  BaseObject* b = AddObject(Onull, "B");
  BaseObject* c = AddObject(Onull, "C");  // order: C, B, A
  BaseObject* child = AddObject(Osphere, "Child", b);
  doc->StartUndo();
  // DELETEOBJ is recorded before Remove, while b still sits between C and A with its child below
  // it.
  doc->AddUndo(UNDOTYPE::DELETEOBJ, b);
  b->Remove();
  doc->EndUndo();
  EXPECT_EQ(c->GetNext(), a);

  ASSERT_TRUE(doc->DoUndo());
  EXPECT_EQ(c->GetNext(), b);
  EXPECT_EQ(b->GetNext(), a);
  EXPECT_EQ(b->GetDown(), child);
  EXPECT_EQ(child->GetDocument(), doc);

  // Without an open step nothing is recorded.
  EXPECT_FALSE(doc->AddUndo(UNDOTYPE::NEWOBJ, a));
  // A deleted object whose step is dropped goes with the document.
  doc->StartUndo();
  // a is removed but never freed here, so the open undo step keeps it until TearDown resets the
  // documents.
  doc->AddUndo(UNDOTYPE::DELETEOBJ, a);
  a->Remove();
  doc->EndUndo();
}

TEST_F(DocumentTest, RenderSettingsHoldAnOrderedEffectList)
{
  RenderData* rd = doc->GetActiveRenderData();
  ASSERT_NE(rd, nullptr);
  EXPECT_EQ(doc->GetFirstRenderData(), rd);
  // A new document's render settings start at width 800 with stereo off.
  EXPECT_EQ(rd->GetDataInstance()->GetFloat(RDATA_XRES), 800.0);
  EXPECT_FALSE(rd->GetDataInstance()->GetBool(RDATA_STEREO));

  BaseVideoPost* first = BaseVideoPost::Alloc(kTestEffect);
  BaseVideoPost* second = BaseVideoPost::Alloc(kTestEffect);
  BaseVideoPost* third = BaseVideoPost::Alloc(kTestEffect);
  ASSERT_TRUE(first && second && third);
  // The value 3 shows PlainEffect::Init ran on the allocated effect.
  EXPECT_EQ(first->GetDataInstance()->GetInt32(1011), 3);
  rd->InsertVideoPostLast(first);
  rd->InsertVideoPostLast(second);
  rd->InsertVideoPost(third);  // at the start
  EXPECT_EQ(rd->GetFirstVideoPost(), third);
  EXPECT_EQ(third->GetNext(), first);
  EXPECT_EQ(first->GetNext(), second);
  EXPECT_EQ(second->GetDocument(), doc);

  // ORs the flag into the existing bits so that other bits are kept.
  first->SetAllBits(first->GetAllBits() | BIT_VPDISABLED);
  EXPECT_TRUE(first->GetBit(BIT_VPDISABLED));
  // Remove unlinks the effect from the list and clears its document. The caller owns it
  // afterwards.
  first->Remove();
  EXPECT_EQ(third->GetNext(), second);
  EXPECT_EQ(first->GetDocument(), nullptr);
  BaseVideoPost::Free(first);
  BaseVideoPost::Free(third);  // Free takes it out of the list
  EXPECT_EQ(rd->GetFirstVideoPost(), second);
  EXPECT_EQ(second->GetPred(), nullptr);

  RenderData* other = RenderData::Alloc();
  doc->InsertRenderDataLast(other);
  doc->SetActiveRenderData(other);
  EXPECT_EQ(doc->GetActiveRenderData(), other);
  RenderData::Free(other);
  // Freeing the active render settings leaves none active rather than picking another.
  EXPECT_EQ(doc->GetActiveRenderData(), nullptr);
}

TEST_F(DocumentTest, EvaluationRunsExpressionTagsByPriority)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  BaseObject* child = AddObject(Onull, "Child", cam);
  // Reads the priority data, edits it, and writes it back. Both the priority value and the
  // camera-dependent flag are set.
  const auto setPriority = [](BaseTag* tag, Int32 value, bool cameraDependent) {
    GeData v;
    tag->GetParameter(DescID(EXPRESSION_PRIORITY), v, DESCFLAGS_GET::NONE);
    auto* p = v.GetCustomDataType<PriorityData>(CUSTOMGUI_PRIORITY_DATA);
    p->SetPriorityValue(PRIORITYVALUE_PRIORITY, GeData(value));
    p->SetPriorityValue(PRIORITYVALUE_CAMERADEPENDENT, GeData(Bool(cameraDependent)));
    tag->SetParameter(DescID(EXPRESSION_PRIORITY), v, DESCFLAGS_SET::NONE);
  };
  setPriority(AddTag(cam, "late"), 5, false);
  setPriority(AddTag(cam, "camera"), -10, true);
  setPriority(AddTag(child, "early"), -5, false);
  AddTag(cam, "protection", Tprotection);
  g_log.clear();
  ASSERT_TRUE(doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE));
  // The priorities are late 5, camera -10 and early -5. The non-camera tags run by rising priority
  // (early, then late), and the camera-dependent tag runs after them despite its lower value.
  // Tprotection logs nothing.
  EXPECT_EQ(g_log, (std::vector<std::string>{"execute early on Child", "execute late on Camera",
                                             "execute camera on Camera"}));
  g_log.clear();
  // With the third argument false, no tag executes.
  doc->ExecutePasses(nullptr, true, false, true, BUILDFLAGS::NONE);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(DocumentTest, SelectionAndActiveDocumentFollowTheNodes)
{
  BaseObject* cam = AddObject(Ocamera, "Camera");
  BaseObject* other = AddObject(Onull, "Other");
  BaseTag* t1 = AddTag(cam, "1");
  BaseTag* t2 = AddTag(other, "2");
  doc->SetActiveTag(t1);
  // SELECTION_NEW clears t1's BIT_ACTIVE while making t2 active.
  doc->SetActiveTag(t2, SELECTION_NEW);
  EXPECT_EQ(doc->GetActiveTag(), t2);
  EXPECT_FALSE(t1->GetBit(BIT_ACTIVE));
  EXPECT_TRUE(t2->GetBit(BIT_ACTIVE));
  doc->SetActiveObject(cam);
  EXPECT_EQ(doc->GetActiveObject(), cam);
  BaseObject::Free(cam);
  // Freeing the active object clears the active object.
  EXPECT_EQ(doc->GetActiveObject(), nullptr);

  // The host's documents: freeing them all frees the plug-in node data in them.
  const int before = g_liveTagData;
  BaseDocument* second = BaseDocument::Alloc();
  InsertBaseDocument(second);
  SetActiveDocument(second);
  EXPECT_EQ(GetActiveDocument(), second);
  AddTag(other, "3");
  EXPECT_EQ(g_liveTagData, before + 1);
  hostrt::ResetDocuments(false);
  EXPECT_EQ(GetActiveDocument(), nullptr);
  // cam and t1 were freed earlier, so before counts t2. "3" adds one; the reset frees t2 and "3",
  // which leaves before - 1.
  EXPECT_EQ(g_liveTagData, before - 1);
}

TEST_F(DocumentTest, DescriptionsComeFromTheRegisteredResource)
{
  const auto folder = std::filesystem::temp_directory_path() / ("pantor-desc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "res" / "description");
  // Points the description lookup at the temporary folder. It is set back to "" at the end.
  hostrt::SetHostPluginFolder(folder.string());
  // Overwrites the same RecordingTag.json each time, matching the description name given at
  // registration.
  const auto write = [&](const std::string& text) {
    std::ofstream(folder / "res" / "description" / "RecordingTag.json") << text;
  };
  write(R"({"elements": [
    {"id": 1007, "type": "group", "name": "Fisheye", "default": true, "columns": 2},
    {"id": 1009, "type": "bitmapbutton", "parent": 1007, "size": 400, "size_y": 30},
    {"id": 1500, "type": "real", "name": "Field of view", "short_name": "FOV", "parent": 1007, "default": 3.5},
    {"id": 2002, "type": "vector", "name": "Pad", "gui": )" + std::to_string(CUSTOMGUI_XYPAD) + R"(},
    {"id": 1006, "type": "long", "name": "Projection", "cycle": {"0": "Panorama", "1": "Fisheye"}}]})");

  Description* desc = Description::Alloc();
  ASSERT_TRUE(desc->LoadDescription(kTestTag));
  BaseContainer* fov = desc->GetParameterI(DescID(1500), nullptr);
  ASSERT_NE(fov, nullptr);
  EXPECT_EQ(fov->GetString(DESC_NAME), "Field of view");
  EXPECT_EQ(fov->GetString(DESC_SHORT_NAME), "FOV");
  EXPECT_EQ(fov->GetInt32(DESC_PARENTGROUP), 1007);
  EXPECT_EQ(fov->GetFloat(DESC_DEFAULT), 3.5);
  fov->SetBool(DESC_HIDE, true);
  // GetParameterI returns the description's own container, so DESC_HIDE set through it is seen by
  // the next lookup.
  EXPECT_TRUE(desc->GetParameterI(DescID(1500))->GetBool(DESC_HIDE));
  // The cycle keys "0" and "1" become container IDs, so ID 1 reads "Fisheye".
  EXPECT_EQ(desc->GetParameterI(DescID(1006))->GetContainer(DESC_CYCLE).GetString(1), "Fisheye");
  EXPECT_TRUE(desc->GetParameterI(DescID(1007))->GetBool(DESC_DEFAULT));
  EXPECT_EQ(desc->GetParameterI(DescID(1007))->GetInt32(DESC_COLUMNS), 2);
  EXPECT_EQ(desc->GetParameterI(DescID(1009))->GetInt32(BITMAPBUTTON_FORCE_SIZE), 400);
  EXPECT_EQ(desc->GetParameterI(DescID(1009))->GetInt32(BITMAPBUTTON_FORCE_SIZE_Y), 30);
  // Index 1 is the bitmapbutton, the second element in the file, which shows file order is kept.
  EXPECT_EQ(HostAccess::Elements(*desc)[1].dtype, CUSTOMDATATYPE_BITMAPBUTTON);
  EXPECT_EQ(desc->GetParameterI(DescID(9999)), nullptr);
  EXPECT_FALSE(desc->LoadDescription(kTestEffect));  // no file for it

  // A described parameter that was never written reads as its type's zero.
  BaseTag* tag = AddTag(AddObject(Ocamera, "Camera"), "T");
  GeData v;
  // kDescribedParam was never written, yet GetParameter succeeds and yields the described vector
  // type.
  ASSERT_TRUE(tag->GetParameter(DescID(kDescribedParam), v, DESCFLAGS_GET::NONE));
  EXPECT_EQ(v.GetType(), DA_VECTOR);

  // Each file must be refused: broken or non-object JSON, an unknown type, ill-typed default or
  // min, columns on a non-group, size 0, min above max, a non-numeric or empty cycle, and an ID or
  // default that does not fit 32 bits.
  for (const char* bad : {"{", R"({"elements": [{"id": 1, "type": "wobble"}]})",
                          R"({"elements": [{"id": 1, "type": "real", "default": "x"}]})", R"([1, 2])",
                          R"({"elements": [{"id": 1, "type": "real", "columns": 2}]})",
                          R"({"elements": [{"id": 1, "type": "bitmapbutton", "size": 0}]})",
                          R"({"elements": [{"id": 1, "type": "real", "min": "0"}]})",
                          R"({"elements": [{"id": 1, "type": "real", "min": 2, "max": 1}]})",
                          R"({"elements": [{"id": 1, "type": "long", "cycle": {"one": "One"}}]})",
                          R"({"elements": [{"id": 1, "type": "long", "cycle": {}}]})",
                          R"({"elements": [{"id": 4294967297, "type": "real"}]})",
                          R"({"elements": [{"id": 1, "type": "long", "default": 4294967297}]})"})
  {
    SCOPED_TRACE(bad);
    write(bad);
    // The same Description object is reloaded for each bad file, and every load must return false.
    EXPECT_FALSE(desc->LoadDescription(kTestTag));
  }
  Description::Free(desc);
  hostrt::SetHostPluginFolder("");
  std::filesystem::remove_all(folder);
}
}  // namespace

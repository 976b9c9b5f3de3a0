// Test fixture: the newest plug-in build loaded (or the build HostVersion names), and an active document
// with one camera that carries the camera tag (so its render settings hold the render effect).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "c4d.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"

class TaggedCameraScene : public ::testing::Test
{
protected:
  void SetUp() override
  {
    hostrt::SetConsoleEcho(false);
    std::string error;
    ASSERT_NE(hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr" + std::to_string(HostVersion()),
                                       &error),
              nullptr)
      << error;
    hostrt::ResetDocuments(true);
    doc = GetActiveDocument();
    camera = BaseObject::Alloc(Ocamera);
    doc->InsertObject(camera, nullptr, nullptr);
    tag = BaseTag::Alloc(ID_PANTORTAG);
    ASSERT_NE(tag, nullptr);
    camera->InsertTag(tag);
    effect = doc->GetActiveRenderData()->GetFirstVideoPost();
    ASSERT_NE(effect, nullptr);
  }

  void TearDown() override
  {
    hostrt::ResetDocuments(false);
    hostrt::UnloadAll();
  }

  // The host version of the plug-in build to load: 20, 21 or 23.
  virtual int HostVersion() const { return 23; }

  void SetSize(Int32 w, Int32 h)
  {
    BaseContainer* rd = doc->GetActiveRenderData()->GetDataInstance();
    rd->SetFloat(RDATA_XRES, w);
    rd->SetFloat(RDATA_YRES, h);
  }
  void SetStereo(Bool on) { doc->GetActiveRenderData()->GetDataInstance()->SetBool(RDATA_STEREO, on); }
  // A change as the user makes it in the attribute view: the parameter interface, then the post-set message.
  void SetByUser(Int32 id, const GeData& value) { tag->SetParameter(DescID(id), value, DESCFLAGS_SET::USERINTERACTION); }
  // A button pressed in the tag's attribute view; the tag's answer.
  Bool Press(Int32 id)
  {
    DescriptionCommand command{DescID(id)};
    return tag->Message(MSG_DESCRIPTION_COMMAND, &command);
  }
  // The host evaluates the document: expression tags run.
  void Evaluate() { doc->ExecutePasses(nullptr, true, true, true, BUILDFLAGS::NONE); }
  BaseContainer& Tag() { return *tag->GetDataInstance(); }
  BaseContainer& Effect() { return *effect->GetDataInstance(); }

  BaseDocument* doc = nullptr;
  BaseObject* camera = nullptr;
  BaseTag* tag = nullptr;
  BaseVideoPost* effect = nullptr;
};

// The camera tag's reaction to the preset command that made it: the camera option the wide-angle presets
// switch off, and the frame mask of the little planet.
#include <gtest/gtest.h>

#include <string>

#include "c4d.h"
#include "host_commands.h"
#include "host_console.h"
#include "host_documents.h"
#include "host_plugins.h"
#include "pantor_ids.h"
#include "vppantor360cam.h"

namespace
{
// One preset per row, each on a fresh document and camera. The test checks the camera's preset
// switch and the mask of the first render effect after the command.
TEST(PresetReactionTest, PresetsSwitchTheCameraOptionAndLittlePlanetDropsTheMask)
{
  hostrt::SetConsoleEcho(false);
  std::string error;
  ASSERT_NE(hostrt::LoadPluginFolder(std::string(PANTOR_PLUGINS_DIR) + "/pantor360camr23", &error), nullptr) << error;
  const struct
  {
    Int32 command;
    bool optionAfter;
    Int32 maskAfter;
  } rows[] = {
    {ID_PANTOR_CREATE_FULLDOME, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_FISHEYE, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_LITTLEPLANET, false, PANTOR360CAM_MASK_NONE},
    {ID_PANTOR_CREATE_PANORAMA, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_CYLINDRICAL, false, PANTOR360CAM_MASK_CIRCLE},
    {ID_PANTOR_CREATE_CUBEMAP, true, PANTOR360CAM_MASK_CIRCLE},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.command);
    hostrt::ResetDocuments(true);
    BaseDocument* doc = GetActiveDocument();
    CameraObject* cam = CameraObject::Alloc();
    doc->InsertObject(cam, nullptr, nullptr);
    // The switch starts on, so a false afterwards shows that the command turned it off; only
    // cubemap leaves it on.
    cam->GetDataInstance()->SetBool(CAMERAOBJECT_PRESET_SWITCH, true);
    doc->SetActiveObject(cam);
    ASSERT_EQ(hostrt::ExecuteCommand(row.command, doc), hostrt::CommandResult::True);
    EXPECT_EQ(cam->GetDataInstance()->GetBool(CAMERAOBJECT_PRESET_SWITCH), row.optionAfter);
    // The command must have put an effect into the active render settings, since its mask is read
    // from the first video post.
    BaseVideoPost* effect = doc->GetActiveRenderData()->GetFirstVideoPost();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetDataInstance()->GetInt32(PANTOR360CAM_MASK), row.maskAfter);
  }
  hostrt::ResetDocuments(false);
  hostrt::UnloadAll();
}
}  // namespace

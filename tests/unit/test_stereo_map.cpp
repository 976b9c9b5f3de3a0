// The stereo map's factor where a direction has no place on the map: a fulldome with a field of view of 0
// (which the attribute view never lets in, but a plug-in or an old file can still set) leaves the separation
// as it is instead of sampling the shader at a position that is not a number.
#include <gtest/gtest.h>

#include "c4d_channeldata.h"
#include "c4d_shader.h"
#include "host_shaders.h"
#include "stereo_map.h"
#include "tpantortag.h"

TEST(StereoMapTest, ADirectionWithoutAPlaceOnTheMapKeepsTheSeparation)
{
  BaseShader* shader = BaseShader::Alloc(Xcolor);
  ASSERT_NE(shader, nullptr);
  shader->GetDataInstance()->SetVector(hostrt::COLORSHADER_COLOR, Vector(0.25, 0.25, 0.25));
  ASSERT_EQ(shader->InitRender(InitRenderStruct()), INITRENDERRESULT::OK);

  BaseContainer tag;
  tag.SetBool(PANTORTAG_STEREO_MAP, true);
  tag.SetInt32(PANTORTAG_PROJECTION, PANTORTAG_PROJECTION_FISHEYE);
  tag.SetInt32(PANTORTAG_FISHEYE_FULLDOME, 1);
  tag.SetFloat(PANTORTAG_FISHEYE_FOV, PI);
  EXPECT_DOUBLE_EQ(SampleStereoMap(tag, Vector(0, 0, 1), shader), 0.25);
  tag.SetFloat(PANTORTAG_FISHEYE_FOV, 0.0);
  EXPECT_DOUBLE_EQ(SampleStereoMap(tag, Vector(0, 0, 1), shader), 1.0);
  EXPECT_DOUBLE_EQ(SampleStereoMap(tag, Vector(0, 0, 0), shader), 1.0);

  shader->FreeRender();
  BaseShader::Free(shader);
}

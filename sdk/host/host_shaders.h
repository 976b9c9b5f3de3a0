// Host-side shading with the host's shaders (colour, gradient, bitmap): their parameters and their
// render-time calls.
#pragma once

#include "c4d_channeldata.h"
#include "c4d_shader.h"

namespace hostrt
{
// Parameters of the host's shaders.
enum : Int32
{
  COLORSHADER_COLOR = 1000,       // Vector (Xcolor)
  COLORSHADER_BRIGHTNESS = 1001,  // Float, factor on the colour (1 when absent)

  GRADIENTSHADER_START = 1000,      // Vector, colour at 0 (Xgradient)
  GRADIENTSHADER_END = 1001,        // Vector, colour at 1
  GRADIENTSHADER_DIRECTION = 1002,  // Int32, 0 along u (left to right), 1 along v (top to bottom)

  BITMAPSHADER_FILENAME = 1000,  // Filename of the image (Xbitmap)
};

// A shader's preparation for rendering: the bitmap shader reads its image (ASSETMISSING when it cannot);
// the others need nothing. Preparing again replaces the earlier state.
INITRENDERRESULT ShaderInitRender(BaseShader* shader, const InitRenderStruct& irs);
// The shader's colour at cd->p: the colour shader's colour; the gradient's blend at u or v clamped to
// 0..1; the bitmap's nearest pixel with u and v wrapped into 0..1 (v from the top row), black without
// a prepared image or at a position that is not finite. Safe on many threads at once between InitRender
// and FreeRender.
Vector ShaderSample(const BaseShader* shader, const ChannelData* cd);
// Ends the shader's render state.
void ShaderFreeRender(BaseShader* shader);
// Gives copy the render state of shader (a clone of a prepared shader samples at once, until its own
// FreeRender); nothing when shader is not prepared.
void ShaderShareRenderState(const BaseShader* shader, const BaseShader* copy);
}  // namespace hostrt

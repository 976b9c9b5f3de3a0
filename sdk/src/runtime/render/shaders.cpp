// The host's shaders at render time: colour, gradient and bitmap.
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "c4d_bitmap.h"
#include "c4d_basedocument.h"
#include "host_shaders.h"

// With a null document, the time is a default BaseTime.
InitRenderStruct::InitRenderStruct(BaseDocument* document)
  : doc(document), time(document ? document->GetTime() : BaseTime())
{
}

namespace hostrt
{
namespace
{
// What a prepared shader keeps until FreeRender: the bitmap shader's pixels.
struct ShaderRenderState
{
  Int32 width = 0;
  Int32 height = 0;
  // RGB floats in rows, three per pixel: width * height * 3 values. It stays empty for shaders
  // that are not bitmaps.
  std::vector<Float32> rgb;
};

// Keyed by shader pointer. ShaderSample takes the lock shared, so samples can run side by side,
// while preparing, freeing and sharing take it exclusively.
std::shared_mutex g_statesMutex;
std::map<const BaseShader*, std::shared_ptr<const ShaderRenderState>> g_states;

// Hands out a copy of the shared pointer, so a state that FreeRender erases meanwhile stays alive
// until this caller drops it.
std::shared_ptr<const ShaderRenderState> StateOf(const BaseShader* shader)
{
  std::shared_lock lock(g_statesMutex);
  const auto it = g_states.find(shader);
  return it == g_states.end() ? nullptr : it->second;
}

// Gives the fractional part in [0, 1), also for negatives: -0.25 gives 0.75 and 1.25 gives 0.25.
Float Wrap(Float v)
{
  return v - std::floor(v);
}
}  // namespace

// Stores a fresh state for every non-null shader, replacing one from an earlier call. A failure
// returns before the store, so any earlier state stays in place.
INITRENDERRESULT ShaderInitRender(BaseShader* shader, const InitRenderStruct&)
{
  if (!shader)
    return INITRENDERRESULT::OK;
  auto state = std::make_shared<ShaderRenderState>();
  if (shader->GetType() == Xbitmap)
  {
    const Filename file = shader->GetDataInstance()->GetFilename(BITMAPSHADER_FILENAME);
    // A bitmap shader without a file keeps a 0 by 0 state, which samples as black.
    if (file.IsPopulated())
    {
      AutoAlloc<BaseBitmap> bmp;
      if (!bmp)
        return INITRENDERRESULT::OUTOFMEMORY;
      if (bmp->Init(file) != IMAGERESULT::OK)
        return INITRENDERRESULT::ASSETMISSING;
      state->width = bmp->GetBw();
      state->height = bmp->GetBh();
      // The sizes are multiplied in size_t so that the product for a large image cannot overflow
      // Int32.
      state->rgb.resize(size_t(state->width) * size_t(state->height) * 3);
      // Each call copies one row as float RGB straight into its place in rgb, with a stride of
      // three floats per pixel.
      for (Int32 y = 0; y < state->height; ++y)
        bmp->GetPixelCnt(0, y, state->width, reinterpret_cast<UChar*>(&state->rgb[size_t(y) * size_t(state->width) * 3]),
                         3 * sizeof(Float32), COLORMODE::RGBf, PIXELCNT::NONE);
    }
  }
  std::unique_lock lock(g_statesMutex);
  g_states[shader] = std::move(state);
  return INITRENDERRESULT::OK;
}

Vector ShaderSample(const BaseShader* shader, const ChannelData* cd)
{
  if (!shader || !cd)
    return Vector();
  const BaseContainer& bc = *shader->GetDataInstance();
  switch (shader->GetType())
  {
    case Xcolor: return bc.GetVector(COLORSHADER_COLOR) * bc.GetFloat(COLORSHADER_BRIGHTNESS, 1.0);
    case Xgradient:
    {
      // Direction 1 takes p.y and any other value p.x. For example, p.x = 0.25 between a black
      // start and the default white end gives a grey of 0.25.
      const Float s = std::clamp(bc.GetInt32(GRADIENTSHADER_DIRECTION) == 1 ? cd->p.y : cd->p.x, 0.0, 1.0);
      const Vector a = bc.GetVector(GRADIENTSHADER_START), b = bc.GetVector(GRADIENTSHADER_END, Vector(1.0));
      return a + (b - a) * s;
    }
    case Xbitmap:
    {
      const auto state = StateOf(shader);
      // Positions that are not finite (NaN, infinity) have no pixel: black, as outside any picture.
      if (!state || state->width <= 0 || state->height <= 0 || !std::isfinite(cd->p.x) || !std::isfinite(cd->p.y))
        return Vector();
      // The image repeats as tiles. With width 4 and p.x = 1.6, Wrap gives 0.6 and x becomes 2.
      // The min keeps the index below width when rounding makes the product reach it.
      const Int32 x = std::min(Int32(Wrap(cd->p.x) * state->width), state->width - 1);
      const Int32 y = std::min(Int32(Wrap(cd->p.y) * state->height), state->height - 1);
      const Float32* px = &state->rgb[(size_t(y) * size_t(state->width) + size_t(x)) * 3];
      return Vector(px[0], px[1], px[2]);
    }
    default: return Vector();
  }
}

void ShaderFreeRender(BaseShader* shader)
{
  std::unique_lock lock(g_statesMutex);
  // A sampler that already holds the state from StateOf keeps it until it finishes.
  g_states.erase(shader);
}

void ShaderShareRenderState(const BaseShader* shader, const BaseShader* copy)
{
  // The copy points at the same pixels, and each key is erased by its own FreeRender. Nothing
  // happens when shader was never prepared or copy is null.
  std::unique_lock lock(g_statesMutex);
  const auto it = g_states.find(shader);
  if (it != g_states.end() && copy)
    g_states[copy] = it->second;
}
}  // namespace hostrt

// ---- BaseShader's render calls

INITRENDERRESULT BaseShader::InitRender(const InitRenderStruct& irs)
{
  // The member calls forward to the hostrt functions with this shader.
  return hostrt::ShaderInitRender(this, irs);
}

Vector BaseShader::Sample(ChannelData* cd)
{
  return hostrt::ShaderSample(this, cd);
}

void BaseShader::FreeRender()
{
  hostrt::ShaderFreeRender(this);
}

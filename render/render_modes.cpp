// The per-mode table of the frame driver.
#include "render/render_modes.h"

namespace {

constexpr uint32_t black = 0u;
constexpr uint32_t white = 0xFFFFFFFFu;

constexpr RenderModeTraits classic(DepthFormat depth = DepthFormat::fixed, bool spotLight = false) {
  return {depth, black, Rasterization::twoBands, spotLight, false, false, false};
}
constexpr RenderModeTraits bump() {
  return {DepthFormat::fixed, black, Rasterization::twoBands, false, false, false, true};
}
constexpr RenderModeTraits line(DepthFormat depth) {
  return {depth, black, Rasterization::lineBands, false, false, false, false};
}
constexpr RenderModeTraits lit(DepthFormat depth, bool prePass, uint32_t clear = black) {
  return {depth, clear, Rasterization::fourQuadrants, false, prePass, false, false};
}

}  // namespace

const RenderModeTraits renderModeTraits[renderModeCount] = {
    classic(DepthFormat::fixed, true),            // 0 shadow and spot light
    classic(), classic(), classic(), bump(),      // 1 .. 4 (4 bump mapping)
    classic(), classic(), classic(), bump(),      // 5 .. 8 (8 bump and texture)
    line(DepthFormat::float1),                    // 9 Gouraud line
    classic(DepthFormat::float1),                 // 10 flat, float depth
    line(DepthFormat::fixed),                     // 11 textured line, environment
    line(DepthFormat::fixed),                     // 12 textured line
    line(DepthFormat::float1),                    // 13 plain line
    line(DepthFormat::float1),                    // 14 nodes
    lit(DepthFormat::float1Aux, false),           // 15 Phong
    lit(DepthFormat::float1, false),              // 16 textured Phong
    lit(DepthFormat::float1, true),               // 17 glass
    lit(DepthFormat::float1, true),               // 18 textured glass
    lit(DepthFormat::float4, true),               // 19 weighted transparency
    {DepthFormat::float1, black, Rasterization::byPeeling, false, false, false, false},  // 20 depth peeling
    lit(DepthFormat::float1, false, white),       // 21 fur
    {DepthFormat::float1, white, Rasterization::fourQuadrants, false, true, true, false},  // 22 ray-casted shadows
};

// Start-up hooks of the renderer: the light directions normalised, then the
// environment and shade maps, the bump map and the striped default texture,
// then the fur map, in that order (the bump map draws its random heights
// before anything else uses the generator; the fur map leaves the generator
// where its last byte put it).
#include "render/startup_images.h"

#include "mesh/bezier_data.h"
#include "render/advanced/phong.h"
#include "render/generated_images.h"
#include "render/lights.h"
#include "render/transform.h"

void prepareOneTimeTables() { convertBezierPatchTables(); }

void prepareLightsAndImages(int bumpSource) {
  for (LightSource& light : sceneLights.sources) {
    Vec3 d{light.direction[0], light.direction[1], light.direction[2]};
    normalizeVec3(d);
    light.direction[0] = d.x;
    light.direction[1] = d.y;
    light.direction[2] = d.z;
  }
  for (PhongLight& light : sceneLights.phong) normalizeVec4(light.direction);
  buildEnvMap();
  buildShadeMap();
  buildBumpMap(bumpSource);
  fillTexturePattern(0);
  generateFurMap();
}

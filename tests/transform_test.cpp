// View transform, vector toolkit and texture-coordinate projections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mesh/mesh_store.h"
#include "meshops/texcoords.h"
#include "render/render_settings.h"
#include "render/transform.h"
#include "shell/buttons.h"
#include "render/screen.h"
#include "shell/settings.h"
#include "tests/test_support.h"

namespace {

void expectMatrixNear(const float* m, std::initializer_list<float> expected, float tolerance) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(m[i], e, tolerance) << "element " << i;
    ++i;
  }
}

}  // namespace

TEST(RotationMatrix, IdentityQuarterTurnsAndFullTurn) {
  float m[9];
  buildRotationMatrix(0, 0, 0, m);
  expectMatrixNear(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0f);
  // A quarter turn about y: +z maps to view +x and +x to -z.
  buildRotationMatrix(0, 64, 0, m);
  expectMatrixNear(m, {0, 0, -1, 0, 1, 0, 1, 0, 0}, 1e-6f);
  // Records are read 16 bytes at a time: each array has a spare record.
  Vec3 z[2] = {{0, 0, 1}, {}}, out[2];
  transformPoints(z, out, 1, m);
  EXPECT_NEAR(out[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(out[0].z, 0.0f, 1e-6f);
  // 256 steps make a full turn.
  buildRotationMatrix(256, 256, 256, m);
  expectMatrixNear(m, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-5f);
}

TEST(RotationMatrix, RotatesXThenYThenZ) {
  // A vector turned by the combined matrix equals the three single turns in
  // the order x, y, z.
  float mx[9], my[9], mz[9], m[9];
  buildRotationMatrix(17, 0, 0, mx);
  buildRotationMatrix(0, 40, 0, my);
  buildRotationMatrix(0, 0, 99, mz);
  buildRotationMatrix(17, 40, 99, m);
  Vec3 v[2] = {{0.3f, -0.7f, 0.2f}, {}}, a[2], b[2];
  transformPoints(v, a, 1, mx);
  transformPoints(a, a, 1, my);
  transformPoints(a, a, 1, mz);
  transformPoints(v, b, 1, m);
  EXPECT_NEAR(a[0].x, b[0].x, 1e-5f);
  EXPECT_NEAR(a[0].y, b[0].y, 1e-5f);
  EXPECT_NEAR(a[0].z, b[0].z, 1e-5f);
}

TEST(VectorToolkit, CrossDotNormalizeAndInverse) {
  Vec3 c = crossVec3({1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(c.x, 0.0f);
  EXPECT_EQ(c.y, 0.0f);
  EXPECT_EQ(c.z, 1.0f);
  EXPECT_EQ(dotVec3({1, 2, 3}, {4, 5, 6}), 32.0f);
  Vec3 v{3, 4, 0};
  normalizeVec3(v);
  EXPECT_NEAR(v.x, 0.6f, 0.6f * 1.5f / 4096);
  EXPECT_NEAR(v.y, 0.8f, 0.8f * 1.5f / 4096);

  float m[9], inverse[9], product[9];
  buildRotationMatrix(10, 20, 30, m);
  scaleMatrix3(m, 334.0f);
  invertMatrix3(m, inverse);
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += (double)m[3 * r + k] * inverse[3 * k + col];
      product[3 * r + col] = (float)s;
    }
  expectMatrixNear(product, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-5f);
}

TEST(VectorToolkit, ShadowMatrixMatchesItsFormula) {
  // (L.p) d + (L.d) p for a unit light direction L with w = 0.
  float saved[4];
  std::memcpy(saved, viewTransform.lightDirection, sizeof saved);
  viewTransform.lightDirection[0] = 0.5f;
  viewTransform.lightDirection[1] = 0.25f;
  viewTransform.lightDirection[2] = 0.75f;
  viewTransform.lightDirection[3] = 0.0f;
  float d[3] = {0.1f, -0.4f, 0.9f};
  float m[16];
  buildShadowMatrix(d, m);
  Vec3 points[2] = {{10, 20, -5}, {}}, outs[2];
  transformPointsAffine(points, outs, 1, m);
  const Vec3& p = points[0];
  const Vec3& out = outs[0];
  float lp = 0.5f * 10 + 0.25f * 20 + 0.75f * -5, ld = 0.5f * 0.1f + 0.25f * -0.4f + 0.75f * 0.9f;
  EXPECT_NEAR(out.x, lp * d[0] + ld * p.x, 1e-4f);
  EXPECT_NEAR(out.y, lp * d[1] + ld * p.y, 1e-4f);
  EXPECT_NEAR(out.z, lp * d[2] + ld * p.z, 1e-4f);
  std::memcpy(viewTransform.lightDirection, saved, sizeof saved);
}

TEST(ViewTransform, PositionsZoomedAndMergedMeshPlacedApart) {
  setUpTestScreen();
  installTestMesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, 1, 2}, {3, 3, 3}});
  meshStore.vertexNormals[0] = {1, 0, 0};
  meshStore.mergedVertexCount = 1;
  meshStore.mergedFaceCount = 1;
  viewTransform.zoom = 100.0f;
  buildRotationMatrix(0, 0, 0, viewTransform.rotationMatrix);
  const StageFrame frame;
  transformPositions(frame.input, 0);
  transformNormals(frame.input, 0);
  EXPECT_EQ(meshStore.viewVertexPositions[0].x, 100.0f);
  EXPECT_EQ(meshStore.viewVertexPositions[1].y, 100.0f);
  EXPECT_EQ(meshStore.viewVertexNormals[0].x, 1.0f);
  // The merged vertex has scale 200 / 200 * zoom and turns one unit about x
  // with the pad marker at its start (400, -10): not the same as the own mesh.
  EXPECT_NE(meshStore.viewVertexPositions[3].x, meshStore.viewVertexPositions[0].x);
  EXPECT_NEAR(std::sqrt(meshStore.viewVertexPositions[3].x * meshStore.viewVertexPositions[3].x +
                        meshStore.viewVertexPositions[3].y * meshStore.viewVertexPositions[3].y +
                        meshStore.viewVertexPositions[3].z * meshStore.viewVertexPositions[3].z),
              100.0f, 1e-3f);
  meshStore.mergedVertexCount = meshStore.mergedFaceCount = 0;
}

TEST(TexCoords, PlanarAndSphericalProjections) {
  setUpTestScreen();
  installTestMesh({{1, 0, -1}, {-1, 0.5f, 0.25f}, {0, 0, 1}, {0.001953125f, 0, 0}}, {{0, 1, 2}});
  struct Case {
    int option;
    uint32_t u0, v0, u1, v1;
  } cases[] = {
      {0, 512, 256, 0, 384},  // p.xy
      {1, 256, 0, 384, 320},  // p.xz: from y and z
      {2, 0, 256, 320, 384},  // p.yz: from z and y
  };
  for (const Case& c : cases) {
    button(buttonTexMapping).currentOption = (uint8_t)c.option;
    generateTexCoords(meshStore, texProjectionSetting());
    EXPECT_EQ(meshStore.vertexTexCoords[0] & 0xFFFF, c.u0) << c.option;
    EXPECT_EQ(meshStore.vertexTexCoords[0] >> 16, c.v0) << c.option;
    EXPECT_EQ(meshStore.vertexTexCoords[1] & 0xFFFF, c.u1) << c.option;
    EXPECT_EQ(meshStore.vertexTexCoords[1] >> 16, c.v1) << c.option;
  }
  // 256 * 0.001953125 + 256 = 256.5 rounds to the even 256.
  button(buttonTexMapping).currentOption = 0;
  generateTexCoords(meshStore, texProjectionSetting());
  EXPECT_EQ(meshStore.vertexTexCoords[3] & 0xFFFF, 256u);
  // Spherical: the +z axis is the image centre.
  button(buttonTexMapping).currentOption = 3;
  generateTexCoords(meshStore, texProjectionSetting());
  EXPECT_EQ(meshStore.vertexTexCoords[2] & 0xFFFF, 256u);
  EXPECT_EQ(meshStore.vertexTexCoords[2] >> 16, 256u);
  resetButtonTable();
}

// The built-in Bezier surfaces: the published tea-set control points and
// patch tables. Every patch is 16 control-point numbers, 4 rows of 4, row i
// running with the parameter u and column j with v (P[4i + j]). The patch
// numbers are stored 1-based in one table (teapot, teacup, teaspoon), of
// which convertBezierPatchTables makes the 0-based copy once per run.
#pragma once

#include <cstdint>

constexpr int32_t teapotControlPointCount = 306;
constexpr int32_t teapotPatchCount = 32;
constexpr int32_t teacupControlPointCount = 251;
constexpr int32_t teacupPatchCount = 26;
constexpr int32_t teaspoonControlPointCount = 256;
constexpr int32_t teaspoonPatchCount = 16;
constexpr int32_t maxBezierControlPoints = teapotControlPointCount;
constexpr int32_t maxBezierPatches = teapotPatchCount;

constexpr int32_t teapotPatchOffset = 0;
constexpr int32_t teacupPatchOffset = teapotPatchOffset + 16 * teapotPatchCount;
constexpr int32_t teaspoonPatchOffset = teacupPatchOffset + 16 * teacupPatchCount;
constexpr int32_t bezierPatchTableSize = teaspoonPatchOffset + 16 * teaspoonPatchCount;  // 1184

extern const float teapotControlPoints[teapotControlPointCount * 3];
extern const float teacupControlPoints[teacupControlPointCount * 3];
extern const float teaspoonControlPoints[teaspoonControlPointCount * 3];
extern const uint16_t publishedPatchTable[bezierPatchTableSize];

// Makes the 0-based copy of publishedPatchTable (1 subtracted from every
// entry); the first call of a run converts, later calls do nothing.
void convertBezierPatchTables();
// The 0-based patch table, read-only; written only by the conversion at
// start-up.
const uint16_t* bezierPatchTable();

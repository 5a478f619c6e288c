#pragma once

#include <cstdint>

// Angles in table steps: 1/16 degree, 5760 steps per turn, 1440 per quarter turn.
inline constexpr int32_t kTrigStepsPerTurn = 5760;
inline constexpr int32_t kTrigStepsPerQuarter = 1440;

// Builds the quarter-wave sine table (once per process until it is freed).
void InitializeTrigTables();
// Frees the table and marks it as not built.
void FinalizeTrigTables();
bool TrigTablesReady();

// Sine of an angle in table steps; any integer is accepted. Reads 0 before the table exists.
float TableSin(int32_t steps);
// Cosine: the sine 1440 steps further on (no overflow for any integer).
float TableCos(int32_t steps);

// Table steps of an angle in radians, cut toward zero after turning it into degrees in single
// precision. Huge angles are reduced to one turn first; NaN and infinities give 0.
int32_t RadiansToTableSteps(float radians);
// The same for an angle in degrees (steps = trunc(degrees * 16)).
int32_t DegreesToTableSteps(float degrees);

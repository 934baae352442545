// Finding one's way in the viewport as in other viewers: a left drag that no
// editing tool takes turns the object, the wheel zooms the viewport and
// scrolls the panel, Home puts the view back as it was at start-up.
#pragma once

#include <cstdint>

// A left press at the client point (x, y) that no tool took. In the viewport
// (outside the pipe editor, and unless `rotary` is the user's own "cust")
// an orbit waits for the cursor to move.
void orbitPress(int16_t x, int16_t y);
// A cursor move: a waiting orbit begins. `rotary` goes to "cust" and the
// rotation drag is anchored so that the angles go on from where they are,
// one step per 4 pixels (horizontal travel to angleX, vertical to angleY).
// Runs before the rotation drag follows the cursor.
void orbitMove(int16_t x, int16_t y);
// A left release: a waiting orbit that never moved is forgotten.
void orbitRelease();
// Whether `rotary` is on "cust" because an orbit put it there: its drags
// then go on from the current angles instead of starting again from 0.
bool orbitOwnsRotary();
// `rotary` was activated: a "cust" it reaches is the user's choice.
void rotaryChosen();

// The wheel at the client point (x, y), `notches` positive away from the
// user: over the viewport each notch is one `zoom in` (or `zoom out`) step;
// over the panel window and its strip each notch scrolls 25 rows (away from
// the user towards the top).
void wheelAt(int16_t x, int16_t y, int notches);

// Home: angles 0, the start-up zoom; a rotation drag in progress ends.
void resetView();

// The start state: no orbit waiting, `rotary` not taken by one.
void resetNavigation();

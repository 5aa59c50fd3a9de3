#pragma once

namespace tonkelin {

// Asks the X server to repeat a held key with key presses only, as other systems do, instead
// of release-press pairs that a busy program can mistake for a real release. Does nothing
// off X11. Returns whether the server agreed.
bool x11UseDetectableAutoRepeat();

}  // namespace tonkelin

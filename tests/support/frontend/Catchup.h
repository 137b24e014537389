#pragma once

class ButtonBar;

// The ways a widget test lets the front end catch up before it looks, named
// once: a test calls the one it means, or the sequence of them it means.

class FrontEndTest;

// The handler stack the dialogs and menus of the front end install on.
ButtonBar *bar();
// Runs the deletes asked for with deleteLater so far (closed dialogs and
// menus are gone when it returns); handles no other event.
void drainDeletes();
// Handles the events waiting now (queued calls, repaints, timers that are
// due), once.
void drainEvents();
// A round trip to the control-manager stand-in: every push it sent before
// this call has reached the settings facade when this returns true. The
// pushes arrive in order, and this one last: it pushes a fresh value of a
// marker setting the front end never writes (FPGA_TEMPERATURE), whose cache
// entry exists from the start, so that only this push can change it.
bool awaitPushes(FrontEndTest &unit);

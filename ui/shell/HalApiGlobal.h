#pragma once

class VelHalApi;

// The one library facade of the program, set once by main before any window exists; never freed. Nothing in
// the program reads it: the main window hands the facade to each page.
extern VelHalApi *g_halApi;

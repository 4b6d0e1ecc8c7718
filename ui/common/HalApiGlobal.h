#pragma once

class VelHalApi;

// The one library facade of the program, set once at start-up before any window exists; never freed.
extern VelHalApi *g_halApi;

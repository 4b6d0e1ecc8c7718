/*
 * Defines the program-wide facade pointer, which starts out null until assigned.
 */
#include "HalApiGlobal.h"

VelHalApi *g_halApi = nullptr;

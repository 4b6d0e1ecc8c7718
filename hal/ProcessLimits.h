#pragma once

#include "VelHalApiGlobal.h"

// Process-wide settings the program makes once at start, before any file or socket exists.
namespace ProcessLimits {

// The soft limit of open descriptors after raiseOpenFileLimit (0 where there is none to read).
VELHALAPI_EXPORT long openFileLimit();
// Raises the soft open-file limit to the hard limit and returns the new soft limit (logged).
VELHALAPI_EXPORT long raiseOpenFileLimit();
// A peer that goes away while the program writes to it must cost an error, not the process.
VELHALAPI_EXPORT void ignoreSigpipe();
// What is created without an explicit mode gets the data directory's modes (QAppDir::modes(): owner and
// group only, the group writing too in a shared directory).
VELHALAPI_EXPORT void restrictCreationMask();
// All three, in that order.
VELHALAPI_EXPORT void apply();

} // namespace ProcessLimits

#pragma once

#include <QtCore/qglobal.h>

// The same headers build the library (exporting) and its users (importing), on Windows as on Linux.
#if defined(VELHALAPI_LIBRARY)
#define VELHALAPI_EXPORT Q_DECL_EXPORT
#else
#define VELHALAPI_EXPORT Q_DECL_IMPORT
#endif

#pragma once

#include "MountNs.h"
#include "NetNs.h"

#include <QtTest>
#include <cstdio>

// Like QTEST_MAIN, but the test process first moves into a private network namespace of its own.
// Without one the test fails at once: it never runs on the machine's real network.
#if defined(QT_WIDGETS_LIB)
#include <QApplication>
#define VELMS_TEST_APP QApplication
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
#define VELMS_TEST_APP QGuiApplication
#else
#define VELMS_TEST_APP QCoreApplication
#endif

// Both macros enter the namespaces before the application object exists, so that every thread the test
// starts later lives in them too.
#define VELMS_NETNS_TEST_MAIN(TestObject) VELMS_TEST_MAIN_IN_NAMESPACES(TestObject, false)
// The same in a private mount namespace as well (MountNs), for tests that mount filesystems; needs root.
#define VELMS_NETNS_MOUNTNS_TEST_MAIN(TestObject) VELMS_TEST_MAIN_IN_NAMESPACES(TestObject, true)

#define VELMS_TEST_MAIN_IN_NAMESPACES(TestObject, withMountNs)                                                         \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        QString nsError;                                                                                               \
        if (!NetNs::enterPrivate(&nsError)) {                                                                          \
            std::fprintf(stderr, "FAIL! cannot create a private network namespace: %s\n", qPrintable(nsError));        \
            return 1;                                                                                                  \
        }                                                                                                              \
        std::fprintf(stderr, "running inside a private network namespace\n");                                          \
        if ((withMountNs) && !MountNs::enterPrivate(&nsError)) {                                                       \
            std::fprintf(stderr, "FAIL! cannot create a private mount namespace: %s\n", qPrintable(nsError));          \
            return 1;                                                                                                  \
        }                                                                                                              \
        VELMS_TEST_APP app(argc, argv);                                                                                \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

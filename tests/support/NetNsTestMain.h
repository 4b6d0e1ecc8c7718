#pragma once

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

#define VELMS_NETNS_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char *argv[])                                                                         \
    {                                                                                                        \
        QString nsError;                                                                                     \
        if (!NetNs::enterPrivate(&nsError)) {                                                                \
            std::fprintf(stderr, "FAIL! cannot create a private network namespace: %s\n",                  \
                         qPrintable(nsError));                                                               \
            return 1;                                                                                        \
        }                                                                                                    \
        std::fprintf(stderr, "running inside a private network namespace\n");                               \
        VELMS_TEST_APP app(argc, argv);                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#pragma once

#include "FrontEndTest.h"
#include "VeltrinPlatform.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSize>
#include <QTest>

// The main() of a test that runs the front end on its own screen platform
// at the model's screen size (800 x 600, or 1024 x 768 at DEVEVADE2), with
// Application as the application object (VeltrinApplication delivers keys
// as on the unit). The test links veltrin_platform and imports its plugin
// (Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)).
//
// The screen is chosen before the application (and the model's
// configuration, which the test's device root gives) exists. The shared
// buffers are the test's own: the main window never maps those of a
// simulator running beside it (these do not exist, so the overlay export
// stays off).
#define VELTRIN_MODEL_SCREEN_TEST_MAIN(TestObject, Application)                                                        \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        qputenv("VELTRIN_SHM_PREFIX",                                                                                  \
            QByteArray(#TestObject).toLower() + '_' + QByteArray::number(QCoreApplication::applicationPid()) + '_');   \
        const QSize screen = modelName() == QLatin1String("devevade2") ? QSize(1024, 768) : QSize(800, 600);           \
        VeltrinPlatform::makeDefault(argc, argv, screen);                                                              \
        Application app(argc, argv);                                                                                   \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

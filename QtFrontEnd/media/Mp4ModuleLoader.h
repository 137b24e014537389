#pragma once

#include <QString>

namespace VeltrinMp4 {
class Module;
}

// Finds and loads the MP4 module (every call into TagLib) the first time a
// clip's cover art is read or rewritten, so that a front end that never shows
// or moves a clip never maps TagLib. The module lies beside the executable;
// VELTRIN_MODULE_DIR names another folder (tests, benchmarks). Safe from any
// thread.
class Mp4ModuleLoader
{
public:
    // The module's interface, loaded on the first call and kept to the
    // process's end; null with *error set (and logged) when no usable module
    // is there. A failed load is tried again on the next call.
    static VeltrinMp4::Module *module(QString *error);
};

#pragma once

#include <QString>

namespace VeltrinDicom {
class Module;
}

// Finds and loads the DICOM module (every call into DCMTK) the first time a
// DICOM operation needs it, so that a front end that never exports never
// maps DCMTK. The module lies beside the executable; VELTRIN_MODULE_DIR names
// another folder (tests, benchmarks). Safe from any thread.
class DicomModuleLoader
{
public:
    // The module's interface, loaded on the first call and kept to the
    // process's end; null with *error set (and logged) when no usable module
    // is there. A failed load is tried again on the next call.
    static VeltrinDicom::Module *module(QString *error);
};

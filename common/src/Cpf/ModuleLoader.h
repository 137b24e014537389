#pragma once

#include <QAtomicPointer>
#include <QFunctionPointer>
#include <QMutex>
#include <QString>

// Loads one of the front end's optional modules (a shared library beside the
// executable that holds every call into a heavy outside library) the first
// time it is needed, so that a front end that never needs it never maps it.
// VELTRIN_MODULE_DIR names another folder (tests, benchmarks). Safe from any
// thread; meant to live as a static object, one per module.
class ModuleLoader
{
public:
    // Calls the module's entry point with the interface version this program
    // was built against; returns the module's interface, or null when the
    // module is of another version.
    using Open = void *(*)(QFunctionPointer entry);

    // kind names the module in log lines and errors ("MP4", "DICOM").
    ModuleLoader(const char *logName, const char *kind, const char *fileName, const char *entryName, Open open)
        : m_logName(logName), m_kind(kind), m_fileName(fileName), m_entryName(entryName), m_open(open)
    {
    }

    // The module's interface, loaded on the first call and kept to the
    // process's end; null with *error set (and logged) when no usable module
    // is there. A failed load is tried again on the next call.
    void *module(QString *error);

    // The folder modules are looked for in.
    static QString folder();

private:
    const char *m_logName;
    const char *m_kind;
    const char *m_fileName;
    const char *m_entryName;
    Open m_open;
    QAtomicPointer<void> m_module;
    QMutex m_loading;
};

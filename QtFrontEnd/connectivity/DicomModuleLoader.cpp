/*
 * Ties the shared module loader to the DICOM module: the entry is called with this build's
 * interface version, and its untyped result cast back.
 */
#include "DicomModuleLoader.h"

#include "DicomModule.h"
#include "ModuleLoader.h"

namespace {
void *open(QFunctionPointer entry)
{
    return reinterpret_cast<VeltrinDicomEntry>(entry)(VeltrinDicom::InterfaceVersion);
}

ModuleLoader s_loader("DicomModule", "DICOM", VELTRIN_DICOM_MODULE_FILE, VeltrinDicomEntryName, open);
} // namespace

VeltrinDicom::Module *DicomModuleLoader::module(QString *error)
{
    return static_cast<VeltrinDicom::Module *>(s_loader.module(error));
}

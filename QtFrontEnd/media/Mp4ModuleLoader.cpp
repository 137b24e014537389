/*
 * Turns the library's entry symbol into a typed interface through one shared loader.
 */
#include "Mp4ModuleLoader.h"

#include "ModuleLoader.h"
#include "Mp4Module.h"

namespace {
void *open(QFunctionPointer entry)
{
    // A module built with another interface version answers null here.
    return reinterpret_cast<VeltrinMp4Entry>(entry)(VeltrinMp4::InterfaceVersion);
}

ModuleLoader s_loader("Mp4Module", "MP4", VELTRIN_MP4_MODULE_FILE, VeltrinMp4EntryName, open);
} // namespace

VeltrinMp4::Module *Mp4ModuleLoader::module(QString *error)
{
    return static_cast<VeltrinMp4::Module *>(s_loader.module(error));
}

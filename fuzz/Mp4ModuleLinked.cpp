// The fuzz targets link the MP4 module's source instead of loading
// libveltrin_mp4.so, so that its checks are instrumented like the code that
// calls them: this loader hands out the linked-in module.

#include "Mp4Module.h"
#include "Mp4ModuleLoader.h"

extern "C" VeltrinMp4::Module *veltrin_mp4_module(int interfaceVersion);

VeltrinMp4::Module *Mp4ModuleLoader::module(QString *)
{
    return veltrin_mp4_module(VeltrinMp4::InterfaceVersion);
}

// An MP4 module left behind by an older build: it serves only hosts of its
// own interface version, and no host of this tree asks for that one.

#include <QtGlobal>

extern "C" Q_DECL_EXPORT void *veltrin_mp4_module(int)
{
    return nullptr;
}

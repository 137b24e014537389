#pragma once

#include <QString>

namespace sim {

// The device's export tools under a device root, as thin wrappers around the
// machine's own programs: "avprobe" runs ffprobe with INI output, "avconv"
// runs ffmpeg without reading standard input, "xml2dcm" is DCMTK's. Every
// argument is passed on as it stands; the front end hands them paths already
// resolved under the root.
class ExportTools
{
public:
    // False when a program is missing on this machine or a wrapper cannot be
    // written.
    static bool install(const QString &root);

    static const char *const kProbe;
    static const char *const kRepack;
    static const char *const kBuild;
};

} // namespace sim

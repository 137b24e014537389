#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sim {

// The files a service stick carries for an update of the installation: a
// "bin" folder (programs with their executable bits, a plain file, a hidden
// file the update must leave and a nested folder), a "lua" folder of scripts
// and the FPGA bitstream "fpga.bit". Written into a stick's mount folder
// under a device root (UsbStickSim makes the folder when it plugs a stick).
class ServiceStick
{
public:
    // Writes any of the three into the mount folder (a device path such as
    // "/media/sda1"); an empty bitstream writes no "fpga.bit".
    static bool write(const QString &root, const QString &mountFolder, bool bin, bool lua,
        const QByteArray &bitstream = {});

    // What write puts into "bin", relative to it, sorted (hidden ones too).
    static QStringList binFiles();
    static QStringList executableBinFiles();
    static QString hiddenBinFile();
};

} // namespace sim

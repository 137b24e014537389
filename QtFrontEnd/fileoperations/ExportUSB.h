#pragma once

#include <QObject>
#include <QString>

// Copies one stored file onto the USB stick. The copy goes into a temporary
// name in the target folder and is renamed only once its data is on the
// stick, so a file under its final name is always complete; a failed copy
// leaves nothing behind. Paths are device paths.
class ExportUSB : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 BlockSize = 65536;

    // True when destination holds an exact copy of source.
    bool Export(QString const &source, QString const &destination);

Q_SIGNALS:
    void updateFileProgress(int percent);
};

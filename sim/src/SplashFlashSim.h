#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sim {

// The boot-picture side of a unit under a device root: one boot picture per
// model id under "/usr/local/veltrin/img" (drawn here, "<id>-u-boot.bmp"),
// "/usr/sbin/flashcp" as a recording stub that prints progress lines with a
// short pause after each and exits with a chosen status, and a recording
// "/bin/sync". Nothing is flashed and nothing is synced.
class SplashFlashSim
{
public:
    explicit SplashFlashSim(const QString &root);

    // The pictures, sync, and flashcp telling a run over blocks erase blocks
    // that ends with exitCode.
    bool install(int blocks = 64, int exitCode = 0) const;
    // flashcp printing lines (pausing pauseMs after each) and exiting with
    // exitCode.
    bool installFlashcp(const QList<QByteArray> &lines, int exitCode, int pauseMs = 20) const;
    // Draws the picture of every model id (pictures already there are drawn
    // again).
    bool drawPictures() const;

    // A run over blocks erase blocks of 128 KiB as flashcp -v prints it:
    // erase lines, write and verify lines, and a closing line that the front
    // end's progress reading does not take.
    static QList<QByteArray> progressLines(int blocks);
    static QStringList modelIds();
    // The picture of modelId as the unit names it.
    static QString picturePath(const QString &modelId);

    QList<QStringList> flashcpCalls() const;
    QList<QStringList> syncCalls() const;

    static const char *const kFlashcp;
    static const char *const kSync;

private:
    QString m_root;
};

} // namespace sim

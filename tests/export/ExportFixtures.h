#pragma once

// Stored images and clips as the unit saves them (the saving stand-in's own
// writers; MPEG-2 clips through ffmpeg), broken variants of them, and the
// environment the export runs in: a device root with the export tools and
// the control-manager stand-in answering extractions.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

class TestDeviceRoot;
namespace sim {
class ControlManagerSim;
}

namespace ExportFixtures {

// The record of the fixtures: Bella's, with every key the export reads.
QByteArray bellaRecord();
// A record block: "Metadat1", the text and its NUL.
QByteArray block(const QByteArray &recordText);

// A 1024 x 768 JPEG carrying the record (no record for an empty text).
bool makeJpeg(const QString &path, const QByteArray &recordText, const QSize &size = QSize(1024, 768));
// A two-second clip, 320 x 240 at 25 frames a second, in "mp4" or "avi",
// carrying the record; its video MPEG-2 unless another of ffmpeg's encoders
// is named.
bool makeClip(const QString &path, const QByteArray &container, const QByteArray &recordText,
    const QByteArray &encoder = "mpeg2video");

// The JPEG cut right before its frame header: the record is there, the size
// is not.
bool truncateJpegHeader(const QString &path);
// The MP4's track (frame index included) renamed away: the record stays,
// no tool finds the video.
bool dropMp4Index(const QString &path);
// The AVI's frame list cut in half (the RIFF size following), the record
// chunks kept behind it.
bool cutAviChunk(const QString &path);

QByteArray readFile(const QString &path);
// size bytes that do not repeat, the same for the same seed.
QByteArray noise(int size, quint32 seed);
bool writeFile(const QString &path, const QByteArray &bytes);

// The device root, the tools, and the control-manager stand-in on its fixed
// port (the test takes the port lock).
class Environment
{
public:
    Environment();
    ~Environment();
    bool ready() const { return m_ready; }
    const TestDeviceRoot &root() const { return *m_root; }
    // A device path under the internal store, its folder made.
    QString dataPath(const QString &relative) const;
    QString hostPath(const QString &devicePath) const;
    // Asks the control-manager stand-in to save its recording at a device
    // path, as the save dialog does, and waits until it is written; true
    // when the clip is in place.
    bool saveClip(const QString &devicePath);
    // The stand-in, to set the values its next saved record carries.
    sim::ControlManagerSim &controlManager() { return *m_controlManager; }

private:
    std::unique_ptr<TestDeviceRoot> m_root;
    std::unique_ptr<sim::ControlManagerSim> m_controlManager;
    bool m_ready = false;
};

} // namespace ExportFixtures

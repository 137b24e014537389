// The extractor's parsers: pure functions over bytes and texts, kept apart
// from the control manager and the tools so that they are fuzzed alone.
#include "FileMetadataExtractor.h"

#include <QDate>
#include <QList>
#include <QStringDecoder>
#include <QTime>

#include <cmath>
#include <limits>

namespace {
// The first "=" at position 1 or later: key and value, both trimmed.
bool splitKeyValue(const QString &line, QString *key, QString *value)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 1)
        return false;
    *key = line.left(equals).trimmed();
    *value = line.mid(equals + 1).trimmed();
    return true;
}

int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

double toFiniteDouble(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}
} // namespace

QMap<QString, QString> FileMetadataExtractor::parseRecordText(const QByteArray &bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray raw = nul >= 0 ? bytes.left(nul) : bytes;
    // The unit writes the record in UTF-8 ("Zoë"); a record from elsewhere
    // that is no valid UTF-8 is taken byte for byte as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);

    QMap<QString, QString> map;
    const QStringList pieces = text.split(QLatin1Char('`'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        QString key;
        QString value;
        if (splitKeyValue(piece.trimmed(), &key, &value))
            map.insert(key, value);
    }
    return map;
}

FileMetadataExtractor::VideoProbeResult FileMetadataExtractor::parseProbeOutput(const QByteArray &output)
{
    VideoProbeResult result;
    double duration = 0.0;
    bool inStream = false;
    bool videoStream = false;
    bool inFormat = false;
    // A clip may carry further video streams (an MP4's cover art shows as
    // one, with the preview's size): the first video stream is the clip.
    bool videoSeen = false;
    bool takingVideo = false;

    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &bytes : lines) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).toLower();
            const bool streamName = name.contains(QLatin1String("streams.stream."));
            if (name.startsWith(QLatin1String("streams.stream.")) && !name.contains(QLatin1String(".tags"))) {
                inStream = true;
                videoStream = false;
            } else if (name == QLatin1String("format")) {
                inFormat = true;
                inStream = false;
                videoStream = false;
            } else if (streamName) {
                inStream = false;
                videoStream = false;
            } else if (!name.startsWith(QLatin1String("format"))) {
                inFormat = false;
            }
            if (!videoStream)
                takingVideo = false;
            continue;
        }
        QString key;
        QString value;
        if (!splitKeyValue(line, &key, &value))
            continue;
        if (inStream) {
            if (key == QLatin1String("codec_type")) {
                videoStream = value == QLatin1String("video");
                takingVideo = videoStream && !videoSeen;
                if (videoStream)
                    videoSeen = true;
            } else if (videoStream && takingVideo) {
                if (key == QLatin1String("width")) {
                    result.width = toInt(value);
                } else if (key == QLatin1String("height")) {
                    result.height = toInt(value);
                } else if (key == QLatin1String("nb_frames")) {
                    result.frameCount = toInt(value);
                } else if (key == QLatin1String("avg_frame_rate")) {
                    if (value.contains(QLatin1Char('/'))) {
                        const QStringList parts = value.split(QLatin1Char('/'));
                        if (parts.size() == 2) {
                            const double a = toFiniteDouble(parts.at(0));
                            const double b = toFiniteDouble(parts.at(1));
                            if (b > 0)
                                result.frameRate = a / b;
                        }
                    } else {
                        result.frameRate = toFiniteDouble(value);
                    }
                }
            }
        } else if (inFormat && key == QLatin1String("duration")) {
            duration = toFiniteDouble(value);
        }
    }
    if (result.frameCount < 1 && result.frameRate > 0 && duration > 0) {
        const double frames = std::floor(duration * result.frameRate + 0.5);
        // A count beyond int is no clip of this unit; kept in range.
        result.frameCount = frames >= double(std::numeric_limits<int>::max())
            ? std::numeric_limits<int>::max()
            : qMax(1, int(frames));
    }
    return result;
}

bool FileMetadataExtractor::parseDateOnly(const QString *stamp, QString *date)
{
    if (!date)
        return false;
    date->clear();
    if (!stamp)
        return false;
    const QString trimmed = stamp->trimmed();
    const qsizetype dash = trimmed.indexOf(QLatin1Char('-'));
    const QString text = (dash >= 0 ? trimmed.left(dash) : trimmed).trimmed();
    QDate parsed = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
    if (!parsed.isValid())
        parsed = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    if (!parsed.isValid() && text.size() == 8)
        parsed = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (!parsed.isValid())
        return false;
    *date = parsed.toString(QStringLiteral("yyyyMMdd"));
    return true;
}

bool FileMetadataExtractor::parseTimeOnly(const QString *stamp, QString *time)
{
    if (!time)
        return false;
    time->clear();
    if (!stamp)
        return false;
    const QString trimmed = stamp->trimmed();
    const qsizetype dash = trimmed.indexOf(QLatin1Char('-'));
    const QString text
        = (dash >= 0 && dash < trimmed.size() - 1 ? trimmed.mid(dash + 1) : trimmed).trimmed();
    QTime parsed = QTime::fromString(text, QStringLiteral("H:m:s"));
    if (!parsed.isValid())
        parsed = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!parsed.isValid())
        return false;
    *time = parsed.toString(QStringLiteral("HHmmss"));
    return true;
}

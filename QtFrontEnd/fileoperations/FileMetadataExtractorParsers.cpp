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
    // Only the first "=" splits, so a value may contain more of them: "A=b=c" gives "A" and "b=c".
    // Text without one, or starting with one, is refused and leaves the outputs untouched. Both
    // callers pass trimmed text, so an accepted key is not empty.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 1)
        return false;
    *key = line.left(equals).trimmed();
    *value = line.mid(equals + 1).trimmed();
    return true;
}

// Text that is no number, such as "N/A", or one beyond int gives 0, which the tests for values
// below 1 treat as missing.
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
    // The cut comes before the decoding, so bytes behind the NUL cannot make valid UTF-8 look
    // invalid and turn the whole text into Latin-1.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray raw = nul >= 0 ? bytes.left(nul) : bytes;
    // The unit writes the record in UTF-8 ("Zoë"); a record from elsewhere
    // that is no valid UTF-8 is taken byte for byte as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call. The assignment runs the decoding, so hasError() can be asked only after it. The bytes
    // 5A 6F EB fail as UTF-8 and become "Zoë" as Latin-1.
    QString text = utf8(raw);
    if (utf8.hasError())
        text = QString::fromLatin1(raw);

    QMap<QString, QString> map;
    // "A=1` B = 2 `=3`C" gives A as "1" and B as "2"; "=3" and "C" are skipped. A last entry
    // without its closing backtick still counts.
    const QStringList entries = text.split(QLatin1Char('`'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        QString key;
        QString value;
        if (splitKeyValue(entry.trimmed(), &key, &value))
            map.insert(key, value);
    }
    return map;
}

FileMetadataExtractor::VideoProbeResult FileMetadataExtractor::parseProbeOutput(const QByteArray &output)
{
    // Each stream's values are gathered first: whether a stream is the
    // clip itself or a still picture attached to it (an MP4's cover art,
    // which carries the preview and the record) is told by its disposition,
    // a section that follows its values.
    struct Stream {
        bool video = false;
        bool attachedPicture = false;
        VideoProbeResult values;
    };
    // Ordered by stream number, so the choice at the end meets the streams in ascending order,
    // however the sections were ordered.
    QMap<int, Stream> streams;
    double duration = 0.0;
    bool inStream = false;
    bool inFormat = false;
    int current = -1;

    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &bytes : lines) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).toLower();
            static const QLatin1String streamPrefix("streams.stream.");
            if (name.startsWith(streamPrefix) && !name.contains(QLatin1String(".tags"))) {
                inStream = true;
                bool ok = false;
                // "streams.stream.0" and "streams.stream.0.disposition" both give 0, so the
                // disposition lands on the stream it belongs to. A number that does not parse
                // gives -1, and the section's values are not stored under any stream.
                current = name.mid(streamPrefix.size()).section(QLatin1Char('.'), 0, 0).toInt(&ok);
                if (!ok)
                    current = -1;
            } else if (name == QLatin1String("format")) {
                inFormat = true;
                inStream = false;
            } else if (name.contains(streamPrefix)) {
                // Tag sections of a stream, and streams listed inside another section, end up
                // here: their keys must not overwrite the values of the stream itself.
                inStream = false;
            } else if (!name.startsWith(QLatin1String("format"))) {
                inFormat = false;
            }
            continue;
        }
        QString key;
        QString value;
        if (!splitKeyValue(line, &key, &value))
            continue;
        if (inStream && current >= 0) {
            // The entry is created by the first value of its number; later sections with the same
            // number add to it.
            Stream &stream = streams[current];
            if (key == QLatin1String("codec_type")) {
                stream.video = value == QLatin1String("video");
            } else if (key == QLatin1String("codec_name")) {
                stream.values.codec = value;
            } else if (key == QLatin1String("attached_pic") || key == QLatin1String("disposition:attached_pic")) {
                // The flag may come as a plain key in a disposition section or, with its prefix,
                // among the stream's own values.
                stream.attachedPicture = toInt(value) != 0;
            } else if (key == QLatin1String("width")) {
                stream.values.width = toInt(value);
            } else if (key == QLatin1String("height")) {
                stream.values.height = toInt(value);
            } else if (key == QLatin1String("nb_frames")) {
                stream.values.frameCount = toInt(value);
            } else if (key == QLatin1String("avg_frame_rate")) {
                if (value.contains(QLatin1Char('/'))) {
                    const QStringList parts = value.split(QLatin1Char('/'));
                    // "30000/1001" gives about 29.97. "0/0" fails the test for b and leaves the
                    // rate at 0.0, meaning unknown.
                    if (parts.size() == 2) {
                        const double a = toFiniteDouble(parts.at(0));
                        const double b = toFiniteDouble(parts.at(1));
                        // A rate that overflows is no rate.
                        if (b > 0 && std::isfinite(a / b))
                            stream.values.frameRate = a / b;
                    }
                } else {
                    stream.values.frameRate = toFiniteDouble(value);
                }
            }
        } else if (inFormat && key == QLatin1String("duration")) {
            duration = toFiniteDouble(value);
        }
    }

    VideoProbeResult result;
    // With cover art as stream 0 and the clip as stream 1, stream 1 is taken. If no stream
    // qualifies, the result keeps its zeros, which probeVideoInfo() reports as a missing size.
    for (const Stream &stream : std::as_const(streams)) {
        if (stream.video && !stream.attachedPicture) {
            result = stream.values;
            break;
        }
    }
    if (result.frameCount < 1 && result.frameRate > 0 && duration > 0) {
        // Rounded to the nearest frame: 2.5 seconds at 25 per second are 62.5, counted as 63. A
        // clip too short for half a frame still counts as 1. The range is tested before the
        // conversion, as converting a double beyond int is undefined.
        const double frames = std::floor(duration * result.frameRate + 0.5);
        // A count beyond int is no clip of this unit; kept in range.
        result.frameCount =
            frames >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : qMax(1, int(frames));
    }
    return result;
}

bool FileMetadataExtractor::parseDateOnly(const QString *stamp, QString *date)
{
    if (!date)
        return false;
    // Cleared before stamp is read, so stamp and date must not be the same string.
    date->clear();
    if (!stamp)
        return false;
    const QString trimmed = stamp->trimmed();
    const qsizetype dash = trimmed.indexOf(QLatin1Char('-'));
    // The date is what stands before the first dash; without a dash the whole text is tried.
    const QString text = (dash >= 0 ? trimmed.left(dash) : trimmed).trimmed();
    // The month comes first: "3/7/2024" is 7 March and is written as "20240307". The later formats
    // are tried only when this one fails.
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
    // The time is what stands behind the first dash. Without a dash, or with nothing behind it,
    // the whole text is tried, so a bare "9:05:30" still gives "090530".
    const QString text = (dash >= 0 && dash < trimmed.size() - 1 ? trimmed.mid(dash + 1) : trimmed).trimmed();
    QTime parsed = QTime::fromString(text, QStringLiteral("H:m:s"));
    if (!parsed.isValid())
        parsed = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!parsed.isValid())
        return false;
    *time = parsed.toString(QStringLiteral("HHmmss"));
    return true;
}

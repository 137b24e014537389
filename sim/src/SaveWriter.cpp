/*
 * Checks a save request, then encodes and writes it on one worker thread while callers poll a
 * percentage. start() picks a writer from kFormats and launches run(), which lets that writer fill
 * a temporary file and then renames it onto the target. m_mutex serialises start(), stall() and
 * wait(); run() does not take it and reports through atomics, so joining under the lock cannot
 * deadlock. m_percent follows the writer, while m_answered is the slower figure that nextAnswer()
 * gives out.
 */
#include "SaveWriter.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "SavedMedia.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sim {

namespace {
// Every writer fills the temporary file beside the target and reports its
// progress; the rename makes the file appear.
bool writeBytes(const QString &temporary, const QByteArray &bytes)
{
    // An encoder that failed hands over an empty array, so empty input counts as failure. QFile
    // buffers writes, so a full disk may show only at flush().
    QFile file(temporary);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
}

bool writeJpeg(const SaveWriter::Request &request, const QString &temporary, std::atomic<int> &percent)
{
    const QByteArray jpeg = SavedMedia::encodeJpeg(request.picture, request.metadataBlock);
    percent = 60;
    return writeBytes(temporary, jpeg);
}

bool writeBmp(const SaveWriter::Request &request, const QString &temporary, std::atomic<int> &percent)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!request.picture.save(&buffer, "BMP"))
        return false;
    percent = 60;
    return writeBytes(temporary, bmp);
}

bool writeYuv(const SaveWriter::Request &request, const QString &temporary, std::atomic<int> &percent)
{
    const QByteArray yuv = SavedMedia::encodeYuv422(request.picture);
    percent = 60;
    return writeBytes(temporary, yuv);
}

bool encodeClip(const SaveWriter::Request &request, const QString &temporary, const QByteArray &container)
{
    // run() logs only that the save failed; the encoder's reason is known only here.
    QString error;
    if (SavedMedia::encodeClip(request.picture, temporary, container, &error))
        return true;
    CPF_LOG(ERROR, "ControlManagerSim") << "cannot save " << request.devicePath << ": " << error;
    return false;
}

bool writeMp4(const SaveWriter::Request &request, const QString &temporary, std::atomic<int> &percent)
{
    if (!encodeClip(request, temporary, "mp4"))
        return false;
    percent = 60;
    // Tagging needs the finished container, so it follows the encode. The preview is encoded
    // without a comment, as the record travels in its own item.
    return SavedMedia::tagMp4(temporary, SavedMedia::encodeJpeg(request.picture), request.metadataBlock);
}

bool writeAvi(const SaveWriter::Request &request, const QString &temporary, std::atomic<int> &percent)
{
    if (!encodeClip(request, temporary, "avi"))
        return false;
    percent = 60;
    return SavedMedia::appendAviChunks(temporary, SavedMedia::encodeJpeg(request.picture), request.metadataBlock);
}

struct Format {
    SaveWriter::Kind kind;
    const char *suffix;
    bool (*write)(const SaveWriter::Request &, const QString &, std::atomic<int> &);
};
// Kind and suffix must both match: "a.AVI" saved as a clip finds writeAvi, but the same path saved
// as an image finds nothing.
constexpr Format kFormats[] = {
    {SaveWriter::Kind::Image, ".jpg", writeJpeg},
    {SaveWriter::Kind::Image, ".bmp", writeBmp},
    {SaveWriter::Kind::Image, ".yuv", writeYuv},
    {SaveWriter::Kind::Clip, ".mp4", writeMp4},
    {SaveWriter::Kind::Clip, ".avi", writeAvi},
};
} // namespace

SaveWriter::~SaveWriter()
{
    // Destroying a joinable std::thread ends the process, so the worker is joined first.
    wait();
}

SaveWriter::Writer SaveWriter::writerFor(Kind kind, const QString &path)
{
    for (const Format &format : kFormats)
        if (format.kind == kind && path.endsWith(QLatin1String(format.suffix), Qt::CaseInsensitive))
            return format.write;
    return nullptr;
}

Cpf_Status SaveWriter::start(const Request &request)
{
    std::lock_guard lock(m_mutex);
    // One file at a time; waiting here would hold up the answers to the
    // completion questions too.
    if (m_worker.joinable() && m_percent < 100) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot save " << request.devicePath << ": a save is running";
        return CPF_INV_STATE;
    }
    // The worker sets 100 as its last statement, so this join is short. Assigning to a still
    // joinable std::thread would end the process.
    if (m_worker.joinable())
        m_worker.join();
    const Writer writer = writerFor(request.kind, request.devicePath);
    if (!writer) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot save " << request.devicePath << ": unknown file type";
        return CPF_INV_VAL;
    }
    // Clips are encoded by ffmpeg; without it no clip can be written.
    if (request.kind == Kind::Clip && QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot save " << request.devicePath << ": ffmpeg is not installed";
        return CPF_UNKNOWN_ERROR;
    }
    const QString target = DeviceRoot::path(request.devicePath);
    // The front end makes the folder before it asks for the file.
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir()) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot save " << request.devicePath << ": no such folder";
        return CPF_FILE_ERROR;
    }
    // Reset before the thread starts, so the next start() sees a running save and nextAnswer()
    // climbs from 0 again.
    m_percent = 0;
    m_answered = 0;
    m_result = CPF_OK;
    m_worker = std::thread(&SaveWriter::run, this, writer, request, target);
    return CPF_OK;
}

void SaveWriter::stall(int percent)
{
    // A running save is finished first; otherwise its closing 100 would overwrite the stalled
    // figure. No joinable worker is left, which is why the next start() is let through.
    std::lock_guard lock(m_mutex);
    if (m_worker.joinable())
        m_worker.join();
    m_percent = percent;
    m_answered = 0;
    m_result = CPF_OK;
}

int SaveWriter::nextAnswer()
{
    // One thread answers the questions; the writer only raises m_percent.
    const int previous = m_answered.load();
    // With the writer at 100 and 0 answered last, the answers run 20, 40, 60, 80, 100; while the
    // writer is at 60 they stop at 60.
    const int next = qMin(m_percent.load(), previous + kClimbStep);
    m_answered = next;
    if (next == 100 && previous < 100)
        ++m_completionsAnswered;
    return next;
}

void SaveWriter::wait()
{
    std::lock_guard lock(m_mutex);
    if (m_worker.joinable())
        m_worker.join();
}

void SaveWriter::run(Writer writer, Request request, QString target)
{
    m_percent = 10;
    const QString temporary = SavedMedia::temporaryBeside(target);
    const bool written = !temporary.isEmpty() && writer(request, temporary, m_percent);
    m_percent = 90;
    if (written && SavedMedia::syncAndRename(temporary, target)) {
        // Stored before m_percent reaches 100, so whoever reads 100 finds this save's outcome.
        m_result = CPF_OK;
    } else {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        CPF_LOG(ERROR, "ControlManagerSim") << "failed to write " << request.devicePath;
        m_result = CPF_FILE_ERROR;
    }
    // Only now is the save over: the file is in place, or it failed.
    m_percent = 100;
}

} // namespace sim

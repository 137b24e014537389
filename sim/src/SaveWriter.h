#pragma once

#include "Cpf_Status.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace sim {

// One save of the control manager at a time: the request is checked when it
// arrives (known extension, existing folder), then the file is written on a
// worker beside its final path and renamed into place. The percentage stays
// below 100 until the file is whole and in place; with nothing pending it is
// 100.
class SaveWriter
{
public:
    enum class Kind { Image, Clip };
    struct Request {
        Kind kind = Kind::Image;
        QString devicePath;
        QImage picture;
        QByteArray metadataBlock; // "Metadat1", the record text and its NUL
    };

    SaveWriter() = default;
    ~SaveWriter();
    SaveWriter(const SaveWriter &) = delete;
    SaveWriter &operator=(const SaveWriter &) = delete;

    // CPF_INV_STATE while another save is being written, CPF_INV_VAL for an
    // extension the kind has no writer for, CPF_UNKNOWN_ERROR for a clip
    // without ffmpeg, CPF_FILE_ERROR when the path's folder does not exist;
    // otherwise the write has begun (a stalled save is given up).
    Cpf_Status start(const Request &request);
    // A save that never finishes: the percentage stays at percent.
    void stall(int percent);

    // The percentage of the save pending (100: none) and the outcome of the
    // last finished save (CPF_OK unless it failed).
    int percent() const { return m_percent.load(); }
    // The percentage as the completion question is answered: like a unit's,
    // it climbs over several questions, by at most kClimbStep each, and never
    // passes the writer's own; a new or stalled save starts it from 0.
    int nextAnswer();
    static constexpr int kClimbStep = 20;
    // How many saves the completion question has answered with 100: once it
    // has, the asker knows its save is done.
    int completionsAnswered() const { return m_completionsAnswered.load(); }
    Cpf_Status lastResult() const { return Cpf_Status(m_result.load()); }
    // Waits for the running save, if any, to finish.
    void wait();

private:
    using Writer = bool (*)(const Request &request, const QString &temporary, std::atomic<int> &percent);
    static Writer writerFor(Kind kind, const QString &path);
    void run(Writer writer, Request request, QString target);

    std::mutex m_mutex; // one start or wait at a time
    std::thread m_worker;
    std::atomic<int> m_percent{100};
    std::atomic<int> m_result{CPF_OK};
    std::atomic<int> m_answered{100};
    std::atomic<int> m_completionsAnswered{0};
};

} // namespace sim

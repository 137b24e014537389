#pragma once

#include "Cpf_Status.h"

#include <QString>
#include <QTextStream>

class QPoint;
class QRect;

// Declared with their underlying type so that the log layer can print them
// without depending on the libraries that define them.
namespace Veltrin {
enum OpaqueRegions : int;
}
enum Qdm_ViewMode_t : int;

// A log record: made on the stack, filled with operator<<, printed as one
// line when it goes out of scope (nothing when no text was appended).
class CpfLog
{
public:
    enum Severity : int { FATAL = 0, ERROR = 1, WARN = 2, INFO = 3, DEBUG = 4, VERB = 5 };

    CpfLog(const CpfLog::Severity &severity, const char *file, const char *function, int line);
    virtual ~CpfLog();

    CpfLog(const CpfLog &) = delete;
    CpfLog &operator=(const CpfLog &) = delete;

    CpfLog &operator<<(const char *text);
    CpfLog &operator<<(const QString &text);
    CpfLog &operator<<(const QByteArray &text);
    CpfLog &operator<<(char c);
    CpfLog &operator<<(QChar c);
    CpfLog &operator<<(int value);
    CpfLog &operator<<(unsigned int value);
    CpfLog &operator<<(short value);
    CpfLog &operator<<(unsigned short value);
    CpfLog &operator<<(long value);
    CpfLog &operator<<(unsigned long value);
    CpfLog &operator<<(long long value);
    CpfLog &operator<<(unsigned long long value);
    CpfLog &operator<<(float value);
    CpfLog &operator<<(double value);
    CpfLog &operator<<(const void *pointer);
    CpfLog &operator<<(bool value);
    CpfLog &operator<<(Cpf_Status status);
    CpfLog &operator<<(const QPoint &point);
    CpfLog &operator<<(const QRect &rect);
    CpfLog &operator<<(Veltrin::OpaqueRegions region);
    CpfLog &operator<<(Qdm_ViewMode_t mode);

    // "0x" and eight upper-case hexadecimal digits.
    static QString toHex(const int &value);

    // The printed line prefix and colour of a severity (out-of-range values
    // print like INFO).
    static const char *prefix(int severity);
    static const char *colour(int severity);

private:
    Severity m_severity;
    const char *m_file;
    const char *m_function;
    int m_line;
    QString m_text;
    QTextStream m_stream;
};

// Shorthand for the usual record: CPF_LOG(ERROR, "Ctl_MgrIf") << "text";
#define CPF_LOG(severity, file) CpfLog(CpfLog::severity, file, Q_FUNC_INFO, __LINE__)

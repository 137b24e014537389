/*
 * Gathers one log record in m_text and prints it from the destructor. The operator<< overloads
 * append through m_stream and return the record, so that calls chain; points and rectangles go
 * through QDebug into the same text. The severity selects a prefix and colour from a table, and
 * statuses, regions and view modes are written by name, or with their number when they have none.
 */
#include "CpfLog.h"
#include "Cpf_Trace.h"

#include <QDebug>
#include <QIODevice>
#include <QPoint>
#include <QRect>

namespace {
struct SeverityStyle {
    const char *prefix;
    const char *colour;
};

// Indexed by severity, so the rows must keep the order of CpfLog::Severity.
constexpr SeverityStyle kStyles[] = {
    {"FATAL: ", "\033[1;30;41m"},
    {"ERROR: ", "\033[1;31m"},
    {"WARN: ", "\033[1;33m"},
    {"INFO: ", nullptr},
    {"DEBUG: ", "\033[1;36m"},
    {"VERB: ", "\033[1;35m"},
};

const SeverityStyle &styleOf(int severity)
{
    if (severity < 0 || severity > 5)
        return kStyles[CpfLog::INFO];
    return kStyles[severity];
}

// Indexed by the region's numeric value. The enum is only declared for the log layer, so the
// compiler cannot check that the order agrees.
constexpr const char *kOpaqueRegionNames[] = {
    "GRAB_PORT_TOP",
    "GRAB_PORT_BOTTOM",
    "GRAB_PORT_SIDE",
    "GRAB_PORT_DIALOG_BOX_ON",
    "GRAB_PORT_DIALOG_BOX_OFF",
    "GRAB_PORT_KEYBOARD",
    "GRAB_PORT_DUAL_FOCUS_BAR",
    "GRAB_PORT_VIDEO_PANE",
    "GRAB_PORT_CALIPER",
};
} // namespace

// m_stream holds a pointer to m_text, so m_text must stay declared before it: members are built in
// that order and destroyed in reverse.
CpfLog::CpfLog(const CpfLog::Severity &severity, const char *file, const char *function, int line)
    : m_severity(severity), m_file(file), m_function(function), m_line(line), m_stream(&m_text, QIODevice::WriteOnly)
{
}

CpfLog::~CpfLog()
{
    m_stream.flush();
    if (m_text.isEmpty())
        return;
    const SeverityStyle &style = styleOf(m_severity);
    // Only the prefix becomes part of the format, such as "ERROR: [%s:%d]: %s". The message is
    // passed as an argument, so a percent sign in it is not read as a conversion.
    const QByteArray format = QByteArray(style.prefix) + "[%s:%d]: %s";
    cpf_ansi_trace(style.colour, format.constData(), m_file ? m_file : "", m_line, m_text.toUtf8().constData());
}

const char *CpfLog::prefix(int severity)
{
    return styleOf(severity).prefix;
}
const char *CpfLog::colour(int severity)
{
    return styleOf(severity).colour;
}

QString CpfLog::toHex(const int &value)
{
    // The cast makes negative values print as their 32-bit pattern: -1 gives 0xFFFFFFFF and 255
    // gives 0x000000FF. The "0x" is joined after toUpper, so its x stays small.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(static_cast<uint>(value), 8, 16, QLatin1Char('0')).toUpper();
}

CpfLog &CpfLog::operator<<(const char *text)
{
    m_stream << text;
    return *this;
}
CpfLog &CpfLog::operator<<(const QString &text)
{
    m_stream << text;
    return *this;
}
CpfLog &CpfLog::operator<<(const QByteArray &text)
{
    m_stream << text;
    return *this;
}
CpfLog &CpfLog::operator<<(char c)
{
    m_stream << c;
    return *this;
}
CpfLog &CpfLog::operator<<(QChar c)
{
    m_stream << c;
    return *this;
}
CpfLog &CpfLog::operator<<(int value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(unsigned int value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(short value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(unsigned short value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(long value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(unsigned long value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(long long value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(unsigned long long value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(float value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(double value)
{
    m_stream << value;
    return *this;
}
CpfLog &CpfLog::operator<<(const void *pointer)
{
    m_stream << pointer;
    return *this;
}
CpfLog &CpfLog::operator<<(bool value)
{
    m_stream << (value ? "true" : "false");
    return *this;
}

CpfLog &CpfLog::operator<<(Cpf_Status status)
{
    if (const char *name = Cpf_StatusName(status))
        m_stream << name;
    else
        m_stream << "UNKNOWN CPF_STATUS(" << static_cast<int>(status) << ")";
    return *this;
}

CpfLog &CpfLog::operator<<(const QPoint &point)
{
    // QDebug writes to m_text past m_stream, so the stream is flushed first to keep the pieces in
    // order. The temporary QDebug ends with its statement, before anything more is appended.
    m_stream.flush();
    QDebug(&m_text).nospace() << point;
    return *this;
}

CpfLog &CpfLog::operator<<(const QRect &rect)
{
    m_stream.flush();
    QDebug(&m_text).nospace() << rect;
    return *this;
}

CpfLog &CpfLog::operator<<(Veltrin::OpaqueRegions region)
{
    const int value = static_cast<int>(region);
    // Nine names cover 0 to 8; a value of 9 prints "Invalid (9)".
    if (value >= 0 && value < static_cast<int>(std::size(kOpaqueRegionNames)))
        m_stream << kOpaqueRegionNames[value];
    else
        m_stream << "Invalid (" << value << ")";
    return *this;
}

CpfLog &CpfLog::operator<<(Qdm_ViewMode_t mode)
{
    switch (static_cast<int>(mode)) {
    case 0: m_stream << "QDM_VIEW_MODE_SINGLE"; break;
    case 1: m_stream << "QDM_VIEW_MODE_DUAL"; break;
    default: m_stream << "UNKNOWN (" << static_cast<int>(mode) << ")"; break;
    }
    return *this;
}

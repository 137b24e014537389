/*
 * Writes two shell scripts that read and change a file of name=value lines, and gives C++ callers
 * direct access to the same file. Scripts and methods share nothing but that file. Both replace it
 * by moving a finished copy over it, so a reader sees the old or the new content whole. A change
 * reads everything and writes it back without a lock, so changes must not overlap.
 */
#include "BootEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sim {

namespace {
const char *const kPrintEnvPath = "/usr/sbin/fw_printenv";
const char *const kSetEnvPath = "/usr/sbin/fw_setenv";
const char *const kEnvironmentFile = "/.sim/uboot.env";

// Closes the quotes around each single quote, adds an escaped one and reopens them: a'b becomes
// 'a'\''b'.
QByteArray shellQuote(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

// Today's tools take a first "--" as the end of their options.
const char *const kEndOfOptions = "[ \"$1\" = \"--\" ] && shift\n";

// Names travel to awk through the environment, so no character of a name is
// taken as awk or shell syntax.
const char *const kPrintEnvScript = R"(
if [ $# -eq 0 ]; then
    [ -f "$env" ] && cat "$env"
    exit 0
fi
status=0
for name in "$@"; do
    if ! NAME="$name" awk 'BEGIN { p = ENVIRON["NAME"] "=" } index($0, p) == 1 { print; found = 1; exit } END { exit !found }' "$env" 2>/dev/null; then
        printf '## Error: "%s" not defined\n' "$name" >&2
        status=1
    fi
done
exit $status
)";

// Drops the variable's old line and appends the new one, or appends nothing when no value was
// given, which removes it. The compared prefix includes the "=", so setting "boot" leaves
// "bootdelay=3" alone.
const char *const kSetEnvScript = R"(
if [ $# -lt 1 ]; then
    echo "Usage: fw_setenv name [value ...]" >&2
    exit 1
fi
name=$1
shift
case "$name" in
'' | *=*)
    echo "## Error: illegal character '=' in variable name \"$name\"" >&2
    exit 1
    ;;
esac
tmp="$env.$$"
touch "$env" || exit 1
NAME="$name" awk 'BEGIN { p = ENVIRON["NAME"] "=" } index($0, p) != 1' "$env" > "$tmp" || exit 1
[ $# -gt 0 ] && printf '%s=%s\n' "$name" "$*" >> "$tmp"
mv "$tmp" "$env"
)";

bool writeScript(const QString &path, const QByteArray &environmentFile, const QByteArray &body)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The path is fixed in the script at install time, and both bodies reach the file only through
    // $env.
    file.write("#!/bin/sh\nenv=" + shellQuote(environmentFile) + "\n" + body);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
} // namespace

BootEnvironment::BootEnvironment(const QString &root) : m_root(root)
{
}

QString BootEnvironment::file() const
{
    return m_root + QLatin1String(kEnvironmentFile);
}

bool BootEnvironment::install(Tools tools) const
{
    const QByteArray environmentFile = QFile::encodeName(file());
    if (!QDir().mkpath(QFileInfo(file()).absolutePath()))
        return false;
    if (!QFileInfo::exists(file()) && !write({}))
        return false;
    // Goes ahead of the body, so that $1 is already the name when the body looks at it.
    const QByteArray options = tools == Tools::ParseOptions ? QByteArray(kEndOfOptions) : QByteArray();
    return writeScript(m_root + QLatin1String(kPrintEnvPath), environmentFile, options + kPrintEnvScript)
        && writeScript(m_root + QLatin1String(kSetEnvPath), environmentFile, options + kSetEnvScript);
}

QMap<QString, QString> BootEnvironment::variables() const
{
    QMap<QString, QString> result;
    QFile f(file());
    // A missing file reads as no variables, which lets set() create it with the first one.
    if (!f.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype equals = line.indexOf('=');
        // Splits at the first "=" only: "args=root=x" gives "args" and "root=x". Lines without a
        // name are skipped, as is the empty piece after the last newline.
        if (equals > 0)
            result.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return result;
}

std::optional<QString> BootEnvironment::value(const QString &name) const
{
    const QMap<QString, QString> all = variables();
    const auto it = all.constFind(name);
    if (it == all.constEnd())
        return std::nullopt;
    return *it;
}

bool BootEnvironment::set(const QString &name, const QString &value) const
{
    // An "=" in a name would move the split in variables(), and a newline would start another
    // line. An "=" in the value does no harm.
    if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\n')))
        return false;
    QMap<QString, QString> all = variables();
    all.insert(name, value);
    return write(all);
}

bool BootEnvironment::clear(const QString &name) const
{
    QMap<QString, QString> all = variables();
    all.remove(name);
    // Clearing a name that is not set still rewrites the file and succeeds.
    return write(all);
}

bool BootEnvironment::write(const QMap<QString, QString> &variables) const
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QSaveFile f(file());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        f.write(it.key().toUtf8() + '=' + it.value().toUtf8() + '\n');
    // Fails if an earlier write failed, and then the old file stays in place.
    return f.commit();
}

} // namespace sim

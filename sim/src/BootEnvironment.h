#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace sim {

// The boot-loader environment of a unit under a device root: stand-ins for
// "fw_printenv" and "fw_setenv" that keep the variables in one file of
// name=value lines, and direct access to that file for tests.
//
// fw_printenv NAME... prints "NAME=value" for each; a variable that is not
// set gives an error text on standard error and a non-zero exit, as the real
// tool does. Without names it prints them all. fw_setenv NAME VALUE... sets
// (the values joined by blanks, an empty value included); fw_setenv NAME
// removes. Both accept "--" before the name. Values are single lines.
class BootEnvironment
{
public:
    explicit BootEnvironment(const QString &root);

    // How the tools read their arguments: as today's tools, which take "--"
    // as the end of their options, or as older ones that parse no options
    // and take every argument as a name or a value ("--" included).
    enum class Tools { ParseOptions, NoOptions };

    // Writes both tools under the root; variables already set stay.
    bool install(Tools tools = Tools::ParseOptions) const;

    std::optional<QString> value(const QString &name) const;
    QMap<QString, QString> variables() const;
    bool set(const QString &name, const QString &value) const;
    bool clear(const QString &name) const;

    // The file of name=value lines.
    QString file() const;

private:
    bool write(const QMap<QString, QString> &variables) const;

    QString m_root;
};

} // namespace sim

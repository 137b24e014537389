#include "IpcClient.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "IpcPacer_p.h"
#include "KeyContainer.h"
#include "LoopbackTcpConnection.h"
#include "Settings.h"
#include "SystemUpgradeDialog.h"
#include "Veltrin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kUpgradeScript = "/tmp/run-upgrade.sh";
const char *const kTelinit = "/sbin/telinit";
const char *const kUpgradeDirs[] = {"/media/sda1", "/media/sdb1"};

const QMetaEnum &settingIds()
{
    static const QMetaEnum ids = QMetaEnum::fromType<Cfg_Settings::SettingId>();
    return ids;
}

// The id of an enumerator name (exact, case-sensitive); false when no key of
// the enumeration has that name.
bool settingId(const QString &name, Cfg_Settings::SettingId &id)
{
    bool ok = false;
    const int value = settingIds().keyToValue(name.toUtf8().constData(), &ok);
    if (ok)
        id = Cfg_Settings::SettingId(value);
    return ok;
}

// A JSON string: quote, backslash and control characters escaped, so a
// setting's text cannot break the document the tool parses.
QString jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

bool isSigned(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char: return true;
    default: return false;
    }
}

bool isUnsigned(const QMetaType &type)
{
    switch (type.id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

// Whether the setting already holds text, compared in the held value's type
// as the facade compares when it drops an unchanged write.
bool holds(const QVariant &current, const QString &text)
{
    if (!current.isValid())
        return false;
    QVariant converted(text);
    if (converted.metaType() != current.metaType() && !converted.convert(current.metaType()))
        return false;
    return converted == current;
}

// The facade drops a write of the value it already holds; for the tool that
// is success all the same.
bool writeSetting(Cfg_Settings::SettingId id, const QVariant &value)
{
    if (Settings::setValue(id, value, Ctl_MsgPayload::APPLY_NORMAL))
        return true;
    return holds(Settings::value(id), value.toString());
}

// The text a key press carries: the letter (lower case), digit or function
// key name of Qt's name for the code.
QString keyText(int code)
{
    const char *name = KeyContainer::qtKeyMetaEnum()->valueToKey(code);
    if (!name)
        return {};
    static const QRegularExpression pattern(QStringLiteral("^Key_([A-Z0-9]|F[1-9]|F[1-2][0-9]|F3[0-5])$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(name));
    if (!match.hasMatch())
        return {};
    const QString text = match.captured(1);
    return text.size() == 1 ? text.toLower() : text;
}

// A shell word for a path: as it is when it needs no quoting, else quoted.
QString shellWord(const QString &path)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted = path;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Writes the upgrade script anew. What lies at the path (a link another
// process left, perhaps to a file of ours) is removed, never followed or
// written through.
enum class ScriptWrite { Written, NotCreated, NotExecutable };

ScriptWrite writeUpgradeScript(const QString &path, const QByteArray &content)
{
    const QByteArray file = QFile::encodeName(path);
    if (::unlink(file.constData()) != 0 && errno != ENOENT)
        return ScriptWrite::NotCreated;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return ScriptWrite::NotCreated;
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(file.constData());
            return ScriptWrite::NotCreated;
        }
        written += n;
    }
    // On the open file, not the path: a link put in its place meanwhile is
    // not followed.
    struct stat info;
    const bool executable = ::fstat(fd, &info) == 0 && ::fchmod(fd, (info.st_mode & 07777) | S_IXUSR) == 0;
    if (::close(fd) != 0) {
        ::unlink(file.constData());
        return ScriptWrite::NotCreated;
    }
    if (!executable)
        return ScriptWrite::NotExecutable;
    return ScriptWrite::Written;
}
} // namespace

IpcClient::IpcClient(LoopbackTcpConnection *socket, IpcPacer *pacer)
    : QObject(nullptr), m_socket(socket), m_pacer(pacer ? pacer : new IpcPacer(this))
{
    m_socket->setParent(this);
    m_pacer->add(this);
    connect(m_socket, &LoopbackTcpConnection::readyRead, this, &IpcClient::readClientData);
    // A tool's end of file: its requests are answered, then the connection
    // closes (readClientData).
    connect(m_socket, &LoopbackTcpConnection::readChannelFinished, this, &IpcClient::readClientData);
    connect(m_socket, &LoopbackTcpConnection::errorOccurred, this, &IpcClient::handleError);
    connect(m_socket, &LoopbackTcpConnection::disconnected, this, &IpcClient::handleDisconnected);
    connect(m_socket, &LoopbackTcpConnection::bytesWritten, this, &IpcClient::replyBytesWritten);
    // While replies wait, requests stay with the system: the socket takes no
    // more than this off the connection, and the tool's writes block.
    m_socket->setReadBufferSize(IpcFrames::kMaxRequestSize);

    addCommand(QStringLiteral("help"), {}, QStringLiteral("get this help"), &IpcClient::help, false);
    addCommand(QStringLiteral("set"), {QStringLiteral("name"), QStringLiteral("value")},
        QStringLiteral("set the setting 'name' to 'value'"), &IpcClient::setSetting, true);
    addCommand(QStringLiteral("get"), {QStringLiteral("name")}, QStringLiteral("gets the value of the setting 'name'"),
        &IpcClient::getSetting, true);
    addCommand(QStringLiteral("list"), {QStringLiteral("[option]")},
        QStringList{QStringLiteral("Display the settings:"), QStringLiteral("Options:"),
            QStringLiteral("--names-only Display the name of all available settings"),
            QStringLiteral("             If no option is given, all available options are displayed "),
            QStringLiteral("<name>       Display the attributes of the setting <name> in json formatin json format")},
        &IpcClient::listSettings, true);
    addCommand(QStringLiteral("keyPress"), {QStringLiteral("key")}, QStringLiteral("posts a key press event"),
        &IpcClient::postKeyEvent, true);
    addCommand(QStringLiteral("TxMsgLen"), {QStringLiteral("len")},
        QStringLiteral("sets the maximum TX message length in bytes"), &IpcClient::setTxMsgLength, true);
    addCommand(QStringLiteral("upgrade"), {QStringLiteral("filename")}, QStringLiteral("upgrades the system"),
        &IpcClient::upgrade, true);

    // Bytes that came with the connection are there before any readyRead.
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &IpcClient::readClientData, Qt::QueuedConnection);
}

IpcClient::~IpcClient()
{
    m_pacer->remove(this);
    // Signals first: an abort of an open connection emits disconnected().
    m_socket->disconnect();
    m_socket->abort();
    delete m_socket;
}

void IpcClient::addCommand(
    const QString &name, const QStringList &arguments, const QStringList &help, Handler handler, bool dropProgram)
{
    CmdDef def;
    def.number = m_nextNumber++;
    def.name = name;
    def.help = help;
    def.arguments = arguments;
    def.dropProgram = dropProgram;
    def.handler = handler;
    m_commands.insert(name, def);
}

void IpcClient::addCommand(
    const QString &name, const QStringList &arguments, const QString &help, Handler handler, bool dropProgram)
{
    addCommand(name, arguments, QStringList{help}, handler, dropProgram);
}

qint64 IpcClient::unsentBytes() const
{
    return m_socket->bytesToWrite();
}

void IpcClient::replyBytesWritten()
{
    m_pacer->roomFreed();
}

void IpcClient::readClientData()
{
    // A tool that writes several requests at once gets a reply to each, in
    // order, in turns with the other connections; no request waits for
    // bytes that never come.
    if (m_socket->isValid())
        m_pacer->wantTurn(this);
}

IpcClient::Turn IpcClient::takeTurn(qint64 &replyBytes)
{
    replyBytes = 0;
    if (!m_socket->isValid())
        return Turn::Idle;
    // A tool that does not read its replies gets no more until it does; its
    // requests wait in the socket and, once that is full, in the system.
    if (!m_pacer->mayAnswer(m_socket->bytesToWrite()))
        return Turn::Waiting;
    QString request;
    IpcFrames::RequestReader::Status status = m_reader.next(request);
    // The socket's bytes are taken only when those taken before are
    // answered: the rest waits with the system, not here.
    if (status == IpcFrames::RequestReader::NeedMore && m_socket->bytesAvailable() > 0) {
        m_reader.append(m_socket->readAll());
        status = m_reader.next(request);
    }
    switch (status) {
    case IpcFrames::RequestReader::NeedMore:
        // Logged as they always were, under the reading slot's name.
        if (m_reader.buffered() > 0) {
            if (m_reader.expectedSize() == 0)
                cpf_trace(0, "DEBUG: %s:%s:%d Not enough data available %d\n", "readClientData", "ipc/IpcClient.cpp",
                    __LINE__, int(m_reader.buffered()));
            else
                cpf_trace(0, "DEBUG: %s:%s:%d Not enough data available %d expected %d\n", "readClientData",
                    "ipc/IpcClient.cpp", __LINE__, int(m_reader.buffered()), int(m_reader.expectedSize()));
        }
        // After the tool's end of file no request can complete: once its
        // replies are sent the connection closes.
        if (m_socket->isReadFinished())
            m_socket->disconnectFromHost();
        return Turn::Idle;
    case IpcFrames::RequestReader::Broken:
        // The bytes no longer line up with frames: this connection ends,
        // the others go on.
        CPF_LOG(ERROR, "IpcClient") << "closing connection from " << m_socket->peerAddress().toString() << ": "
                                    << m_reader.error();
        m_socket->abort();
        deleteLater();
        return Turn::Idle;
    case IpcFrames::RequestReader::Request: break;
    }
    const QString reply = handleRequest(request);
    // Each is sent before the next runs (its command may reach far).
    replyBytes = 2 * reply.size();
    sendMsg(reply);
    return Turn::Answered;
}

QString IpcClient::handleRequest(const QString &request)
{
    QStringList fields = request.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (fields.size() < 2)
        return QStringLiteral("ERROR: empty message received\n\n%1").arg(helpText(fields));
    const QString command = fields.takeAt(1);
    const auto found = m_commands.constFind(command);
    if (found == m_commands.constEnd())
        return QStringLiteral("ERROR: Invalid command '%1'\n\n%2").arg(command, helpText(fields));
    if (found->dropProgram)
        fields.removeFirst();
    QString result;
    const bool ok = (this->*(found->handler))(fields, result);
    return (ok ? QStringLiteral("OK: %1") : QStringLiteral("ERROR: %1")).arg(result);
}

void IpcClient::sendMsg(QString text)
{
    if (!m_socket->isValid())
        return;
    m_socket->write(IpcFrames::encodeReply(text, m_chunkLength));
    m_socket->flush();
}

void IpcClient::handleDisconnected()
{
    deleteLater();
}

// A peer that closes or resets the connection only ends it (disconnected());
// any other fault is logged here, and the connection ends all the same.
void IpcClient::handleError(const QString &text)
{
    CPF_LOG(ERROR, "IpcClient") << text;
    deleteLater();
}

QString IpcClient::helpText(const QStringList &arguments) const
{
    QStringList lines;
    if (!arguments.isEmpty())
        lines << QStringLiteral("Usage: %1 <commands> [arg1,[arg2],...]").arg(arguments.first());
    lines << QStringLiteral("Controls Veltrin through the settings.") << QString() << QStringLiteral("Commands:");

    QList<CmdDef> commands = m_commands.values();
    std::sort(commands.begin(), commands.end(), &IpcClient::sortCommandList);
    QStringList signatures;
    qsizetype width = 0;
    for (const CmdDef &def : std::as_const(commands)) {
        QString signature = def.name;
        if (!def.arguments.isEmpty()) {
            signature = QStringLiteral("%1 <%2>").arg(def.name, def.arguments.join(QLatin1String(">, <")));
            signature.replace(QLatin1String("<["), QLatin1String("["));
            signature.replace(QLatin1String("]>"), QLatin1String("]"));
        }
        width = std::max(width, signature.size());
        signatures << signature;
    }
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const CmdDef &def = commands.at(i);
        if (def.help.isEmpty()) {
            lines << QStringLiteral("  %1").arg(signatures.at(i));
            continue;
        }
        lines << QStringLiteral("  %1  %2").arg(signatures.at(i).leftJustified(width), def.help.first());
        for (qsizetype h = 1; h < def.help.size(); ++h)
            lines << QStringLiteral("  %1  %2").arg(QString().leftJustified(width), def.help.at(h));
    }
    return lines.join(QLatin1Char('\n'));
}

bool IpcClient::help(const QStringList &arguments, QString &result)
{
    result = helpText(arguments);
    return true;
}

bool IpcClient::setSetting(const QStringList &arguments, QString &result)
{
    if (arguments.size() != 2) {
        result = QStringLiteral("Invalid number of arguments %1 for set command, required 2: set <name> <value>")
                     .arg(arguments.size());
        return false;
    }
    const QString &name = arguments.at(0);
    const QString &value = arguments.at(1);
    Cfg_Settings::SettingId id = Cfg_Settings::INVALID;
    if (settingId(name, id)) {
        if (!writeSetting(id, value)) {
            result = QStringLiteral("Failed to set '%1' to '%2'").arg(name, value);
            return false;
        }
        result = QStringLiteral("%1 = %2").arg(name, Settings::value(id).toString());
        return true;
    }

    // A choice named without its suffix: the text of one of its options
    // selects that option's position.
    const QString optionsName = name + QLatin1String("_OPTIONS");
    Cfg_Settings::SettingId optionsId = Cfg_Settings::INVALID;
    if (!settingId(optionsName, optionsId)) {
        result = QStringLiteral("Setting '%1' not found").arg(name);
        return false;
    }
    const QVariant optionsValue = Settings::value(optionsId);
    if (optionsValue.isNull()) {
        result = QStringLiteral("Failed to get options %1").arg(optionsName);
        return false;
    }
    const QStringList options = optionsValue.toString().split(QLatin1Char(','));
    QString indexName = optionsName;
    indexName.replace(QLatin1String("_OPTIONS"), QLatin1String("_INDEX"));
    Cfg_Settings::SettingId indexId = Cfg_Settings::INVALID;
    if (!settingId(indexName, indexId)) {
        result = QStringLiteral("Setting '%1' not found").arg(name);
        return false;
    }
    const qsizetype position = options.indexOf(value);
    if (position < 0) {
        result =
            QStringLiteral("Invalid option '%1' supported are: '%2'").arg(value, options.join(QLatin1String("; ")));
        return false;
    }
    if (!writeSetting(indexId, int(position))) {
        result = QStringLiteral("Failed to set '%1' to '%2'").arg(indexName).arg(position);
        return false;
    }
    result = QStringLiteral("%1 = %2").arg(indexName, Settings::value(indexId).toString());
    return true;
}

bool IpcClient::getSetting(const QStringList &arguments, QString &result)
{
    if (arguments.size() != 1) {
        result = QStringLiteral("Invalid number of arguments %1 for get command, required 1: get <name>")
                     .arg(arguments.size());
        return false;
    }
    Cfg_Settings::SettingId id = Cfg_Settings::INVALID;
    if (!settingId(arguments.at(0), id)) {
        result = QStringLiteral("Setting '%1' not found").arg(arguments.at(0));
        return false;
    }
    const QVariant value = Settings::value(id);
    if (value.isNull()) {
        result = QStringLiteral("Failed to get value for '%1'").arg(arguments.at(0));
        return false;
    }
    result = value.toString();
    return true;
}

bool IpcClient::listSettings(const QStringList &arguments, QString &result)
{
    if (arguments.isEmpty()) {
        result = listAllSettings();
        return true;
    }
    if (arguments.size() > 1) {
        result = QStringLiteral("Invalid number of arguments %1 for list command, required 0 or 1: list [name]")
                     .arg(arguments.size());
        return false;
    }
    if (arguments.at(0) == QLatin1String("--names-only")) {
        QStringList names;
        for (int i = 0; i < settingIds().keyCount(); ++i)
            names << QString::fromLatin1(settingIds().key(i));
        result = names.join(QLatin1Char('\n'));
        return true;
    }
    return listSetting(arguments.at(0), result);
}

bool IpcClient::listSetting(const QString &name, QString &result)
{
    Cfg_Settings::SettingId id = Cfg_Settings::INVALID;
    if (!settingId(name, id)) {
        result = QStringLiteral("Setting '%1' not found").arg(name);
        return false;
    }
    result = getSettingAsJson(id);
    return true;
}

QString IpcClient::listAllSettings()
{
    QStringList members;
    for (int i = 0; i < settingIds().keyCount(); ++i) {
        members << QStringLiteral("\"%1\":%2")
                       .arg(QString::fromLatin1(settingIds().key(i)),
                           getSettingAsJson(Cfg_Settings::SettingId(settingIds().value(i))));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString IpcClient::getSettingAsJson(const Cfg_Settings::SettingId &id)
{
    const QVariant current = Settings::value(id);
    if (current.isNull()) {
        const QString message =
            QStringLiteral("Failed to get value for '%1'").arg(QString::fromLatin1(Cfg_Settings::settingName(id)));
        return QStringLiteral("{\"error\":%1}").arg(jsonString(message));
    }
    const Cfg_Settings::SettingLimits limits = Settings::limits(id);
    const QVariant fallback = limits.defaultValue();
    // The control manager delivers every value as text: a whole number in a
    // setting with a numeric range is a number all the same, while a text
    // setting stays text, digits or not. Which the JSON gives must not
    // depend on who wrote the value last.
    bool whole = false;
    const qlonglong number = current.toString().toLongLong(&whole);
    QString currentText;
    QString defaultText;
    if (isSigned(current.metaType())) {
        currentText = QString::number(current.toLongLong());
        defaultText = QString::number(fallback.toLongLong());
    } else if (!isUnsigned(current.metaType()) && limits.hasRange() && whole) {
        currentText = QString::number(number);
        defaultText = QString::number(fallback.toLongLong());
    } else if (isUnsigned(current.metaType())) {
        currentText = QString::number(current.toULongLong());
        defaultText = QString::number(fallback.toULongLong());
    } else {
        currentText = jsonString(current.toString());
        defaultText = jsonString(fallback.toString());
    }
    return QStringLiteral("{\"current\":%1,\"default\":%2,\"enabled\":%3,\"min\":%4,\"max\":%5,\"step\":%6}")
        .arg(currentText, defaultText, limits.enabled() ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(limits.minimum())
        .arg(limits.maximum())
        .arg(limits.step());
}

bool IpcClient::postKeyEvent(const QStringList &arguments, QString &result)
{
    if (arguments.size() != 1) {
        result = QStringLiteral("Invalid number of arguments %1, required 1!").arg(arguments.size());
        return false;
    }
    const QString &argument = arguments.at(0);
    static const QLatin1String kDevicePrefix("KeyContainer::");
    static const QLatin1String kQtPrefix("Qt::");
    int code = -1;
    if (argument.startsWith(kDevicePrefix))
        code = KeyContainer::Value(argument.mid(kDevicePrefix.size()));
    else if (argument.startsWith(kQtPrefix))
        code = KeyContainer::qtKeyMetaEnum()->keyToValue(argument.mid(kQtPrefix.size()).toUtf8().constData());
    if (code < 0) {
        result = QStringLiteral("Invalid argument for keyPress '%1'").arg(argument);
        return false;
    }
    // Posted, not sent: the press then passes the application's own key
    // handling (key map, key click) like one from the keypad.
    // Before the window system has activated a window there is no focus
    // widget; the keypad's keys then go to the main window, and so does this.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto shown = std::find_if(
            windows.cbegin(), windows.cend(), [](QWidget *w) { return w->isVisible() && w->inherits("QMainWindow"); });
        if (shown != windows.cend())
            target = *shown;
    }
    if (!target) {
        result = QStringLiteral("Failed to post key press event for %1").arg(argument);
        return false;
    }
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, keyText(code), false, 1));
    result = QStringLiteral("post key press event for %1").arg(argument);
    return true;
}

bool IpcClient::setTxMsgLength(const QStringList &arguments, QString &result)
{
    if (arguments.size() != 1) {
        result = QStringLiteral("Invalid number of arguments %1, required 1!").arg(arguments.size());
        return false;
    }
    bool ok = false;
    const int length = arguments.at(0).toInt(&ok, 10);
    // The reply is cut into pieces of this length: it must stay positive.
    if (!ok || length <= 0) {
        result = QStringLiteral("Invalid TX message length %1!").arg(arguments.at(0));
        return false;
    }
    m_chunkLength = length;
    result = QStringLiteral("max TX message length %1").arg(length);
    return true;
}

bool IpcClient::upgrade(const QStringList &arguments, QString &result)
{
    if (arguments.size() != 1) {
        result = QStringLiteral("Invalid number of arguments %1, required 1!").arg(arguments.size());
        return false;
    }
    if (!SystemUpgradeDialog::isSupported()) {
        result = QStringLiteral("Upgrading from veltrin is not supported!");
        return false;
    }
    const QString &fileName = arguments.at(0);
    QStringList dirs;
    bool found = false;
    for (const char *dir : kUpgradeDirs) {
        dirs << QString::fromLatin1(dir);
        // A name that could leave the stick's root folder is not looked for.
        if (SystemUpgradeDialog::isSafePackageName(fileName)
            && QFileInfo::exists(DeviceRoot::path(QString::fromLatin1(dir) + QLatin1Char('/') + fileName)))
            found = true;
    }
    if (!found) {
        result = QStringLiteral("Could not find upgrade file %1 on %2").arg(fileName, dirs.join(QLatin1String(" or ")));
        return false;
    }
    QString modelId;
    if (!Veltrin::getUBootEnv(QStringLiteral("modelId"), modelId, false)) {
        result = QStringLiteral("Model ID is not set in u-boot!");
        return false;
    }
    if (!fileName.startsWith(modelId)) {
        result = QStringLiteral("Invalid upgrade file %1 for model %2").arg(fileName, modelId);
        return false;
    }
    QString version = fileName;
    version.remove(modelId + QLatin1Char('-'));
    version.remove(QLatin1String(".tar"));
    cpf_trace(0, "TRACE: Upgrade to %s, version %s\n", qPrintable(fileName), qPrintable(version));

    // The reboot waits two seconds so the reply reaches the tool first. Under
    // a device root the script names the root's telinit, so a development
    // machine is never rebooted.
    const QString scriptPath = QString::fromLatin1(kUpgradeScript);
    const QString script = DeviceRoot::path(scriptPath);
    const QByteArray content =
        "#!/bin/sh\nsleep 2\n" + QFile::encodeName(shellWord(DeviceRoot::path(QString::fromLatin1(kTelinit)))) + " 6\n";
    switch (writeUpgradeScript(script, content)) {
    case ScriptWrite::NotCreated: result = QStringLiteral("Failed to create %1").arg(scriptPath); return false;
    case ScriptWrite::NotExecutable:
        result = QStringLiteral("Failed to set %1 executable").arg(scriptPath);
        return false;
    case ScriptWrite::Written: break;
    }
    if (!Veltrin::setUBootEnv(QStringLiteral("upgrade"), version)) {
        QFile::remove(script);
        result = QStringLiteral("Failed to set u-boot variable 'upgrade' to '%1'").arg(version);
        return false;
    }
    if (!CommandRunner::startDetached(scriptPath, {})) {
        result = QStringLiteral("Failed to initiate upgrade!");
        return false;
    }
    result = QStringLiteral("reboot system to upgrade to %1").arg(fileName);
    return true;
}

#include "Veltrin.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "OemConfig.h"

#include <cmath>

namespace Veltrin {

namespace {
// fw_printenv normally answers at once; the limit only guards against a
// flash device that hangs.
constexpr int kPrintEnvTimeoutMs = 30000;

constexpr int kTopBarHeight = 30;
// The imaging side renders at most 800 x 600, whatever the screen.
constexpr int kMaxImageWidth = 800;
constexpr int kMaxImageHeight = 600;
// The Lumo file bar under the image.
constexpr int kLumoMenuBarHeight = 88;

const char *const kBluetoothKeyboardFile = "KeyPadWidget/VeltrinBluetooth.keys";

const QStringList kGridTypeNames{
    QStringLiteral("None"), QStringLiteral("Ticks"), QStringLiteral("Rect"), QStringLiteral("Circle")};

const KeyboardConfig &keyboardConfig()
{
    static const KeyboardConfig config = OemConfig::Instance()->getKeyboardConfig();
    return config;
}

void traceFailure(const QString &text)
{
    cpf_trace(0, "TRACE: ERROR: %s\n", text.toUtf8().constData());
}

// The boot environment tools' arguments. "--" ends their options, so that a
// name or value starting with "-" is not taken as one; but older tools parse
// no options and would take "--" itself as the variable's name (and exit 0),
// so it only goes first where an argument needs it. The unit's own variable
// names never do.
QStringList bootEnvArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        if (argument.startsWith(QLatin1Char('-')))
            return QStringList{QStringLiteral("--")} + arguments;
    return arguments;
}
} // namespace

KeyboardConfig::KeyboardConfig(int rows, int columns, int fontSize, const char *mainFile, const char *sideFile)
    : m_rows(rows),
      m_columns(columns),
      m_fontSize(fontSize),
      m_count(rows * columns),
      m_mainFile(mainFile),
      m_sideFile(sideFile),
      m_sidePresent(sideFile != nullptr)
{
}

KeyboardConfig::KeyboardConfig(int rows, int columns, int fontSize, const char *mainFile)
    : KeyboardConfig(rows, columns, fontSize, mainFile, nullptr)
{
}

int getScreenWidth()
{
    static const int width = OemConfig::Instance()->getScreenResolution() == 1 ? 1024 : 800;
    return width;
}

int getScreenHeight()
{
    static const int height = OemConfig::Instance()->getScreenResolution() == 1 ? 768 : 600;
    return height;
}

int getTopBorderHeight()
{
    return kTopBarHeight;
}

int getSideBarWidth()
{
    static const int width = OemConfig::Instance()->hasLumoSideBar() ? 224 : 80;
    return width;
}

int getBottomMenuBarHeight()
{
    static const int height = SoftKeyRows() == 2 ? 50 : 30;
    return height;
}

int getBottomBorderHeight()
{
    static const int height =
        getBottomMenuBarHeight() + (OemConfig::Instance()->hasLumoMenuBar() ? kLumoMenuBarHeight : 0);
    return height;
}

int UltraSoundX()
{
    return 0;
}

int UltraSoundY()
{
    return kTopBarHeight;
}

int UltraSoundWidth()
{
    static const int width = qMin(kMaxImageWidth, getScreenWidth() - getSideBarWidth());
    return width;
}

int UltraSoundHeight()
{
    static const int height = qMin(kMaxImageHeight, getScreenHeight() - getBottomBorderHeight() - kTopBarHeight);
    return height;
}

bool hasCV()
{
    static const bool cv = OemConfig::Instance()->hasCV();
    return cv;
}

int SoftKeyRows()
{
    return keyboardConfig().rows();
}
int SoftKeyColumns()
{
    return keyboardConfig().columns();
}
int SoftKeyCount()
{
    return keyboardConfig().count();
}
int SoftKeyFontSize()
{
    return keyboardConfig().fontSize();
}
bool hasSideKeyboard()
{
    return keyboardConfig().hasSide();
}

const char *getKeyboardFile(Veltrin::KeyboardFileId id)
{
    switch (id) {
    case SIDE_KEYBOARD: return keyboardConfig().sideFile();
    case BLUETOOTH_KEYBOARD: return kBluetoothKeyboardFile;
    default: return keyboardConfig().mainFile();
    }
}

QStringList getGridTypeOptions()
{
    return kGridTypeNames;
}

QString convertGridTypeToString(Veltrin::GridType type)
{
    const int index = static_cast<int>(type);
    return index >= 0 && index < kGridTypeNames.size() ? kGridTypeNames.at(index) : kGridTypeNames.first();
}

Veltrin::GridType convertToGridType(const QVariant &value)
{
    const QString text = value.toString();
    bool isNumber = false;
    const int number = text.toInt(&isNumber, 10);
    if (isNumber)
        return number >= GRID_NONE && number <= GRID_CIRCLE ? static_cast<GridType>(number) : GRID_NONE;
    for (int i = 0; i < kGridTypeNames.size(); ++i) {
        if (kGridTypeNames.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<GridType>(i);
    }
    return GRID_NONE;
}

int fitSizeToFactor(int size, int factor)
{
    if (factor <= 0)
        return size; // no grid to fit to
    const int minimum = 3 * factor;
    if (size < minimum)
        return minimum;
    return minimum + factor * static_cast<int>(std::lround(double(size - minimum) / double(factor)));
}

bool getUBootEnv(const QString &name, QString &value, const bool &quiet)
{
    const CommandResult result =
        CommandRunner::run(QStringLiteral("fw_printenv"), bootEnvArguments({name}), kPrintEnvTimeoutMs);
    if (!result.started || result.timedOut) {
        if (!quiet) {
            value = QStringLiteral("fw_printenv failed reading '%1'").arg(name);
            traceFailure(value);
        }
        return false;
    }
    // The tool prints "name=value". Only the first "=" separates: values such
    // as a kernel command line hold more of them. The exit status is not
    // trusted; a missing variable prints nothing on standard output.
    const QString output = QString::fromUtf8(result.standardOutput);
    const QString prefix = name + QLatin1Char('=');
    if (name.isEmpty() || !output.startsWith(prefix)) {
        if (!quiet) {
            value = QStringLiteral("fw_printenv failed reading '%1', got '%2'").arg(name, output);
            traceFailure(value);
        }
        return false;
    }
    value = output.mid(prefix.size()).trimmed();
    return true;
}

bool setUBootEnv(const QString &name, const QString &value)
{
    QStringList arguments{name};
    if (!value.isNull())
        arguments << value;
    // Writing the flash may take a while; the tool is left to finish.
    const CommandResult result = CommandRunner::run(QStringLiteral("fw_setenv"), bootEnvArguments(arguments), -1);
    if (result.ok())
        return true;
    if (value.isNull())
        CPF_LOG(ERROR, "Veltrin") << "Failed to unset u-boot environment variable " << name;
    else
        CPF_LOG(ERROR, "Veltrin") << "Failed to set u-boot environment variable " << name << " to " << value;
    return false;
}

} // namespace Veltrin

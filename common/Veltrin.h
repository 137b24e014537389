#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Product-wide helpers: the screen and image-area geometry of the unit's
// model, its soft-key layout and keypad files, the grid style names, and the
// boot-loader (U-Boot) environment. The geometry and layout come from the
// model configuration (OemConfig::Instance), which is fixed for the life of
// the process, so each value is worked out once on first use and kept.
namespace Veltrin {

// The screen regions the overlay export tracks; the log layer prints them by
// name (CpfLog declares this enumeration opaquely with the same underlying
// type).
enum OpaqueRegions : int {
    GRAB_PORT_TOP = 0,
    GRAB_PORT_BOTTOM = 1,
    GRAB_PORT_SIDE = 2,
    GRAB_PORT_DIALOG_BOX_ON = 3,
    GRAB_PORT_DIALOG_BOX_OFF = 4,
    GRAB_PORT_KEYBOARD = 5,
    GRAB_PORT_DUAL_FOCUS_BAR = 6,
    GRAB_PORT_VIDEO_PANE = 7,
    GRAB_PORT_CALIPER = 8,
};

// Which keypad description file.
enum KeyboardFileId {
    MAIN_KEYBOARD = 0,
    SIDE_KEYBOARD = 1,
    BLUETOOTH_KEYBOARD = 2,
};

// The image grid styles; the numbers are the values of the GRID setting's
// choices.
enum GridType {
    GRID_NONE = 0,
    GRID_TICKS = 1,
    GRID_RECT = 2,
    GRID_CIRCLE = 3,
};

// The soft-key layout and keypad files of a model. The files are resource
// paths of ".keys" descriptions; a model without a side keypad has none.
class KeyboardConfig
{
public:
    KeyboardConfig(int rows, int columns, int fontSize, const char *mainFile, const char *sideFile);
    KeyboardConfig(int rows, int columns, int fontSize, const char *mainFile);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int fontSize() const { return m_fontSize; }
    int count() const { return m_count; }
    const char *mainFile() const { return m_mainFile; }
    const char *sideFile() const { return m_sideFile; }
    bool hasSide() const { return m_sidePresent; }

private:
    int m_rows;
    int m_columns;
    int m_fontSize;
    int m_count;
    const char *m_mainFile;
    const char *m_sideFile;
    bool m_sidePresent;
};

// Screen and image-area geometry, in pixels.
int getScreenWidth();
int getScreenHeight();
int getTopBorderHeight();
int getSideBarWidth();
int getBottomMenuBarHeight();
int getBottomBorderHeight();
int UltraSoundX();
int UltraSoundY();
int UltraSoundWidth();
int UltraSoundHeight();
// Whether the model has the third display output (the external video out).
bool hasCV();

// Soft-key layout and keypads.
int SoftKeyRows();
int SoftKeyColumns();
int SoftKeyCount();
int SoftKeyFontSize();
bool hasSideKeyboard();
// SIDE_KEYBOARD gives the side file (null without one), BLUETOOTH_KEYBOARD the
// remote's file, any other value the main file.
const char *getKeyboardFile(Veltrin::KeyboardFileId id);

// Grid styles: "None", "Ticks", "Rect", "Circle".
QStringList getGridTypeOptions();
// The name at that index; "None" outside 0..3.
QString convertGridTypeToString(Veltrin::GridType type);
// A decimal number in 0..3 as it is (other numbers give 0), else the index of
// the name that matches without regard to case (0 when none does).
Veltrin::GridType convertToGridType(const QVariant &value);

// size rounded to the nearest multiple of factor (halves away from zero), but
// at least 3 x factor.
int fitSizeToFactor(int size, int factor);

// Reads a boot-environment variable with "fw_printenv". On success value holds
// the variable's value (trimmed) and the result is true. On failure the result
// is false and, unless quiet, value holds a description of the failure (which
// is also traced); with quiet, value is left as it was.
bool getUBootEnv(const QString &name, QString &value, const bool &quiet);
// Writes a boot-environment variable with "fw_setenv"; a null value removes
// it, an empty one sets it empty. Blocks until the tool ends.
bool setUBootEnv(const QString &name, const QString &value);

} // namespace Veltrin

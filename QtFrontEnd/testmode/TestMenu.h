#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The result text of a script test, read without widgets: an error, a
// menu-definition file the control manager wrote, or inline sliders. The
// test-mode panel turns what is read here into its fields. Every fault is
// traced at level 0 and clears the valid flag; reading stops at the first.
namespace testmode {

// The key lookup of an entry body: the value after the first occurrence of
// key (which includes its "="), up to the first separator outside double
// quotes, quotes removed. Absent or empty: a null text.
QString extractKeyValue(const QString &body, const QString &key, char separator);
// An item list split at the commas outside braces; empty items dropped.
QStringList splitCfg(const QString &list);

enum class EntryKind { Slider, Enum, Check, Combobox };

// One field's definition from a menu-definition file.
struct MenuEntry {
    EntryKind kind = EntryKind::Slider;
    QString body;
    QString name;
    int id = 0;
    QString unit;
    // Empty: a numeric slider or an On/Off switch.
    QStringList options;
    // The raw "def=" value (null when absent).
    QString def;
    // Option index (option slider, Enum/Check with options), always inside
    // the options; for a switch 1 means On.
    int initialIndex = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    float scale = 1.0f;
    int decimals = -1;
};

struct MenuTab {
    QString title;
    QList<MenuEntry> entries;
};

// One piece of an inline reply.
struct InlineSlider {
    int index = 0; // 1 and up: the piece's position counted from 1
    QString label;
    QString unit;
    bool fpar = false;
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    int initial = 0;
};

enum class ReplyKind { Empty, Error, File, Inline };

struct TestMenu {
    ReplyKind kind = ReplyKind::Empty;
    bool valid = false;
    // Error reply: the control manager's message.
    QString error;
    // File reply: the device path of the definition.
    QString path;
    QList<MenuTab> tabs;
    // Whether the definition left any text outside its tab blocks: then a
    // second area below the tabs holds topLevel (possibly nothing).
    bool hasTopLevel = false;
    QList<MenuEntry> topLevel;
    QList<InlineSlider> sliders;
};

// The highest inline slider index: it travels in the low 8 bits.
constexpr int kMaxInlineSliders = 255;

// Reads a definition text (the file's lines already joined) into menu.
void readDefinition(const QString &text, TestMenu &menu);
// Reads the file at a device path (opened under the device root).
void readMenuFile(const QString &devicePath, TestMenu &menu);
// Reads one inline piece; false when invalid.
bool readInlinePiece(const QString &piece, int position, InlineSlider &slider);
// Reads a whole reply (file replies read their file).
TestMenu readReply(const QString &reply);

} // namespace testmode

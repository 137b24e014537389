#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// The line format of a keypad description (".keys"): one picture line and
// one line per key zone. Free of widgets, so that the drawing program, the
// widget and the fuzzer read the files the same way.
namespace KeyPadFile {

// Looks up a "Key_" name; -1 when the name is unknown.
using KeyLookup = std::function<int(const QString &name)>;

struct Line {
    enum Kind { Ignored, Image, Key };
    Kind kind = Ignored;
    // Image: the picture's name.
    QString image;
    // Key: the zone in pixels of the unscaled picture, its key code and the
    // key field as written (comment and blanks already cut).
    QRect rect;
    int key = 0;
    QString keyField;
};

// Reads one line: the comment from the first "//" is cut first, then every
// blank; a line containing "image=" in any case names the picture (between
// the first "=" and the next one); any other line with at least five
// comma-separated fields is a key zone. A coordinate that is no number, or
// beyond 65535 either way, is 0.
Line parseLine(const QString &text, const KeyLookup &lookup);

// The part of a zone that lies on a picture of the given size; an empty
// rectangle when nothing of it does, or when the zone has no width or height
// (a negative one included).
QRect zoneOnPicture(const QRect &zone, const QSize &picture);

// The fifth field as a key code, in the first form that matches: "0x" and
// hexadecimal, "Key_" and a name, a quote and a character, else decimal.
// Invalid numbers give 0.
int keyCode(const QString &field, const KeyLookup &lookup);

} // namespace KeyPadFile

#pragma once

#include <QString>
#include <QStringList>

class FrontEndTest;

// A frozen picture drawn on with the keypad, as the vet draws on it, and
// what of it still stands. For tests of the front end's own screen with the
// main window started.

// What stands on the image: the annotations' texts ("text " and the text)
// and the distances ("distance").
QStringList drawnOnTheImage();
// The menus of a frozen picture and its drawings still on the stack:
// "cine", "caliper", "annotate".
QStringList menusOfThePicture();
// Whether the unit's image is frozen, as the control manager holds it.
bool frozenOnTheUnit(FrontEndTest &unit);
// Freeze, then either the Annotate key and finding typed and committed with
// Select, or the caliper key and a distance drawn with Select, the arrows
// and Select. Fails the running test where a step does not take.
void freezeAndDraw(FrontEndTest &unit, bool caliper, const QString &finding);

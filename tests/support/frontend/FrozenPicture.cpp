/*
 * Drives the front end by key presses to a frozen picture with one drawing on it, and reads back
 * what then stands. The queries look at live state: the drawings of the one VideoPane, the menus
 * on the button bar and the unit's setting. freezeAndDraw checks its own work through these
 * queries, so it needs an image without drawings at the start.
 */
#include "FrozenPicture.h"

#include "Catchup.h"
#include "FrontEndTest.h"

#include "AnnotateMenu.h"
#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "CineMenu.h"
#include "DistanceDrawing.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "VideoPane.h"

#include <QTest>

namespace {
using K = KeyContainer;
// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 20000;
} // namespace

QStringList drawnOnTheImage()
{
    QStringList drawn;
    const VideoPaneDrawing &drawing = VideoPane::Instance()->drawing;
    for (const TextDrawing *text : drawing.findDrawings<TextDrawing>()) {
        // A text drawing with nothing typed yet is left out.
        if (!text->text().isEmpty())
            drawn << QStringLiteral("text ") + text->text();
    }
    for (int i = 0; i < drawing.findDrawings<DistanceDrawing>().size(); ++i)
        drawn << QStringLiteral("distance");
    return drawn;
}

QStringList menusOfThePicture()
{
    QStringList menus;
    if (bar()->AlreadyThere<CineMenu>())
        menus << QStringLiteral("cine");
    if (bar()->AlreadyThere<CaliperMenu>())
        menus << QStringLiteral("caliper");
    if (bar()->AlreadyThere<AnnotateMenu>())
        menus << QStringLiteral("annotate");
    return menus;
}

bool frozenOnTheUnit(FrontEndTest &unit)
{
    // The sync has to precede the read; any non-zero value counts as frozen, 2 as well as 1.
    unit.sync();
    return unit.controlManager().value(Cfg_Settings::SCANNING_FROZEN).toInt() != 0;
}

void freezeAndDraw(FrontEndTest &unit, bool caliper, const QString &finding)
{
    keypadKey(K::Key_Freeze);
    QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<CineMenu>(), kWaitMs);
    if (caliper) {
        keypadKey(K::Key_Caliper);
        QVERIFY(bar()->AlreadyThere<CaliperMenu>());
        keypadKey(K::Key_Select);
        // Moves away from the point set by the first Select, so that the second ends the distance
        // elsewhere.
        for (int i = 0; i < 20; ++i)
            keypadKey(Qt::Key_Right);
        keypadKey(K::Key_Select);
        QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("distance")});
    } else {
        keypadKey(K::Key_Annotate);
        QVERIFY(bar()->AlreadyThere<AnnotateMenu>());
        typeOnKeypad(finding);
        drainEvents();
        keypadKey(K::Key_Select);
        QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("text ") + finding});
    }
    // A failed check returns from this function only; the caller runs on.
    QVERIFY(frozenOnTheUnit(unit));
}

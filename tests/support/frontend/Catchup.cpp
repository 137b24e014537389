/*
 * Drains chosen kinds of events, or waits for a marker push that must arrive after the earlier
 * ones.
 */
#include "Catchup.h"

#include "ButtonBar.h"
#include "Cfg_Settings.h"
#include "FrontEndTest.h"

#include <QCoreApplication>
#include <QEvent>

ButtonBar *bar()
{
    return ButtonBar::Instance();
}

void drainDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void drainEvents()
{
    QCoreApplication::processEvents();
}

bool awaitPushes(FrontEndTest &unit)
{
    // Counts on across calls, so each push differs from the cached value before it.
    static int marker = 0;
    return unit.pushValue(Cfg_Settings::FPGA_TEMPERATURE, QByteArray::number(++marker));
}

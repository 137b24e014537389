/*
 * Walks a dialog's rows with real Down key presses and compares screen rectangles at each stop,
 * returning at the first mismatch with a text that names the step and the positions.
 */
#include "DialogRows.h"

#include "ButtonBar.h"
#include "DialogField.h"
#include "FrontEndTest.h"
#include "MyDialog.h"
#include "ScreenFrame.h"
#include "SmartDialog.h"

#include <QApplication>
#include <QScrollArea>

QString walkRowsDown(SmartDialog *dialog)
{
    MyDialog *window = dialog->dialogWindow();
    // Taken from the frame's height less the bar's, then mapped to global coordinates, the same
    // ones frameGeometry() of the dialog's window uses.
    const int barTop =
        ScreenFrame::mapToGlobal(QPoint(0, ScreenFrame::size().height() - ButtonBar::Instance()->height())).y();
    if (window->frameGeometry().bottom() >= barTop)
        return QStringLiteral("the window ends at %1, the soft-key bar starts at %2")
            .arg(window->frameGeometry().bottom())
            .arg(barTop);
    // The part of the rows the window shows: its scrolled area's view, or
    // the window itself when the rows do not scroll.
    const auto *area = window->findChild<QScrollArea *>();
    const QWidget *view = area ? area->viewport() : static_cast<QWidget *>(window);
    const QRect visible(view->mapToGlobal(QPoint(0, 0)), view->size());
    const DialogField *first = dialog->currentField();
    // Step 0 checks the starting row before a key is pressed. With 3 fields the focus is back on
    // the first at step 3, hence the <= in the bound.
    for (int step = 0; step <= dialog->fieldCount(); ++step) {
        const QWidget *focus = QApplication::focusWidget();
        if (!focus || !window->isAncestorOf(focus))
            return QStringLiteral("step %1: the focus is not in the dialog").arg(step);
        const QRect row(focus->mapToGlobal(QPoint(0, 0)), focus->size());
        if (!visible.contains(row)) {
            const DialogField *field = dialog->currentField();
            return QStringLiteral("step %1: row \"%2\" at y %3 to %4, rows shown from %5 to %6")
                .arg(step)
                .arg(field ? field->label() : QString())
                .arg(row.top())
                .arg(row.bottom())
                .arg(visible.top())
                .arg(visible.bottom());
        }
        // Fields that take no focus make the round shorter than fieldCount(), so coming back to
        // the first row ends it, not the count.
        if (step > 0 && dialog->currentField() == first)
            break;
        pressKey(Qt::Key_Down);
    }
    if (dialog->currentField() != first)
        return QStringLiteral("the focus did not come round to the first row");
    return QString();
}


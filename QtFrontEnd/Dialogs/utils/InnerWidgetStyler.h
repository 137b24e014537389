#pragma once

#include <QObject>

class QWidget;

// Gives the widgets Qt builds inside others (a scroll area's viewport, the
// line edit of a combo or date box, a combo's popup) a style sheet of their
// own as each is polished, one under which they look as before.
//
// Qt's style-sheet style keeps, per widget it draws, the rules that widget
// matched, keyed by its address, and forgets them when the widget goes: but
// only for widgets it styles, and it styles none of these unless they carry a
// sheet of their own. It still keeps their rules when it draws them (a
// viewport's background, a line edit's frame), so every list, text box and
// dialog ever shown left a few hundred bytes behind for good. With a sheet of
// their own they are styled, and forgotten, like any other widget.
class InnerWidgetStyler : public QObject
{
    Q_OBJECT

public:
    // Watches every widget the application polishes from now on; once per
    // application, the later calls do nothing.
    static void install();
    // The sheet widget gets: empty for a widget Qt styles without one.
    static QString sheetFor(const QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

#pragma once

#include "MultiPageSoftKeyBar.h"

#include <QPointer>
#include <QString>

class TextDrawing;
class VideoPane;
class VideoPaneDrawing;

// The annotation menu: writes short texts onto the frozen image. Each text is
// a TextDrawing that follows the pointer; the user types it with the letter
// keys or picks a stored text from the soft keys, one page per enabled row of
// stored texts (ANNOTATION_ROWS_ENABLED). Select keeps the text and starts the
// next one; the annotate key turns the pages and closes the menu after the
// last. Closing abandons the text still in progress.
class AnnotateMenu : public MultiPageSoftKeyBar
{
    Q_OBJECT

public:
    AnnotateMenu();
    ~AnnotateMenu() override;

    // The host's selected drawing when it is an annotation text, else null.
    TextDrawing *getTextDrawing() const;
    // Appends text to the selected annotation, or replaces its text; nothing
    // without one.
    void addText(const QString &text, bool append);
    // Cuts the last character of the selected annotation.
    void textBackspace();
    // Whether the next "Arrow" press switches the arrow off.
    bool arrowOn() const { return m_arrow; }

    bool keyPress(int key, int step) override;
    bool helpPage(QString &topic, QString &anchor) const override;
    // A measurement: it goes with the frozen image, with what was opened
    // over it, unless measurements stay.
    Closing closesWithFrozenImage(bool measurementsStay) const override
    {
        return measurementsStay ? Closing::Stays : Closing::ClosesWithAbove;
    }

    // The rows of stored texts the menu offers, in increasing order: the
    // set bits of ANNOTATION_ROWS_ENABLED among the rows there are.
    static QList<int> enabledRows();

public Q_SLOTS:
    // Inverts the menu's arrow flag and gives the selected annotation an
    // arrow anchored at the pointer, or takes it away.
    void toggleArrow();

private:
    VideoPaneDrawing *host() const;
    void beginText();
    void repaintPane() const;
    void addPage(int page, int row);

    QPointer<VideoPane> m_pane;
    // The annotation begun last and not committed yet.
    QPointer<TextDrawing> m_text;
    bool m_arrow = false;
};

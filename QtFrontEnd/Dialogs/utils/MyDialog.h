#pragma once

#include "DialogField.h"

#include <QDialog>
#include <QLayout>
#include <QMargins>

class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class SmartDialog;

// The group-box style of a frame on the opaque dialog background.
QString BackgroundStylesheet();

// The window of a SmartDialog: a title and a grid of field rows, drawn on a
// rounded dialog background over the image. Deleting the window deletes its
// dialog and the other way round. The rows scroll when the window is given
// less height than they need (fitRows), and the focused row is always
// scrolled wholly into view.
class MyDialog : public QDialog
{
    Q_OBJECT

public:
    // A dialog that is neither full nor bottom, opened while a full dialog
    // is on the stack, covers the screen and shows its rows in a centred
    // frame.
    MyDialog(const QString &title, SmartDialog *owner, Qt::WindowFlags flags, DialogField::Opacity opacity, bool full,
        bool bottom);
    ~MyDialog() override;

    SmartDialog *owner() const { return m_owner; }
    DialogField::Opacity opacity() const { return m_opacity; }
    bool isFull() const { return m_full; }
    bool isBottom() const { return m_bottom; }
    bool isFramed() const { return m_framed; }
    QPoint position() const { return m_position; }
    void setPosition(const QPoint &position) { m_position = position; }

    // Sets the bottom placement.
    void moveToLowerLeft(bool bottom) { m_bottom = bottom; }
    // The grid AddField fills; changeLayout swaps it and returns the one it
    // replaces.
    QGridLayout *gridLayout() const { return m_grid; }
    QGridLayout *changeLayout(QGridLayout *grid);
    QMargins getLayoutMargins() const;
    int getLayoutVSpacing() const;
    int getLayoutHSpacing() const;
    // Adds widget as a row of its own below the rows so far.
    void addToLayout(QWidget *widget);
    void SetTopLayoutSizeConstraint(const QLayout::SizeConstraint &constraint);
    // The rows take at most as much height as leaves the window at most
    // height pixels tall; those below scroll. Negative: no limit.
    void fitRows(int height);
    // The scrolled area the grid lies in.
    QScrollArea *rowsArea() const { return m_rowsArea; }
    // Scrolls the rows so that the row of widget shows whole.
    void showRowOf(QWidget *widget);
    void setRepaintOnDelete(bool repaint) { m_repaintOnDelete = repaint; }

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SmartDialog;

    DialogField::Opacity m_opacity;
    SmartDialog *m_owner;
    bool m_full;
    bool m_bottom;
    bool m_framed = false;
    QPoint m_position;
    QVBoxLayout *m_topLayout = nullptr;
    QGridLayout *m_grid = nullptr;
    QScrollArea *m_rowsArea = nullptr;
    QWidget *m_rows = nullptr;
    bool m_repaintOnDelete = true;
};

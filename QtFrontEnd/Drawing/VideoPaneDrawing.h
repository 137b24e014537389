#pragma once

#include "Drawing.h"

#include <QList>
#include <QPoint>
#include <QRegion>

class QMouseEvent;
class QPainter;
class VideoPane;

// Every drawing of the image area and the only way to reach them: the user's
// drawings (measurements, annotations, calculation panels) in the order they
// were begun, and the persistent ones (guide, zoom box, banners, the mode
// menus' overlays), one selected drawing that gets the keys and pointer
// moves, and the painting of them all. A member of the video pane.
class VideoPaneDrawing
{
public:
    explicit VideoPaneDrawing(VideoPane *pane);
    // Releases the lists; the pane deletes the drawings, its children.
    ~VideoPaneDrawing() = default;

    VideoPaneDrawing(const VideoPaneDrawing &) = delete;
    VideoPaneDrawing &operator=(const VideoPaneDrawing &) = delete;

    // User drawings first, so that the overlays lie on top of them. With an
    // exposed region, user drawings wholly outside it are skipped.
    void paint(QPainter &painter, const QRegion &exposed = QRegion());
    Drawing *selectedDrawing() const;
    // True when drawing is now the selected one; an invisible or
    // unselectable drawing is refused and the previous selection stays.
    bool selectDrawing(Drawing *drawing);
    // By index in the user list; -1 deselects everything. The index is kept
    // even where no drawing stands.
    void selectDrawing(int index);
    // Selects the first drawing that accepts selection, or none.
    Drawing *findNewSelection();
    // Return always goes to the selected drawing, other keys only while it
    // steals the pointer. Return with nothing selected selects a drawing but
    // is reported as not used.
    bool keyPress(int key, int step);
    bool mouseMoveEvent(QMouseEvent *event);
    // Commits the last user drawing, the one begun last.
    void commitDrawing();
    void removeDrawing(Drawing *drawing);
    void clearSelectedDrawing();
    // Abandons the drawing in progress and returns to the one it was begun
    // from.
    void stopDrawing();
    // Deletes every user drawing; writes no setting.
    void clearAllDrawings();
    void selectNextDrawing();
    void selectPrevDrawing();
    void swapEndPoints();
    void increaseFontSize();
    void decreaseFontSize();
    bool drawingInProgress() const { return m_selectedIndex >= 0; }
    // The pointer position mapped into the pane.
    QPoint parentPos() const;
    int selectedIndex() const { return m_selectedIndex; }

    const QList<Drawing *> &persistentDrawings() const { return m_persistent; }
    const QList<Drawing *> &userDrawings() const { return m_user; }

    // Makes a T at the pointer, appends it to the persistent list (true) or
    // the user list, selects it where it accepts selection and returns it.
    template <class T>
    T *beginDrawing(bool persistent)
    {
        T *drawing = new T(paneWidget(), parentPos());
        (persistent ? m_persistent : m_user).append(drawing);
        selectDrawing(static_cast<Drawing *>(drawing));
        return drawing;
    }

    // The first T, user drawings first; null when none.
    template <class T>
    T *findDrawing() const
    {
        for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
            for (Drawing *drawing : *list) {
                if (T *found = dynamic_cast<T *>(drawing))
                    return found;
            }
        }
        return nullptr;
    }

    // Every T, user drawings first, each list in order.
    template <class T>
    QList<T *> findDrawings() const
    {
        QList<T *> found;
        for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
            for (Drawing *drawing : *list) {
                if (T *match = dynamic_cast<T *>(drawing))
                    found << match;
            }
        }
        return found;
    }

private:
    QWidget *paneWidget() const;
    void showCursorOf(const Drawing *drawing);
    void repaint();

    VideoPane *m_pane;
    QList<Drawing *> m_user;
    QList<Drawing *> m_persistent;
    int m_selectedIndex = -1;
    bool m_lumoSideBar;
};

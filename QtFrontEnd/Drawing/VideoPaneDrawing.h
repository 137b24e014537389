#pragma once

#include "Drawing.h"

#include <QList>
#include <QPoint>
#include <QPointer>

class VideoPane;

// The drawings of the video pane: the persistent ones (guide, zoom box,
// banners) and the user's (measurements, annotations), and which one is
// selected and so gets the keys.
class VideoPaneDrawing
{
public:
    explicit VideoPaneDrawing(VideoPane *pane);

    // Makes a T on the pane, appends it to the persistent list (persistent
    // true) or the user list, selects it and returns it.
    template <class T>
    T *beginDrawing(bool persistent)
    {
        T *drawing = new T(paneWidget(), QPoint());
        (persistent ? m_persistent : m_user).append(drawing);
        selectDrawing(drawing);
        return drawing;
    }

    // The first drawing of type T, user drawings first; null when none.
    template <class T>
    T *findDrawing() const
    {
        for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
            for (Drawing *drawing : *list) {
                if (T *found = qobject_cast<T *>(drawing))
                    return found;
            }
        }
        return nullptr;
    }

    const QList<Drawing *> &persistentDrawings() const { return m_persistent; }
    const QList<Drawing *> &userDrawings() const { return m_user; }

    // Selects drawing when it accepts selection (null: none), deselecting
    // the previous one.
    void selectDrawing(Drawing *drawing);
    Drawing *selectedDrawing() const { return m_selected; }
    // Hands a key to the selected drawing: Return always, other keys only
    // when it takes the pointer keys. True when it used the key.
    bool keyPress(int key, int step);
    // Deletes every user drawing and clears the selection.
    void clearAllDrawings();
    VideoPane *pane() const { return m_pane; }

private:
    QWidget *paneWidget() const;

    VideoPane *m_pane;
    QList<Drawing *> m_persistent;
    QList<Drawing *> m_user;
    QPointer<Drawing> m_selected;
};

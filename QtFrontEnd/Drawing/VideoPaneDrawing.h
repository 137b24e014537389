#pragma once

#include "Drawing.h"

#include <QList>
#include <QPoint>

class VideoPane;

// The drawings of the video pane: the persistent ones (guide, zoom box,
// banners) and the user's (measurements, annotations).
class VideoPaneDrawing
{
public:
    explicit VideoPaneDrawing(VideoPane *pane);

    // Makes a T on the pane, appends it to the persistent list (persistent
    // true) or the user list, and returns it.
    template <class T> T *beginDrawing(bool persistent)
    {
        T *drawing = new T(paneWidget(), QPoint());
        (persistent ? m_persistent : m_user).append(drawing);
        return drawing;
    }

    // The first drawing of type T, user drawings first; null when none.
    template <class T> T *findDrawing() const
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

private:
    QWidget *paneWidget() const;

    VideoPane *m_pane;
    QList<Drawing *> m_persistent;
    QList<Drawing *> m_user;
};

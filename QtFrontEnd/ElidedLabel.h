#pragma once

#include <QLabel>
#include <QString>

#include <functional>

// A one-line label of the screen's frame whose text may be longer than its
// place: it never asks its layout for more width than an ellipsis, and where
// the text is wider than the label it shows a shortened text: by default the
// text's beginning followed by "…", or what the owner's shortening makes of
// it (a kept tail, such as the " / " after the owner, stays whole behind
// it). text() stays the whole text; shownText() is what is drawn. Rich text
// is drawn as any label draws it.
class ElidedLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)

public:
    // The text (less the kept tail) shortened to fit room pixels in metrics.
    using Shortening = std::function<QString(const QString &text, const QFontMetrics &metrics, int room)>;

    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    // A tail of the text that stays whole when the rest is cut.
    void setKeptTail(const QString &tail);
    QString keptTail() const { return m_tail; }
    void setShortening(Shortening shortening);
    QString shownText() const;
    // What the label would show in a room of that many pixels.
    QString shownFor(int room) const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isRichText() const;
    // The width the text may take.
    int room() const;

    QString m_tail;
    Shortening m_shortening;
};

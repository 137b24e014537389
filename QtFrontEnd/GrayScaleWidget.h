#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// The grey-scale bar of the side bar: a gradient over its colour stops, first
// at the top, with optional labels above and below.
class GrayScaleWidget : public QWidget
{
    Q_OBJECT

public:
    GrayScaleWidget();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

public Q_SLOTS:
    void setTopLabel(QString text);
    void setBottomLabel(QString text);

protected:
    void paintEvent(QPaintEvent *event) override;

    QList<QColor> m_colours;
    bool m_disabled = false;
    bool m_labelsEnabled = false;
    QString m_topLabel;
    QString m_bottomLabel;
};

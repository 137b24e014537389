#pragma once

#include <QStackedWidget>

// A stack of pages that, with auto resize on, asks for the size of the page
// it shows rather than that of its largest page, so that a layout gives each
// page only the room it needs.
class BaseStackedWidget : public QStackedWidget
{
    Q_OBJECT

public:
    explicit BaseStackedWidget(QWidget *parent = nullptr);
    BaseStackedWidget(bool autoResize, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setAutoResize(bool autoResize) { m_autoResize = autoResize; }
    bool isAutoResizing() const { return m_autoResize; }

private:
    bool m_autoResize = true;
};

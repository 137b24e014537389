#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

class QGroupBox;
class QVBoxLayout;

// The titled frame of one page of the measurement side panel: a silver,
// rounded frame with its title in white, 126 pixels wide, centred vertically
// in the page.
class LumoGroupBox : public QWidget
{
    Q_OBJECT

public:
    explicit LumoGroupBox(const QString &title, QWidget *parent = nullptr);

    // Appends widget to the frame's content, below what is there.
    void addWidget(QWidget *widget);
    QGroupBox *groupBox() const { return m_groupBox; }
    QString title() const { return m_title; }

private:
    QString m_title;
    QVBoxLayout *m_layout;
    QGroupBox *m_groupBox;
    QVBoxLayout *m_content;
    QMargins m_margins;
};

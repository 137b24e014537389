#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QVBoxLayout;

// The titled frame of one page of the measurement side panel.
class LumoGroupBox : public QWidget
{
    Q_OBJECT

public:
    explicit LumoGroupBox(const QString &title, QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    QGroupBox *groupBox() const { return m_groupBox; }

private:
    QString m_title;
    QGroupBox *m_groupBox;
    QVBoxLayout *m_content;
};

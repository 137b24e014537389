#pragma once

#include <QString>
#include <QWidget>

// The thumbnail bar of saved files under the image on the small screen.
class LumoMenuBar : public QWidget
{
    Q_OBJECT

public:
    explicit LumoMenuBar(QWidget *parent = nullptr);

    // The file shown; empty while scanning live.
    QString getCurrentFile() const { return m_currentFile; }

public Q_SLOTS:
    // Back to live scanning.
    void closed();

private:
    QString m_currentFile;
};

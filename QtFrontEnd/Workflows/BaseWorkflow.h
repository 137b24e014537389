#pragma once

#include <QObject>

class QKeyEvent;

// A livestock workflow. Only what the screen frame and the key dispatcher
// use of it so far: its id, which is also its side panel's place in the side
// bar, whether it is enabled, and its offers of RFID tags and keys.
class BaseWorkflow : public QObject
{
    Q_OBJECT

public:
    explicit BaseWorkflow(int id, QObject *parent = nullptr) : QObject(parent), m_id(id) { }

    int getId() const { return m_id; }
    virtual bool isEnabled() const { return false; }
    // Offers an RFID tag; true when the workflow took it.
    virtual bool setRfidTag(const QString &) { return false; }
    // Runs the workflow's action of the key; true when it took the key.
    virtual bool handleKeyEvent(QKeyEvent *) { return false; }

private:
    int m_id;
};

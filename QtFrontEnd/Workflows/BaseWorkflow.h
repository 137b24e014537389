#pragma once

#include <QObject>

// A livestock workflow. Only what the screen frame uses of it so far: its id,
// which is also its side panel's place in the side bar.
class BaseWorkflow : public QObject
{
    Q_OBJECT

public:
    explicit BaseWorkflow(int id, QObject *parent = nullptr) : QObject(parent), m_id(id) {}

    int getId() const { return m_id; }

private:
    int m_id;
};

#pragma once

#include <QObject>

// The registry of the livestock workflows.
class Workflows : public QObject
{
    Q_OBJECT

public:
    explicit Workflows(QObject *parent);
};

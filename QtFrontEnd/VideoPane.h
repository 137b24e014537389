#pragma once

#include <QWidget>

// The transparent image area over the ultrasound image.
class VideoPane : public QWidget
{
    Q_OBJECT

public:
    static VideoPane *Instance();

private:
    VideoPane();
};

#include "VideoPane.h"

VideoPane *VideoPane::Instance()
{
    static VideoPane *const pane = new VideoPane;
    return pane;
}

VideoPane::VideoPane()
    : QWidget(nullptr), drawing(this)
{
}

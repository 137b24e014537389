#pragma once

#include "SoftKey.h"

class AnnotateMenu;

// A key of the annotation menu named after one of the 30 stored texts
// (ANNOTATION1 + index); a press puts that text in place of what the
// annotation in progress holds.
class AnnotateSoftKey : public SoftKey
{
    Q_OBJECT

public:
    AnnotateSoftKey(AnnotateMenu &menu, int index);

    void clicked() override;

private:
    AnnotateMenu &m_menu;
};

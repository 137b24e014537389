#pragma once

#include "SoftKeyBar.h"

// The hidden root of the service functions, reached only through a hidden
// arrow-key sequence on the home menu. It stays on the stack under the menus
// it opens.
class DevelopmentMenu : public SoftKeyBar
{
public:
    DevelopmentMenu();

    bool doNotDelete() const override { return true; }
    bool helpPage(QString &topic, QString &anchor) const override;

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }
};

#pragma once

#include "SoftKeyBar.h"

#include <QString>

// The menu over a recalled image or clip. Closing it brings live scanning
// back, and with it the review browser hidden under it.
class ReviewMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    // noMeasuring: a clip, which takes no annotations or calipers; path: the
    // stored file shown.
    ReviewMenu(bool noMeasuring, QString path);
    explicit ReviewMenu(bool noMeasuring);
    ~ReviewMenu() override;

    bool doNotDelete() const override { return true; }

    bool noMeasuring() const { return m_noMeasuring; }
    QString path() const { return m_path; }

private:
    bool m_noMeasuring;
    QString m_path;
};

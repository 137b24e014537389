#pragma once

#include <QStringList>

// A string list from up to twelve texts; null texts are skipped wherever they
// stand.
class StrList : public QStringList
{
public:
    StrList(const char *s1 = nullptr, const char *s2 = nullptr, const char *s3 = nullptr, const char *s4 = nullptr,
        const char *s5 = nullptr, const char *s6 = nullptr, const char *s7 = nullptr, const char *s8 = nullptr,
        const char *s9 = nullptr, const char *s10 = nullptr, const char *s11 = nullptr, const char *s12 = nullptr);
};

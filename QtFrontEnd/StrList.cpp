/*
 * Appends the non-null texts in argument order, read as UTF-8; an empty text still becomes an
 * entry.
 */
#include "StrList.h"

StrList::StrList(const char *s1, const char *s2, const char *s3, const char *s4, const char *s5, const char *s6,
    const char *s7, const char *s8, const char *s9, const char *s10, const char *s11, const char *s12)
{
    for (const char *text : {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12}) {
        if (text)
            append(QString::fromUtf8(text));
    }
}

// Feeds arbitrary bytes to the reader of script-test replies and test-mode
// menu definitions: the first byte chooses a reply or a definition text. It
// must never crash, and what it reads must be safe to build fields from:
// option indices inside their options, lists never empty, inline slider
// indices in order and within the low 8 bits.

#include "testmode/TestMenu.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

using namespace testmode;

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void checkEntries(const QList<MenuEntry> &entries, bool inTab)
{
    for (const MenuEntry &e : entries) {
        check(!e.name.isEmpty(), "entry without name");
        check(!(inTab && e.kind == EntryKind::Combobox), "list inside a tab");
        if (e.kind == EntryKind::Combobox)
            check(!e.options.isEmpty(), "list without items");
        if (!e.options.isEmpty() || e.kind == EntryKind::Combobox)
            check(e.initialIndex >= 0 && e.initialIndex < e.options.size(), "initial option outside the options");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes + 1), qsizetype(size - 1));
    TestMenu menu;
    if (bytes[0] & 1) {
        // A file reply would open whatever path it names: only its split.
        if (text.startsWith(QLatin1String("file=")))
            return 0;
        menu = readReply(text);
        if (menu.kind == ReplyKind::Inline && menu.valid) {
            check(!menu.sliders.isEmpty() && menu.sliders.size() <= kMaxInlineSliders, "slider count");
            for (int i = 0; i < menu.sliders.size(); ++i)
                check(menu.sliders.at(i).index == i + 1, "slider index");
        }
        check(menu.sliders.size() <= kMaxInlineSliders, "too many sliders kept");
    } else {
        menu.valid = true;
        readDefinition(text, menu);
    }
    for (const MenuTab &tab : menu.tabs)
        checkEntries(tab.entries, true);
    checkEntries(menu.topLevel, false);
    return 0;
}

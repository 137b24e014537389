/*
 * Turns a test reply into a TestMenu. readReply picks the form by prefix: an error text, a
 * definition file, or inline sliders for everything else. File text goes from readMenuFile to
 * readDefinition, which lifts out the tab blocks, cuts each list into items with splitCfg and has
 * readEntry build one MenuEntry per item through extractKeyValue. The steps share nothing but the
 * TestMenu passed along. readMenuFile and readDefinition clear its valid flag but do not set it,
 * so the caller sets it first.
 */
#include "TestMenu.h"

#include "Cpf_Trace.h"
#include "DeviceRoot.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace testmode {

namespace {

// Skipped leaves the item out and lets reading go on, while Malformed ends the reading of the
// whole item list.
enum class EntryRead { Skipped, Read, Malformed };

struct Keyword {
    const char *text;
    EntryKind kind;
};

// The "=" belongs to each keyword, so an item such as "Checkbox=" does not match "Check=".
constexpr Keyword kKeywords[] = {
    {"Slider=", EntryKind::Slider},
    {"Enum=", EntryKind::Enum},
    {"Check=", EntryKind::Check},
    {"Combobox=", EntryKind::Combobox},
};

// The body of an item: after the keyword and the brace that follows it, up
// to the item's last character, which stands for the closing brace. An item
// without that brace has no body at all (and then lacks its Name).
QString entryBody(const QString &item, qsizetype keywordLength)
{
    // With "Slider={Name=A,ID=3}" the keyword length is 7 and the brace stands at 7. The text has
    // 20 characters, so the length is 20 - 1 - 8 = 11, which gives "Name=A,ID=3".
    const qsizetype brace = item.indexOf(QLatin1Char('{'), keywordLength);
    if (brace < 0)
        return QString();
    const qsizetype length = item.size() - 1 - (brace + 1);
    return length > 0 ? item.mid(brace + 1, length) : QString();
}

// An option index that lies outside the options selects the first one, so
// that no field reads past its list.
int optionIndex(const QString &def, const QStringList &options, const QString &body)
{
    // toInt gives 0 for an absent or non-numeric default, so those select the first option without
    // a trace. Callers pass a non-empty list, which makes the fallback 0 a valid index.
    const int index = def.toInt();
    if (index >= 0 && index < options.size())
        return index;
    cpf_trace(
        0, "TRACE: Initial option %d outside the options of '%s', the first is chosen\n", index, qUtf8Printable(body));
    return 0;
}

// Fills entry from one item. On Malformed the entry may be half filled, so its contents count only
// after Read.
EntryRead readEntry(const QString &item, bool inTab, MenuEntry &entry)
{
    const Keyword *keyword = nullptr;
    for (const Keyword &candidate : kKeywords) {
        if (item.startsWith(QLatin1String(candidate.text))) {
            keyword = &candidate;
            break;
        }
    }
    // Unknown items, and lists inside a tab, are passed over without a word.
    if (!keyword || (inTab && keyword->kind == EntryKind::Combobox))
        return EntryRead::Skipped;

    entry = MenuEntry();
    entry.kind = keyword->kind;
    entry.body = entryBody(item, qsizetype(qstrlen(keyword->text)));
    const QString &body = entry.body;
    entry.name = extractKeyValue(body, QStringLiteral("Name="), ',');
    // An item without a body ends here too, because the lookup in an empty body finds no key. An
    // empty value counts as absent.
    if (entry.name.isNull()) {
        cpf_trace(0, "TRACE: Invalid Slider configuration '%s', missing Name\n", qUtf8Printable(body));
        return EntryRead::Malformed;
    }
    const QString id = extractKeyValue(body, QStringLiteral("ID="), ',');
    if (id.isNull()) {
        cpf_trace(0, "TRACE: Invalid Slider configuration '%s', missing ID\n", qUtf8Printable(body));
        return EntryRead::Malformed;
    }
    entry.id = id.toInt();
    entry.def = extractKeyValue(body, QStringLiteral("def="), ',');
    // The closing brace is the separator here, so the commas between the options stay in the value
    // and the split below can use them. An empty "opt={}" comes back null and leaves the options
    // empty.
    const QString options = extractKeyValue(body, QStringLiteral("opt={"), '}');
    if (!options.isNull())
        entry.options = options.split(QLatin1Char(','));

    switch (entry.kind) {
    case EntryKind::Slider:
        entry.unit = extractKeyValue(body, QStringLiteral("unit="), ',');
        // An option slider moves over list positions, so min, max and step in the text are not
        // read. "opt={Low,Mid,High}" gives the range 0 to 2 in steps of 1; "def=2" starts on High,
        // and "def=3" is traced and starts on Low.
        if (!entry.options.isEmpty()) {
            entry.minimum = 0;
            entry.maximum = int(entry.options.size()) - 1;
            entry.step = 1;
            entry.scale = 1.0f;
            entry.decimals = -1;
            entry.initialIndex = optionIndex(entry.def, entry.options, body);
        } else {
            const QString minimum = extractKeyValue(body, QStringLiteral("min="), ',');
            const QString maximum = extractKeyValue(body, QStringLiteral("max="), ',');
            const QString step = extractKeyValue(body, QStringLiteral("step="), ',');
            const QString scale = extractKeyValue(body, QStringLiteral("scale="), ',');
            const QString decimals = extractKeyValue(body, QStringLiteral("decPlaces="), ',');
            // A numeric slider needs all five values, as there is no list to derive them from. The
            // default may be absent and then counts as 0.
            if (minimum.isNull() || maximum.isNull() || step.isNull() || scale.isNull() || decimals.isNull()) {
                cpf_trace(0, "TRACE: Invalid Slider configuration '%s'\n", qUtf8Printable(body));
                return EntryRead::Malformed;
            }
            entry.minimum = minimum.toInt();
            entry.maximum = maximum.toInt();
            entry.step = step.toInt();
            entry.scale = scale.toFloat();
            entry.decimals = decimals.toInt();
            entry.initialIndex = entry.def.toInt();
        }
        break;
    case EntryKind::Enum:
    case EntryKind::Check:
        // With options the default is an index into them. Without options it is a switch: "on" in
        // any case gives 1, and everything else, an absent default included, gives 0.
        if (!entry.options.isEmpty())
            entry.initialIndex = optionIndex(entry.def, entry.options, body);
        else
            entry.initialIndex = entry.def.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        break;
    case EntryKind::Combobox:
        if (entry.options.isEmpty())
            entry.options = QStringList{QString()};
        // A default that names no item starts the list on its first.
        entry.initialIndex = int(qMax<qsizetype>(0, entry.options.indexOf(entry.def)));
        break;
    }
    return EntryRead::Read;
}

// Reads items as entries into entries; false at the first malformed one.
bool readEntries(const QStringList &items, bool inTab, QList<MenuEntry> &entries)
{
    for (const QString &item : items) {
        MenuEntry entry;
        switch (readEntry(item, inTab, entry)) {
        case EntryRead::Skipped: break;
        case EntryRead::Read: entries << entry; break;
        // Entries read before the malformed one stay in the list, so the caller must go by the
        // result and not by the list being empty.
        case EntryRead::Malformed: return false;
        }
    }
    return true;
}

bool readTab(const QString &itemList, MenuTab &tab)
{
    const QStringList items = splitCfg(itemList);
    const QString header = items.value(0);
    // The first item must hold exactly one "=", so a title that contains another one is refused.
    // An empty list yields an empty header, which fails the same test.
    const QStringList parts = header.split(QLatin1Char('='));
    if (parts.size() != 2) {
        cpf_trace(0, "TRACE: Invalid tab configuration '%s', NAME is missing\n", qUtf8Printable(header));
        cpf_trace(0, "TRACE: Invalid TAB configuration '%s'\n", qUtf8Printable(itemList));
        return false;
    }
    tab.title = parts.at(1);
    tab.title.remove(QLatin1Char('"'));
    return readEntries(items.mid(1), true, tab.entries);
}

} // namespace

QString extractKeyValue(const QString &body, const QString &key, char separator)
{
    const qsizetype at = body.indexOf(key);
    if (at < 0)
        return QString();
    const qsizetype start = at + key.size();
    qsizetype end = start;
    bool quoted = false;
    // Quotes toggle the state, so Name="A,B",ID=1 with a comma as separator yields A,B. A value
    // without a separator after it runs to the end of the body.
    for (; end < body.size(); ++end) {
        const QChar c = body.at(end);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char(separator))
            break;
    }
    QString value = body.mid(start, end - start);
    value.remove(QLatin1Char('"'));
    return value.isEmpty() ? QString() : value;
}

QStringList splitCfg(const QString &list)
{
    QStringList items;
    int depth = 0;
    qsizetype start = 0;
    // Depth counts open braces, so the commas inside an item do not split it:
    // "NAME=T,,Check={Name=A,ID=1}" gives two items, since the empty one between the commas is
    // dropped.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list.at(i);
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            if (i > start)
                items << list.mid(start, i - start);
            start = i + 1;
        }
    }
    if (start < list.size())
        items << list.mid(start);
    return items;
}

void readDefinition(const QString &text, TestMenu &menu)
{
    // The list may not contain square brackets, so a match ends at the nearest "]" and two blocks
    // in a row are not taken as one.
    static const QRegularExpression tabBlock(QStringLiteral("TAB=\\[([^\\[\\]]+)\\]"));
    QString topLevel = text;
    QStringList tabLists;
    for (auto it = tabBlock.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        tabLists << match.captured(1);
        // The block is cut from the copy, because the iterator is still matching against text. All
        // equal blocks go at once, yet each match has already added its own list.
        topLevel.remove(match.captured(0));
    }
    for (const QString &itemList : std::as_const(tabLists)) {
        MenuTab tab;
        if (!readTab(itemList, tab)) {
            menu.valid = false;
            return;
        }
        menu.tabs << tab;
    }
    // Separators left between blocks count as text: two tab blocks joined by a comma leave ",",
    // which sets hasTopLevel although splitCfg finds no item in it.
    if (!topLevel.isEmpty()) {
        menu.hasTopLevel = true;
        if (!readEntries(splitCfg(topLevel), false, menu.topLevel))
            menu.valid = false;
    }
}

void readMenuFile(const QString &devicePath, TestMenu &menu)
{
    QFile file(DeviceRoot::path(devicePath));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        cpf_trace(0, "TRACE: Cannot open test menu configuration file '%s'\n", qUtf8Printable(devicePath));
        menu.valid = false;
        return;
    }
    // Line breaks carry no meaning: the lines are joined with nothing between.
    QTextStream in(&file);
    QString text;
    while (!in.atEnd())
        text += in.readLine();
    // readLine drops the line ends, so a file of nothing but line breaks also counts as empty.
    if (text.isEmpty()) {
        cpf_trace(0, "TRACE: Configuration file '%s' is empty\n", qUtf8Printable(devicePath));
        menu.valid = false;
        return;
    }
    readDefinition(text, menu);
}

bool readInlinePiece(const QString &piece, int position, InlineSlider &slider)
{
    const QStringList fields = piece.split(QLatin1Char(','));
    // The seven fields are label, unit, selector, minimum, maximum, step and initial value, as in
    // "Gain,dB,true,0,10,1,5". A comma within the label would shift the count and fail here.
    if (fields.size() != 7)
        return false;
    slider = InlineSlider();
    slider.index = position + 1;
    slider.label = fields.at(0);
    slider.unit = fields.at(1);
    const QString selector = fields.at(2).toLower();
    if (selector.contains(QLatin1String("true")))
        slider.fpar = true;
    else if (selector.contains(QLatin1String("false")))
        slider.fpar = false;
    else
        return false;
    // The order of the pointers must match fields 3 to 6 of the piece.
    int *numbers[] = {&slider.minimum, &slider.maximum, &slider.step, &slider.initial};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        *numbers[i] = fields.at(3 + i).toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

TestMenu readReply(const QString &reply)
{
    TestMenu menu;
    if (reply.isEmpty())
        return menu;
    if (reply.startsWith(QLatin1String("ERROR="))) {
        menu.kind = ReplyKind::Error;
        menu.error = reply.mid(6);
        return menu;
    }
    if (reply.startsWith(QLatin1String("file="))) {
        menu.kind = ReplyKind::File;
        const QStringList parts = reply.split(QLatin1Char('='));
        if (parts.size() != 2)
            return menu;
        // Set before the file is read, since the readers below can only take it back.
        menu.valid = true;
        menu.path = parts.at(1);
        readMenuFile(menu.path, menu);
        return menu;
    }
    menu.kind = ReplyKind::Inline;
    menu.valid = true;
    // The split keeps empty pieces, so a backslash at the end of the reply adds one that fails the
    // field count and makes the reply invalid.
    const QStringList pieces = reply.split(QLatin1Char('\\'));
    for (int position = 0; position < pieces.size(); ++position) {
        // The index travels in the low 8 bits of every value a slider sends:
        // a further slider would write into another one's parameter.
        if (position >= kMaxInlineSliders) {
            cpf_trace(0, "TRACE: Invalid slider definition: more than %d sliders\n", kMaxInlineSliders);
            menu.valid = false;
            menu.sliders.clear();
            return menu;
        }
        InlineSlider slider;
        if (!readInlinePiece(pieces.at(position), position, slider)) {
            cpf_trace(0, "TRACE: Invalid slider definition: %s\n", qUtf8Printable(pieces.at(position)));
            // The sliders before the bad piece stay in the menu, unlike in the case of too many,
            // so valid must be checked before they are used.
            menu.valid = false;
            return menu;
        }
        menu.sliders << slider;
    }
    return menu;
}

} // namespace testmode

// The MP4 module: the cover art of clips read and rewritten through TagLib,
// with the checks for damage TagLib would trust when it moves a clip's data.
// Built as a module of its own and loaded on first use, so that the front end
// maps TagLib only when a clip's cover art is needed. It links none of the
// product's libraries and logs nothing: what it finds goes back as return
// values.

#include "Mp4Module.h"

#include <QFile>

#include <taglib/mp4atom.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/tfilestream.h>

namespace {

using VeltrinMp4::ArtworkRead;
using VeltrinMp4::CoverArt;
using VeltrinMp4::CoverArtList;
using VeltrinMp4::Rewrite;

static_assert(VeltrinMp4::UnknownFormat == int(TagLib::MP4::CoverArt::Unknown));

QByteArray bytesOf(const TagLib::ByteVector &data)
{
    return QByteArray(data.data(), qsizetype(data.size()));
}

const char kDamagedTable[] = "Damaged MP4 chunk offset table in ";
const char kDamagedAtom[] = "Damaged MP4 atom structure in ";

bool isOffsetTable(const TagLib::ByteVector &name)
{
    return name == "stco" || name == "co64";
}

// Whether the atom's size word is 0, "to the end of the file": TagLib adds
// the size of new tags to the word as it stands, and a parent grown to that
// size would no longer hold its children.
bool sizedToTheEnd(TagLib::MP4::File &clip, const TagLib::MP4::Atom *atom)
{
    clip.seek(atom->offset);
    const TagLib::ByteVector size = clip.readBlock(4);
    return size.size() != 4 || size.toUInt() == 0;
}

// The damage found below parent, an atom TagLib parsed as its child: null
// when each lies inside its parent and has a size of its own.
const char *childrenOutside(TagLib::MP4::File &clip, TagLib::MP4::Atom *parent)
{
    // The parent lies in the file: its end is no larger than the file's.
    const qint64 end = qint64(parent->offset) + qint64(parent->length);
    for (TagLib::MP4::Atom *child : parent->children) {
        if (child->length < 8 || child->offset < parent->offset + 8 || child->offset > end
            || child->length > end - child->offset)
            return isOffsetTable(child->name) ? kDamagedTable : kDamagedAtom;
        if (sizedToTheEnd(clip, child))
            return kDamagedAtom;
        if (const char *damage = childrenOutside(clip, child))
            return damage;
    }
    return nullptr;
}

// TagLib moves what follows the tags when they change size and then rewrites
// every chunk offset and fragment base offset of the clip, trusting what each
// atom declares: an offset table whose count, or whose own size, runs past
// its parent atom or the file would have it write up to gigabytes of offsets
// over the clip, for seconds to hours; tags that run past their parent would
// have the new ones replace what follows (the movie data, say); a fragment
// header too short for its base offset would have it written over the next
// atom; a movie atom sized "to the end of the file" would be given the size
// of the new tags alone. So the movie and fragment atoms must lie in the file
// and every atom TagLib parsed inside them in its parent, each with a size of
// its own; each offset table must hold what it declares and stand where
// tables belong (in a sample table): one that begins where TagLib inserts the
// new tags would be read from the inserted bytes instead. The damage found,
// or null for a clip whose tags can be rewritten.
const char *mp4Damage(TagLib::MP4::File &clip)
{
    TagLib::MP4::Atoms atoms(&clip);
    TagLib::MP4::Atom *moov = atoms.find("moov");
    if (!moov)
        return kDamagedAtom;
    const struct {
        const char *name;
        qint64 entry;
    } tables[] = {{"stco", 4}, {"co64", 8}};
    unsigned inSampleTables = 0;
    for (TagLib::MP4::Atom *stbl : moov->findall("stbl", true))
        for (const auto &table : tables)
            inSampleTables += stbl->findall(table.name, false).size();
    unsigned anywhere = 0;
    for (const auto &table : tables)
        anywhere += moov->findall(table.name, true).size();
    if (anywhere != inSampleTables)
        return kDamagedTable;
    for (const auto &table : tables) {
        for (TagLib::MP4::Atom *atom : moov->findall(table.name, true)) {
            if (atom->length < 16)
                return kDamagedTable;
            clip.seek(atom->offset + 12);
            const TagLib::ByteVector count = clip.readBlock(4);
            if (count.size() != 4 || 16 + qint64(count.toUInt()) * table.entry > qint64(atom->length))
                return kDamagedTable;
        }
    }

    const qint64 fileLength = clip.length();
    for (TagLib::MP4::Atom *top : atoms.atoms) {
        if (top->name != "moov" && top->name != "moof")
            continue;
        if (top->length < 8 || top->offset < 0 || top->offset > fileLength || top->length > fileLength - top->offset
            || sizedToTheEnd(clip, top))
            return kDamagedAtom;
        if (const char *damage = childrenOutside(clip, top))
            return damage;
    }

    // A fragment header: version and flags, the track, then the base data
    // offset when flag 1 is set.
    for (TagLib::MP4::Atom *top : atoms.atoms) {
        if (top->name != "moof")
            continue;
        for (TagLib::MP4::Atom *tfhd : top->findall("tfhd", true)) {
            if (tfhd->length < 16)
                return kDamagedAtom;
            clip.seek(tfhd->offset + 8);
            const TagLib::ByteVector flags = clip.readBlock(4);
            if (flags.size() != 4 || ((flags.toUInt() & 1) && tfhd->length < 24))
                return kDamagedAtom;
        }
    }
    return nullptr;
}

// Whether the clip at path reads back with exactly the cover-art items given.
bool readsBack(const QString &path, const TagLib::MP4::CoverArtList &expected)
{
    TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
    TagLib::MP4::File clip(&stream, false);
    if (!stream.isOpen() || !clip.isOpen() || !clip.isValid() || !clip.tag() || !clip.tag()->contains("covr"))
        return false;
    const TagLib::MP4::CoverArtList items = clip.tag()->item("covr").toCoverArtList();
    if (items.size() != expected.size())
        return false;
    auto want = expected.begin();
    for (auto item = items.begin(); item != items.end(); ++item, ++want)
        if (item->data() != want->data())
            return false;
    return true;
}

class TagLibModule final : public VeltrinMp4::Module
{
public:
    ArtworkRead readArtwork(const QString &path) override
    {
        ArtworkRead read;
        // The stream outlives the file: the clip is closed before it.
        TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
        TagLib::MP4::File clip(&stream, false);
        if (!stream.isOpen() || !clip.isOpen() || !clip.isValid()) {
            read.status = ArtworkRead::Status::OpenFailed;
            return read;
        }
        const TagLib::MP4::Tag *tag = clip.tag();
        if (!tag) {
            read.status = ArtworkRead::Status::NoTags;
            return read;
        }
        const TagLib::MP4::CoverArtList items = tag->item("covr").toCoverArtList();
        read.status = ArtworkRead::Status::Read;
        read.count = int(items.size());
        if (!items.isEmpty())
            read.first = bytesOf(items.front().data());
        return read;
    }

    Rewrite rewriteArtwork(const QString &path, const VeltrinMp4::EditArtwork &edit, QString *damage) override
    {
        TagLib::MP4::CoverArtList expected;
        {
            TagLib::FileStream stream(QFile::encodeName(path).constData());
            TagLib::MP4::File clip(&stream, false);
            if (!stream.isOpen() || stream.readOnly() || !clip.isOpen() || !clip.isValid())
                return Rewrite::OpenFailed;
            TagLib::MP4::Tag *tag = clip.tag();
            if (!tag)
                return Rewrite::NoTags;
            CoverArtList items;
            if (tag->contains("covr")) {
                for (const TagLib::MP4::CoverArt &item : tag->item("covr").toCoverArtList())
                    items.append(CoverArt{int(item.format()), bytesOf(item.data())});
            }
            if (!edit(items))
                return Rewrite::Declined;
            if (const char *found = mp4Damage(clip)) {
                if (damage)
                    *damage = QString::fromLatin1(found);
                return Rewrite::Damaged;
            }
            for (const CoverArt &item : std::as_const(items)) {
                expected.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::Format(item.format),
                    TagLib::ByteVector(item.data.constData(), unsigned(item.data.size()))));
            }
            tag->setItem("covr", TagLib::MP4::Item(expected));
            if (!clip.save())
                return Rewrite::StoreFailed;
        }
        // TagLib may call a damaged clip saved without its tags being
        // readable again: only a clip that reads back as written is stored.
        return readsBack(path, expected) ? Rewrite::Stored : Rewrite::NotReadBack;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT VeltrinMp4::Module *veltrin_mp4_module(int interfaceVersion)
{
    static TagLibModule module;
    return interfaceVersion == VeltrinMp4::InterfaceVersion ? &module : nullptr;
}

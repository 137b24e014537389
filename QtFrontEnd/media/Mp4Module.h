#pragma once

// The interface of the MP4 module (libveltrin_mp4.so): every call the product
// makes into TagLib, behind one entry point, so that TagLib is mapped only
// when a clip's cover art is first read or rewritten (Mp4ModuleLoader). The
// module holds no state of the product and logs nothing: it returns results
// and the texts of what it found; the callers log.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace VeltrinMp4 {

// Raised whenever this header changes in a way a built module would notice:
// a module answers only hosts of its own version.
inline constexpr int InterfaceVersion = 1;

// One cover-art item of a clip: TagLib's format code and the bytes.
struct CoverArt {
    int format = 0;
    QByteArray data;
};
using CoverArtList = QVector<CoverArt>;

// TagLib's code of an item whose format is not named (the module checks that
// it is TagLib's own).
inline constexpr int UnknownFormat = 0;

// What reading a clip's cover art found.
struct ArtworkRead {
    enum class Status {
        Read, // the tags were read; count may still be 0
        OpenFailed, // not a readable MP4 clip
        NoTags, // the clip has no tag TagLib can read
    };
    Status status = Status::OpenFailed;
    // The cover-art items, and the bytes of item 0 (the preview).
    int count = 0;
    QByteArray first;
};

// How a rewrite of a clip's cover art ended. Only Stored wrote the file for
// good; on any other outcome the caller must take the file for damaged by the
// attempt.
enum class Rewrite {
    Stored, // saved, and read back as given
    OpenFailed, // not an MP4 clip that can be opened for writing
    NoTags, // no tag to change
    Declined, // the caller's edit refused (nothing written)
    Damaged, // the clip's atoms would have TagLib write over it (nothing written)
    StoreFailed, // TagLib could not save the tags
    NotReadBack, // saved, but the items do not read back as given
};

// Given the clip's cover-art items, changes them into what is to be stored;
// false stores nothing.
using EditArtwork = std::function<bool(CoverArtList &items)>;

class Module
{
public:
    // Reads the cover art of the clip at path (a local file name), read only.
    virtual ArtworkRead readArtwork(const QString &path) = 0;
    // Opens the clip at path for writing, hands its cover-art items to edit,
    // checks the clip for damage TagLib would trust, saves the edited items
    // and reads them back after closing the clip. For Damaged, *damage is the
    // text naming the damage, to be followed by the path.
    virtual Rewrite rewriteArtwork(const QString &path, const EditArtwork &edit, QString *damage) = 0;

protected:
    ~Module() = default;
};

} // namespace VeltrinMp4

// The module's one exported symbol: its interface when interfaceVersion is
// the module's own, null otherwise (a module of another build).
using VeltrinMp4Entry = VeltrinMp4::Module *(*)(int interfaceVersion);
inline constexpr char VeltrinMp4EntryName[] = "veltrin_mp4_module";

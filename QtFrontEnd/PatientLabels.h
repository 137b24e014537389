#pragma once

#include "FittedLabels.h"
#include "PatientQuery.h"

#include <QList>
#include <QStringList>

#include <array>
#include <optional>

// The texts a list of patients shows where the vet chooses one of them. A
// patient whose name no other listed patient has is shown by the name alone.
// Patients who share a name are shown with their owner, and with as much more
// of their details (ID, species, birth date, gender) as tells them apart; two
// whose details all agree are told apart by their record number at last.
// Only what is listed together counts: the same patient may read "bella" in
// one list and "bella (kurz)" in another.
class PatientLabels
{
public:
    // One text per patient, in the order given.
    static QStringList distinct(const QList<PatientQuery::Result> &patients);
    // The same labels in their parts: the name, then the details.
    static QList<LabelParts> parts(const QList<PatientQuery::Result> &patients);
    // What tells a patient apart when nothing else fits: the name and the
    // record's number.
    static LabelParts lastResort(const PatientQuery::Result &patient);

    // A patient's texts that a line of the screen shows on its own.
    enum class Field { Name, Owner, Id };
    // The stored texts of field nearest to text, one either side in sorted
    // order (fewer at an end): those text must be told from where it is shown
    // alone. Sorted neighbours share the longest beginnings with it, so what
    // tells text from them tells it from every stored text. Empty while the
    // database is not open: it is never opened for this.
    static QStringList nearest(Field field, const QString &text);

    // A patient's name, owner and ID, in the order Field names them.
    using Texts = std::array<QString, 3>;
    // A stored patient other than whole (whose texts differ from whole's in
    // one field at least) that the screen could be showing where it shows
    // shown: each field shown whole is the stored text itself, and each
    // ellipsis of a shortened one stands for one character or more. None
    // while the database is not open.
    static std::optional<Texts> mightBeShown(const Texts &shown, const Texts &whole);
    // The GLOB pattern of the texts shown may show.
    static QString globOf(const QString &shown);
};

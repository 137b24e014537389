#pragma once

#include <QString>

// The species choices of the patient forms as one comma-separated text: the
// built-in species, then the user's own (SPECIES_OPTIONS). withAddNew adds
// an empty first choice and a last choice "Add New" that opens the species
// editor. Callers split the text at "," keeping empty parts.
QString SpeciesList(bool withAddNew);

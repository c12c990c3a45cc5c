#pragma once
#include "profile/ProfileRec.h"

#include <QString>

// The common name of a profile file and its PDF, without extension:
// district code, enterprise name, year and period joined by "_", e.g.
// "4_Ромашка_2019_Годовой". Taken from the record, so the name is what the
// file holds, spaces and dots inside the name included ("4_ Ромашка _2019_Годовой").
// Characters that cannot stand in a file name are dropped from the enterprise name,
// so the name never leaves the current folder, and a name too long for a file name
// is cut so that base name + `room` more bytes (".pdf") fit in 255 bytes; `cut`
// tells whether it was.
QString ProfileBaseName(const TProfileRec& rec, int room = 4, bool* cut = nullptr);

// The enterprise name without the characters no file name may hold (control
// characters and \ / : * ? " < > |).
QString FileNamePart(const QString& name);

// A whole base name made safe at its edge: no leading spaces or dots, "ОРГЛИСТ"
// when nothing is left.
QString FileNameEdges(const QString& base);

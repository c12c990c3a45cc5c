#pragma once
#include "ProfileRec.h"

#include <QString>

// The common name of a profile file and its PDF, without extension:
// district code, enterprise name, year and period joined by "_", e.g.
// "4_Ромашка_2019_Годовой". Taken from the record, so the name is what the
// file holds. Characters that cannot stand in a file name are dropped from the
// enterprise name, so the name never leaves the current folder, and a name too
// long for a file name is cut so that base name + ".pdf" fits in 255 bytes.
QString ProfileBaseName(const TProfileRec& rec);

// The enterprise name as it may stand in a file name; "ОРГЛИСТ" when nothing is left.
QString FileNamePart(const QString& name);

#pragma once
#include "profile/ProfileRec.h"

// The older layout as a current-layout record, for readers that treat both alike
// (pftool): the fields they share are copied; list rows in use (first cell not
// empty) are packed from row 1 with their counts; class numbers are set; fields the
// older layout lacks are zero.
TProfileRec ToCurrentLayout(const TProfileRecOld& old);

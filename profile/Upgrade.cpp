#include "Upgrade.h"

#include <cstring>

namespace {

template <int Rows, int Cols>
int32_t packRows(const ShortString<100> (&from)[Rows][Cols], ShortString<100> (&to)[Rows][Cols])
{
    int32_t n = 0;
    for (int k = 0; k < Rows; ++k)
        if (from[k][0].len != 0)
            std::memcpy(to[n++], from[k], sizeof from[k]);
    return n;
}

}  // namespace

TProfileRec ToCurrentLayout(const TProfileRecOld& o)
{
    TProfileRec r{};
#define COPY(field) std::memcpy(&r.field, &o.field, sizeof r.field);
    COPY(Version) COPY(Signature) COPY(RnCode) COPY(Opf) COPY(Name) COPY(Okved) COPY(Inn)
    COPY(Doljn) COPY(Fio) COPY(Np) COPY(Adr) COPY(Sot) COPY(Year) COPY(Period) COPY(Srsp)
    COPY(Den1) COPY(Den1Dead) COPY(Dney) COPY(Sredstv) COPY(Dog) COPY(Ulutshenie) COPY(AttRuk)
    COPY(Komissia) COPY(KabOT) COPY(Ocenka) COPY(NPrikaza) COPY(DPrikaza) COPY(Expertiza)
    COPY(NZaklExp) COPY(DZaklExp) COPY(Educ)
#undef COPY
    static_assert(sizeof r.Dur == sizeof o.Dur);
    r.KontCount = packRows(o.KontRows, r.KontRows);
    r.SotrCount = packRows(o.SotrRows, r.SotrRows);
    for (int b = 0; b < kClassCount; ++b) {
        r.Classes[b].ClassNo = b + 1;
        std::memcpy(r.Classes[b].Total, o.Counts[b][0], sizeof r.Classes[b].Total);
        std::memcpy(r.Classes[b].InPeriod, o.Counts[b][1], sizeof r.Classes[b].InPeriod);
    }
    return r;
}

#include "profile/Upgrade.h"

#include "profile/Fields.h"

#include <cstring>

namespace {

template <int Rows, int Cols>
int32_t PackRows(const ShortString<100> (&from)[Rows][Cols], ShortString<100> (&to)[Rows][Cols])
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
    for (const FieldDef& d : kFields)
        if (!d.currentOnly() && d.kind != FieldKind::Rows && d.kind != FieldKind::Counts)
            std::memcpy(reinterpret_cast<char*>(&r) + d.offset, reinterpret_cast<const char*>(&o) + d.oldOffset,
                        size_t(d.size));
    r.KontCount = PackRows(o.KontRows, r.KontRows);
    r.SotrCount = PackRows(o.SotrRows, r.SotrRows);
    for (int b = 0; b < kClassCount; ++b) {
        r.Classes[b].ClassNo = b + 1;
        std::memcpy(r.Classes[b].Total, o.Counts[b][0], sizeof r.Classes[b].Total);
        std::memcpy(r.Classes[b].InPeriod, o.Counts[b][1], sizeof r.Classes[b].InPeriod);
    }
    return r;
}

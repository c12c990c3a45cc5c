#include "profile/Fields.h"

#include "profile/Win1251.h"

#include <algorithm>
#include <cstring>

namespace {

const uint8_t* BytesOf(const TProfileRec& rec, const FieldDef& f)
{
    return reinterpret_cast<const uint8_t*>(&rec) + f.offset;
}

uint8_t* BytesOf(TProfileRec& rec, const FieldDef& f) { return reinterpret_cast<uint8_t*>(&rec) + f.offset; }

}  // namespace

const std::vector<const FieldDef*>& FieldsInFileOrder()
{
    static const std::vector<const FieldDef*> order = [] {
        std::vector<const FieldDef*> v;
        for (const FieldDef& f : kFields)
            v.push_back(&f);
        std::sort(v.begin(), v.end(), [](const FieldDef* a, const FieldDef* b) { return a->offset < b->offset; });
        return v;
    }();
    return order;
}

const std::vector<const FieldDef*>& RequiredFields()
{
    static const std::vector<const FieldDef*> order = [] {
        std::vector<const FieldDef*> v;
        for (const FieldDef& f : kFields)
            if (f.requiredRank > 0)
                v.push_back(&f);
        std::sort(v.begin(), v.end(),
                  [](const FieldDef* a, const FieldDef* b) { return a->requiredRank < b->requiredRank; });
        return v;
    }();
    return order;
}

const FieldDef* FindField(const char* member)
{
    for (const FieldDef& f : kFields)
        if (std::strcmp(f.member, member) == 0)
            return &f;
    return nullptr;
}

// A ShortString: the length byte, then size − 1 bytes; a length above the width reads as the width.
QString FieldText(const TProfileRec& rec, const FieldDef& f)
{
    const uint8_t* p = BytesOf(rec, f);
    const int n = std::min<int>(p[0], f.size - 1);
    return FromWin1251(QByteArrayView(reinterpret_cast<const char*>(p + 1), n));
}

void SetFieldText(TProfileRec& rec, const FieldDef& f, QStringView text)
{
    uint8_t* p = BytesOf(rec, f);
    const QByteArray bytes = ToWin1251(text);
    const int n = std::min<int>(bytes.size(), f.size - 1);
    p[0] = static_cast<uint8_t>(n);
    std::memcpy(p + 1, bytes.constData(), n);
}

int64_t FieldNumber(const TProfileRec& rec, const FieldDef& f)
{
    const uint8_t* p = BytesOf(rec, f);
    if (f.size == 1)
        return p[0];
    int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void SetFieldNumber(TProfileRec& rec, const FieldDef& f, int64_t value)
{
    uint8_t* p = BytesOf(rec, f);
    if (f.size == 1) {
        p[0] = static_cast<uint8_t>(value);
        return;
    }
    const int32_t v = static_cast<int32_t>(value);
    std::memcpy(p, &v, sizeof v);
}

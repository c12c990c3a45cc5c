#pragma once
// The profile file is this record, byte for byte: no header, no trailer.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the profile file is little-endian");

#pragma pack(push, 1)

// Length byte followed by N bytes of Windows-1251 text; bytes after the text mean nothing.
template <int N>
struct ShortString {
    static constexpr int Width = N;
    uint8_t len;
    char text[N];
};

struct TClassCounts {
    int32_t ClassNo;
    int32_t Total[5];     // M, W, J, 18, I
    int32_t InPeriod[5];  // same order
};

inline constexpr int kMaxKontRows = 11;
inline constexpr int kMaxSotrRows = 21;
inline constexpr int kKontCols = 2;
inline constexpr int kSotrCols = 5;
inline constexpr int kClassCount = 7;
inline constexpr int kCountRows = 5;
inline constexpr int kFizMerFlags = 8;
inline constexpr uint8_t kProfileVersion = 3;

struct TProfileRec {
    uint8_t Version;
    ShortString<20> Signature;
    uint8_t pad1[2];
    int32_t RnCode;
    ShortString<50> Opf;
    ShortString<250> Name;
    ShortString<8> Okved;
    ShortString<12> Inn;
    ShortString<200> Doljn;
    ShortString<100> Fio;
    ShortString<200> Np;
    ShortString<200> Adr;
    ShortString<100> KontRows[kMaxKontRows][kKontCols];
    uint8_t pad2[2];
    int32_t KontCount;
    uint8_t Sot;
    ShortString<100> SotrRows[kMaxSotrRows][kSotrCols];
    uint8_t pad3[2];
    int32_t SotrCount;
    int32_t Year;
    uint8_t Period;
    uint8_t pad4[3];
    int32_t Srsp;
    int32_t Den1;
    int32_t Den1Dead;
    int32_t Dney;
    ShortString<10> Sredstv;
    uint8_t Dog;
    ShortString<30> Dur;
    uint8_t Reserved1[11];
    uint8_t Ulutshenie;
    uint8_t AttRuk;
    uint8_t Komissia;
    uint8_t KabOT;
    uint8_t Ocenka;
    ShortString<10> NPrikaza;
    ShortString<10> DPrikaza;
    uint8_t Expertiza;
    ShortString<10> NZaklExp;
    ShortString<10> DZaklExp;
    TClassCounts Classes[kClassCount];
    int32_t Educ;
    int32_t LongKolD;
    uint8_t Reserved2[112];
    uint8_t FizMer[kFizMerFlags];
    ShortString<50> IspFio;
    ShortString<20> IspTlf;
};

// The previous layout; read, never written.
struct TProfileRecOld {
    uint8_t Version;
    ShortString<20> Signature;
    uint8_t pad1[2];
    int32_t RnCode;
    ShortString<50> Opf;
    ShortString<250> Name;
    ShortString<8> Okved;
    ShortString<12> Inn;
    ShortString<200> Doljn;
    ShortString<100> Fio;
    ShortString<200> Np;
    ShortString<200> Adr;
    ShortString<100> KontRows[kMaxKontRows][kKontCols];
    uint8_t Sot;
    ShortString<100> SotrRows[kMaxSotrRows][kSotrCols];
    int32_t Year;
    uint8_t Period;
    uint8_t pad2[3];
    int32_t Srsp;
    int32_t Den1;
    int32_t Den1Dead;
    int32_t Dney;
    ShortString<10> Sredstv;
    uint8_t Dog;
    ShortString<30> Dur;  // not read
    uint8_t Ulutshenie;
    uint8_t AttRuk;
    uint8_t Komissia;
    uint8_t KabOT;
    uint8_t Ocenka;
    ShortString<10> NPrikaza;
    ShortString<10> DPrikaza;
    uint8_t Expertiza;
    ShortString<10> NZaklExp;
    ShortString<10> DZaklExp;
    uint8_t pad3[3];
    int32_t Counts[kClassCount][2][kCountRows];  // per class: Total, then InPeriod
    int32_t Educ;
    uint8_t Reserved[112];
};

#pragma pack(pop)

static_assert(sizeof(ShortString<100>) == 101);
static_assert(sizeof(TClassCounts) == 44);
static_assert(offsetof(TClassCounts, Total) == 4);
static_assert(offsetof(TClassCounts, InPeriod) == 24);

static_assert(offsetof(TProfileRec, Version) == 0);
static_assert(offsetof(TProfileRec, Signature) == 1);
static_assert(offsetof(TProfileRec, RnCode) == 24);
static_assert(offsetof(TProfileRec, Opf) == 28);
static_assert(offsetof(TProfileRec, Name) == 79);
static_assert(offsetof(TProfileRec, Okved) == 330);
static_assert(offsetof(TProfileRec, Inn) == 339);
static_assert(offsetof(TProfileRec, Doljn) == 352);
static_assert(offsetof(TProfileRec, Fio) == 553);
static_assert(offsetof(TProfileRec, Np) == 654);
static_assert(offsetof(TProfileRec, Adr) == 855);
static_assert(offsetof(TProfileRec, KontRows) == 1056);
static_assert(offsetof(TProfileRec, KontCount) == 3280);
static_assert(offsetof(TProfileRec, Sot) == 3284);
static_assert(offsetof(TProfileRec, SotrRows) == 3285);
static_assert(offsetof(TProfileRec, SotrCount) == 13892);
static_assert(offsetof(TProfileRec, Year) == 13896);
static_assert(offsetof(TProfileRec, Period) == 13900);
static_assert(offsetof(TProfileRec, Srsp) == 13904);
static_assert(offsetof(TProfileRec, Den1) == 13908);
static_assert(offsetof(TProfileRec, Den1Dead) == 13912);
static_assert(offsetof(TProfileRec, Dney) == 13916);
static_assert(offsetof(TProfileRec, Sredstv) == 13920);
static_assert(offsetof(TProfileRec, Dog) == 13931);
static_assert(offsetof(TProfileRec, Dur) == 13932);
static_assert(offsetof(TProfileRec, Reserved1) == 13963);
static_assert(offsetof(TProfileRec, Ulutshenie) == 13974);
static_assert(offsetof(TProfileRec, AttRuk) == 13975);
static_assert(offsetof(TProfileRec, Komissia) == 13976);
static_assert(offsetof(TProfileRec, KabOT) == 13977);
static_assert(offsetof(TProfileRec, Ocenka) == 13978);
static_assert(offsetof(TProfileRec, NPrikaza) == 13979);
static_assert(offsetof(TProfileRec, DPrikaza) == 13990);
static_assert(offsetof(TProfileRec, Expertiza) == 14001);
static_assert(offsetof(TProfileRec, NZaklExp) == 14002);
static_assert(offsetof(TProfileRec, DZaklExp) == 14013);
static_assert(offsetof(TProfileRec, Classes) == 14024);
static_assert(offsetof(TProfileRec, Educ) == 14332);
static_assert(offsetof(TProfileRec, LongKolD) == 14336);
static_assert(offsetof(TProfileRec, Reserved2) == 14340);
static_assert(offsetof(TProfileRec, FizMer) == 14452);
static_assert(offsetof(TProfileRec, IspFio) == 14460);
static_assert(offsetof(TProfileRec, IspTlf) == 14511);
static_assert(sizeof(TProfileRec) == 14532);

static_assert(offsetof(TProfileRecOld, Signature) == 1);
static_assert(offsetof(TProfileRecOld, RnCode) == 24);
static_assert(offsetof(TProfileRecOld, Opf) == 28);
static_assert(offsetof(TProfileRecOld, Name) == 79);
static_assert(offsetof(TProfileRecOld, Okved) == 330);
static_assert(offsetof(TProfileRecOld, Inn) == 339);
static_assert(offsetof(TProfileRecOld, Doljn) == 352);
static_assert(offsetof(TProfileRecOld, Fio) == 553);
static_assert(offsetof(TProfileRecOld, Np) == 654);
static_assert(offsetof(TProfileRecOld, Adr) == 855);
static_assert(offsetof(TProfileRecOld, KontRows) == 1056);
static_assert(offsetof(TProfileRecOld, Sot) == 3278);
static_assert(offsetof(TProfileRecOld, SotrRows) == 3279);
static_assert(offsetof(TProfileRecOld, Year) == 13884);
static_assert(offsetof(TProfileRecOld, Period) == 13888);
static_assert(offsetof(TProfileRecOld, Srsp) == 13892);
static_assert(offsetof(TProfileRecOld, Den1) == 13896);
static_assert(offsetof(TProfileRecOld, Den1Dead) == 13900);
static_assert(offsetof(TProfileRecOld, Dney) == 13904);
static_assert(offsetof(TProfileRecOld, Sredstv) == 13908);
static_assert(offsetof(TProfileRecOld, Dog) == 13919);
static_assert(offsetof(TProfileRecOld, Dur) == 13920);
static_assert(offsetof(TProfileRecOld, Ulutshenie) == 13951);
static_assert(offsetof(TProfileRecOld, AttRuk) == 13952);
static_assert(offsetof(TProfileRecOld, Komissia) == 13953);
static_assert(offsetof(TProfileRecOld, KabOT) == 13954);
static_assert(offsetof(TProfileRecOld, Ocenka) == 13955);
static_assert(offsetof(TProfileRecOld, NPrikaza) == 13956);
static_assert(offsetof(TProfileRecOld, DPrikaza) == 13967);
static_assert(offsetof(TProfileRecOld, Expertiza) == 13978);
static_assert(offsetof(TProfileRecOld, NZaklExp) == 13979);
static_assert(offsetof(TProfileRecOld, DZaklExp) == 13990);
static_assert(offsetof(TProfileRecOld, Counts) == 14004);
static_assert(offsetof(TProfileRecOld, Educ) == 14284);
static_assert(offsetof(TProfileRecOld, Reserved) == 14288);
static_assert(sizeof(TProfileRecOld) == 14400);

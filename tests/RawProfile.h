#pragma once
// Builds profile files byte by byte at the offsets of the published layout tables,
// independently of the record structs, so tests can tell when the two disagree.

#include <QByteArray>
#include <cstdint>
#include <cstring>

struct RawProfile {
    QByteArray bytes;

    explicit RawProfile(int size = 14532) : bytes(size, '\0') {}

    void u8(int off, uint8_t v) { bytes[off] = char(v); }
    void i32(int off, int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[off + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    }
    // Length byte and Windows-1251 bytes given as they are.
    void text(int off, const QByteArray& cp1251)
    {
        bytes[off] = char(cp1251.size());
        std::memcpy(bytes.data() + off + 1, cp1251.constData(), cp1251.size());
    }
    uint8_t u8At(int off) const { return uint8_t(bytes[off]); }
    int32_t i32At(int off) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(uint8_t(bytes[off + i])) << (8 * i);
        return int32_t(v);
    }
    QByteArray textAt(int off) const { return bytes.mid(off + 1, uint8_t(bytes[off])); }

    // Version and signature "ОРГЛИСТ".
    void sign(uint8_t version)
    {
        u8(0, version);
        text(1, QByteArray("\xCE\xD0\xC3\xCB\xC8\xD1\xD2"));
    }
};

// Offsets of the current layout that the tests use.
namespace Cur {
constexpr int RnCode = 24, Opf = 28, Name = 79, Okved = 330, Inn = 339, Doljn = 352, Fio = 553, Np = 654, Adr = 855,
              KontRows = 1056, KontCount = 3280, Sot = 3284, SotrRows = 3285, SotrCount = 13892, Year = 13896,
              Period = 13900, Srsp = 13904, Den1 = 13908, Den1Dead = 13912, Dney = 13916, Sredstv = 13920, Dog = 13931,
              Dur = 13932, Ulutshenie = 13974, AttRuk = 13975, Komissia = 13976, KabOT = 13977, Ocenka = 13978,
              NPrikaza = 13979, DPrikaza = 13990, Expertiza = 14001, NZaklExp = 14002, DZaklExp = 14013,
              Classes = 14024, Educ = 14332, LongKolD = 14336, FizMer = 14452, IspFio = 14460, IspTlf = 14511;
constexpr int kontCell(int row, int col) { return KontRows + (row * 2 + col) * 101; }
constexpr int sotrCell(int row, int col) { return SotrRows + (row * 5 + col) * 101; }
constexpr int classNo(int b) { return Classes + 44 * b; }
constexpr int total(int b, int r) { return Classes + 44 * b + 4 + 4 * r; }
constexpr int inPeriod(int b, int r) { return Classes + 44 * b + 24 + 4 * r; }
}  // namespace Cur

// Offsets of the older 14400-byte layout.
namespace Old {
constexpr int RnCode = 24, Opf = 28, Name = 79, Okved = 330, Inn = 339, Doljn = 352, Fio = 553, Np = 654, Adr = 855,
              KontRows = 1056, Sot = 3278, SotrRows = 3279, Year = 13884, Period = 13888, Srsp = 13892, Den1 = 13896,
              Den1Dead = 13900, Dney = 13904, Sredstv = 13908, Dog = 13919, Dur = 13920, Ulutshenie = 13951,
              AttRuk = 13952, Komissia = 13953, KabOT = 13954, Ocenka = 13955, NPrikaza = 13956, DPrikaza = 13967,
              Expertiza = 13978, NZaklExp = 13979, DZaklExp = 13990, Counts = 14004, Educ = 14284;
constexpr int kontCell(int row, int col) { return KontRows + (row * 2 + col) * 101; }
constexpr int sotrCell(int row, int col) { return SotrRows + (row * 5 + col) * 101; }
constexpr int total(int b, int r) { return Counts + 40 * b + 4 * r; }
constexpr int inPeriod(int b, int r) { return Counts + 40 * b + 20 + 4 * r; }
}  // namespace Old

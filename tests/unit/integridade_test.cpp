// Whole or damaged: catalogs as a disk, an interrupted copy or a broken
// writer leave them, each damage made on a small whole file.
#include "Integridade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "apoio.h"

namespace {

// A catalog's word at `onde` set to `valor`, in the catalog's own byte
// order (little-endian, as apoio::catalogo writes by default).
std::string comPalavra(std::string mo, std::size_t onde, std::uint32_t valor) {
    // Byte i takes bits 8*i and up, low byte first: 0x10000 written at 4 leaves 00 00 01 00 in
    // bytes 4 to 7. The string is a copy, so the caller's catalog stays whole, but onde + 3 must
    // lie inside it because operator[] checks no range.
    for (int i = 0; i < 4; ++i) mo[onde + i] = static_cast<char>(valor >> (8 * i));
    return mo;
}

TEST(Integridade, Catalogo) {
    // Kept in ascending order of the originals, the empty one first, since the results are
    // compared with this list index by index.
    const std::vector<std::pair<std::string, std::string>> pares = {
        {"", "Language: en\n"}, {"Regras", "Rules"}, {"Sair", "Leave"}};
    const std::string mo = apoio::catalogo(pares);
    // Where things lie in it: 3 entries, tables at 28 and 52, 5 hash slots
    // at 76, texts from 96.
    constexpr std::size_t ORIGINAIS = 28, TRADUCOES = 52, HASH = 76;
    std::string semNul = mo;
    // The size stays the same, so only the missing terminator can give this one away.
    semNul[mo.size() - 1] = 'x';  // the last translation's NUL
    std::string garbled = mo;
    // Starting at 28 spares the header: its counts and offsets still fit the file, and the damage
    // shows only in the tables, slots and texts they lead to.
    for (std::size_t i = 28; i < garbled.size(); ++i) garbled[i] ^= 0xa5;
    std::string foraDoArquivo = mo;
    // A table entry is 8 bytes, length then offset, so + 4 reaches the offset: for entry 1, 52 + 8
    // + 4 = 64.
    for (std::size_t i = 0; i < pares.size(); ++i)
        foraDoArquivo = comPalavra(foraDoArquivo, TRADUCOES + 8 * i + 4, 0x7fff0000);
    std::string hashCheio = mo;
    // Slots count entries from 1 and 0 means empty. Each slot here names a real entry, so the only
    // damage is that a search for an absent text has no empty slot to stop at.
    for (std::size_t i = 0; i < 5; ++i) hashCheio = comPalavra(hashCheio, HASH + 4 * i, 1);
    const struct {
        const char* nome;
        std::string dados;
        bool inteiro;
    } casos[] = {
        {"whole", mo, true},
        {"whole, big-endian", apoio::catalogo(pares, true), true},
        {"whole, no hash table", apoio::catalogo(pares, false, 0), true},
        {"major revision 1", comPalavra(mo, 4, 0x10000), true},
        {"hash slots naming entries", comPalavra(comPalavra(mo, HASH, 3), HASH + 8, 1), true},
        {"zero length", "", false},
        {"header cut short", mo.substr(0, 27), false},
        {"header alone", mo.substr(0, 28), false},
        {"cut to half", mo.substr(0, mo.size() / 2), false},
        {"cut by one byte", mo.substr(0, mo.size() - 1), false},
        {"bad magic", comPalavra(mo, 0, 0x950412df), false},
        {"system-dependent strings (minor revision 1)", comPalavra(mo, 4, 1), false},
        {"major revision 2", comPalavra(mo, 4, 0x20000), false},
        {"garbled body, header kept", garbled, false},
        {"every translation past the end", foraDoArquivo, false},
        {"a text's length past the end", comPalavra(mo, ORIGINAIS + 8, 0xffffffff), false},
        {"a text without its NUL", semNul, false},
        {"table of originals past the end", comPalavra(mo, 12, 0x7ffffff0), false},
        {"table of translations misaligned", comPalavra(mo, 16, TRADUCOES + 1), false},
        {"count past the tables", comPalavra(mo, 8, 0x20000000), false},
        {"hash table past the end", comPalavra(mo, 24, 0x7ffffff0), false},
        {"hash slot naming no entry", comPalavra(mo, HASH, 4), false},
        {"hash table without an empty slot", hashCheio, false},
        {"hash size not prime", apoio::catalogo(pares, false, 6), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto lidos = integridade::leCatalogo(c.dados);
        EXPECT_EQ(lidos.has_value(), c.inteiro);
        // EXPECT_EQ does not stop the test, so this keeps an empty result from being dereferenced
        // below.
        if (!lidos || !c.inteiro) continue;
        // ASSERT, because the loop indexes lidos up to the size of pares.
        ASSERT_EQ(lidos->size(), pares.size());
        for (std::size_t i = 0; i < pares.size(); ++i) {
            EXPECT_EQ((*lidos)[i].original, pares[i].first);
            EXPECT_EQ((*lidos)[i].traducao, pares[i].second);
        }
    }
}

}  // namespace

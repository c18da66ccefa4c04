// Whole or damaged: pictures as a disk, an interrupted copy or a broken
// writer leave them, each damage made on a small whole file.
#include "Figuras.h"

#include <gtest/gtest.h>

#include <string>

#include "apoio.h"

namespace {

using apoio::ASSINATURA_PNG;
using apoio::cabecalhoPng;
using apoio::comprimido;
using apoio::pedacoPng;

// A grey PNG from its IHDR body and its rows as they are compressed.
std::string pngDe(const std::string& cabecalho, const std::string& linhas) {
    // The chunk lengths and CRCs are computed from what is given, so a bad header or bad rows are
    // the only damage in the result.
    return ASSINATURA_PNG + pedacoPng("IHDR", cabecalho) + pedacoPng("IDAT", comprimido(linhas)) +
           pedacoPng("IEND", "");
}

// Rows of `altura` x (filter byte + `largura` pixels).
std::string linhas(int largura, int altura, char filtro = 0) {
    std::string l;
    // The filter byte is repeated on each row: 5 x 3 gives 3 x (1 + 5) = 18 bytes. PNG's filters
    // run from 0 to 4, so a filtro of 5 makes an invalid row.
    for (int y = 0; y < altura; ++y) l += filtro + std::string(largura, '\x40');
    return l;
}

// Damage to the container (cuts, CRCs, chunk order) is made by editing or joining chunks; damage
// to the picture (row count, filter, header values) goes through pngDe, so that the chunks around
// it stay sound.
TEST(Figuras, Png) {
    const std::string inteira = apoio::png(5, 3);
    // Sound in itself, so that the case with IHDR in second place fails for the order of its
    // chunks.
    const std::string idat = pedacoPng("IDAT", comprimido(linhas(5, 3)));
    std::string crcErrado = inteira;
    // 8 bytes of signature, 8 of length and type and 13 of body put the CRC's first byte at offset
    // 29.
    crcErrado[ASSINATURA_PNG.size() + 8 + 13] ^= 1;  // IHDR's CRC
    std::string umBit = inteira;
    // IEND takes the last 12 bytes and IDAT's CRC the 4 before it. Counting back 20 therefore
    // lands on the first of the zlib stream's 4 closing checksum bytes, still inside IDAT's body.
    umBit[inteira.size() - 20] ^= 0x10;  // inside the image data
    // The image data garbled by its writer, its CRC made to match.
    std::string deflate = comprimido(linhas(5, 3));
    // The first two bytes are the zlib header and stay as they are, so the stream starts plausibly
    // and fails only once it is inflated.
    for (std::size_t i = 2; i < deflate.size(); ++i) deflate[i] ^= 0x5a;
    // In the interlaced case each row of each pass has its own filter byte: 2 + 2 + 2 + 4 + 6 + 6
    // = 22 bytes, against 18 for the same picture in one pass. A reader that ignored the interlace
    // flag would expect the wrong length.
    const struct {
        const char* nome;
        // A std::string and not a char pointer, because the pictures contain zero bytes.
        std::string dados;
        bool inteiro;
    } casos[] = {
        {"whole", inteira, true},
        {"whole, interlaced: of 5 x 3, passes 1, 2 and 4 hold one pixel, 3 none, 5 a row of "
         "3, 6 two rows of 2, 7 a row of 5",
         pngDe(cabecalhoPng(5, 3, true), linhas(1, 1) + linhas(1, 1) + linhas(1, 1) + linhas(3, 1) +
                                             linhas(2, 2) + linhas(5, 1)),
         true},
        {"image data in two chunks",
         ASSINATURA_PNG + pedacoPng("IHDR", cabecalhoPng(5, 3, false)) +
             pedacoPng("IDAT", comprimido(linhas(5, 3)).substr(0, 7)) +
             pedacoPng("IDAT", comprimido(linhas(5, 3)).substr(7)) + pedacoPng("IEND", ""),
         true},
        {"an ancillary chunk",
         inteira.substr(0, inteira.size() - 12) + pedacoPng("tEXt", "a\0b") + pedacoPng("IEND", ""),
         true},
        {"empty", "", false},
        {"signature alone", ASSINATURA_PNG, false},
        {"cut to half", inteira.substr(0, inteira.size() / 2), false},
        {"cut before IEND", inteira.substr(0, inteira.size() - 12), false},
        {"cut inside IEND's CRC", inteira.substr(0, inteira.size() - 1), false},
        {"bytes after IEND", inteira + "x", false},
        {"a CRC wrong", crcErrado, false},
        {"one bit flipped in the image data", umBit, false},
        {"image data that does not inflate, CRC right",
         ASSINATURA_PNG + pedacoPng("IHDR", cabecalhoPng(5, 3, false)) +
             pedacoPng("IDAT", deflate) + pedacoPng("IEND", ""),
         false},
        {"a row too few", pngDe(cabecalhoPng(5, 3, false), linhas(5, 2)), false},
        {"a row too many", pngDe(cabecalhoPng(5, 3, false), linhas(5, 4)), false},
        {"a row a byte short", pngDe(cabecalhoPng(5, 3, false), linhas(5, 3).substr(1)), false},
        {"a filter PNG does not know", pngDe(cabecalhoPng(5, 3, false), linhas(5, 3, 5)), false},
        {"no image data",
         ASSINATURA_PNG + pedacoPng("IHDR", cabecalhoPng(5, 3, false)) + pedacoPng("IEND", ""),
         false},
        {"image data in two runs",
         ASSINATURA_PNG + pedacoPng("IHDR", cabecalhoPng(5, 3, false)) +
             pedacoPng("IDAT", comprimido(linhas(5, 3)).substr(0, 7)) + pedacoPng("tEXt", "a") +
             pedacoPng("IDAT", comprimido(linhas(5, 3)).substr(7)) + pedacoPng("IEND", ""),
         false},
        {"IHDR not first",
         ASSINATURA_PNG + pedacoPng("tEXt", "a") + pedacoPng("IHDR", cabecalhoPng(5, 3, false)) +
             idat + pedacoPng("IEND", ""),
         false},
        {"width 0", pngDe(cabecalhoPng(0, 3, false), ""), false},
        {"a depth PNG does not know",
         pngDe(apoio::grandeExtremo(5) + apoio::grandeExtremo(3) + std::string("\x07\0\0\0\0", 5),
               linhas(5, 3)),
         false},
        {"a critical chunk no reader knows",
         inteira.substr(0, inteira.size() - 12) + pedacoPng("ABCD", "") + pedacoPng("IEND", ""),
         false},
        {"a chunk longer than the file",
         inteira.substr(0, ASSINATURA_PNG.size()) + std::string("\x7f\xff\xff\xf0", 4) +
             inteira.substr(ASSINATURA_PNG.size() + 4),
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(figuras::pngInteiro(c.dados), c.inteiro);
        // figuraInteira is given the same bytes without being told the format, and must reach the
        // same verdict as the PNG check.
        EXPECT_EQ(figuras::figuraInteira(c.dados), c.inteiro);
    }
}

// The sample has no frame header or tables, so it could not be decoded; a verdict of whole rests
// on the marker structure alone.
TEST(Figuras, Jpeg) {
    // Start, a segment, a scan whose data holds a stuffed 0xff and a
    // restart marker, the end.
    const std::string inteira(
        "\xff\xd8"
        "\xff\xe0\x00\x04\x01\x02"
        "\xff\xda\x00\x03\x01"
        "\x11\xff\x00\x22\xff\xd0\x33"
        "\xff\xd9",
        22);
    // Offsets used by the cuts: the first segment starts at 2 with its length at 4, the scan's
    // header at 8, its data at 13, the end marker at 20. So substr(8, 12) is one whole scan, and a
    // cut at 16 stops just after the stuffed 0xff. A segment's length counts its own two bytes,
    // which makes 1 impossible.
    const struct {
        const char* nome;
        std::string dados;
        bool inteiro;
    } casos[] = {
        {"whole", inteira, true},
        {"two scans", inteira.substr(0, 20) + inteira.substr(8, 12) + "\xff\xd9", true},
        {"fill bytes before a marker", inteira.substr(0, 2) + "\xff\xff" + inteira.substr(3), true},
        {"empty", "", false},
        {"start alone", inteira.substr(0, 2), false},
        {"cut inside the scan", inteira.substr(0, 16), false},
        {"cut before the end", inteira.substr(0, 20), false},
        {"a segment longer than the file", inteira.substr(0, 4) + "\x7f\xff" + inteira.substr(6),
         false},
        {"a segment length below 2",
         inteira.substr(0, 4) + std::string("\x00\x01", 2) + inteira.substr(6), false},
        {"no marker where one must be", inteira.substr(0, 2) + "x" + inteira.substr(2), false},
        {"not a JPEG", "GIF89a", false},
    };
    // The checks are EXPECT, so one wrong verdict does not hide those of the cases after it; the
    // trace names the case that failed.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(figuras::jpegInteiro(c.dados), c.inteiro);
        EXPECT_EQ(figuras::figuraInteira(c.dados), c.inteiro);
    }
}

}  // namespace

/*
 * Decides from the bytes alone whether a PNG or JPEG is complete, keeping no pixels. The first
 * bytes choose the walk: a PNG goes chunk by chunk, and its image data is inflated only once IEND
 * is reached, while a JPEG goes marker by marker and its coded data is stepped over, not decoded.
 * Both walks check a length against the bytes left before moving past it. No state is kept between
 * calls.
 */
#include "Figuras.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "Integridade.h"

namespace figuras {

namespace {

// The caller must make sure four bytes exist at `onde`. Reading through unsigned char keeps bytes
// above 0x7f from turning negative; 00 00 01 02 gives 258.
std::uint32_t grandeExtremo(std::string_view dados, std::size_t onde) {
    const auto* b = reinterpret_cast<const unsigned char*>(dados.data() + onde);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

constexpr std::string_view ASSINATURA_PNG("\x89PNG\r\n\x1a\n", 8);
constexpr std::uint32_t MAIOR_TAMANHO_PNG = 0x7fffffff;

struct Cabecalho {
    std::uint32_t largura = 0, altura = 0;
    int bitsPorPonto = 0;  // of one pixel, all its channels
    bool entrelacado = false;
    bool paleta = false;
};

// IHDR's 13 bytes: the combinations of depth and colour type PNG allows.
bool leCabecalho(std::string_view corpo, Cabecalho& c) {
    if (corpo.size() != 13) return false;
    c.largura = grandeExtremo(corpo, 0);
    c.altura = grandeExtremo(corpo, 4);
    const int bits = static_cast<unsigned char>(corpo[8]);
    const int tipo = static_cast<unsigned char>(corpo[9]);
    const bool profundidade = (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
    // Stays 0 when the colour type does not allow the depth, which fails the final test: type 2
    // with 4 bits leaves 0 channels.
    int canais = 0;
    switch (tipo) {
        case 0: canais = profundidade ? 1 : 0; break;
        case 2: canais = bits >= 8 ? 3 : 0; break;
        case 3: canais = bits <= 8 ? 1 : 0; break;
        case 4: canais = bits >= 8 ? 2 : 0; break;
        case 6: canais = bits >= 8 ? 4 : 0; break;
        default: break;
    }
    c.bitsPorPonto = canais * bits;
    c.paleta = tipo == 3;
    c.entrelacado = corpo[12] == 1;
    return profundidade && canais && c.largura && c.altura && c.largura <= MAIOR_TAMANHO_PNG &&
           c.altura <= MAIOR_TAMANHO_PNG && corpo[10] == 0 && corpo[11] == 0 &&
           (corpo[12] == 0 || corpo[12] == 1);
}

// The rows the image data holds, pass by pass (one pass unless
// interlaced): each a filter byte and its pixels' bytes.
struct Passo {
    std::uint64_t linhas, bytesPorLinha;
};

std::vector<Passo> passos(const Cabecalho& c) {
    // Adam7: where each pass starts and how far apart its pixels lie.
    constexpr int X0[] = {0, 4, 0, 2, 0, 1, 0}, DX[] = {8, 8, 4, 4, 2, 2, 1};
    constexpr int Y0[] = {0, 0, 4, 0, 2, 0, 1}, DY[] = {8, 8, 8, 4, 4, 2, 2};
    std::vector<Passo> lista;
    auto soma = [&](std::uint64_t largura, std::uint64_t altura) {
        // One filter byte, then the pixels' bits rounded up to bytes: 10 pixels of 1 bit take 1 +
        // 17 / 8 = 3 bytes. The 64-bit width keeps the product from overflowing. Empty passes have
        // no rows in the data, so they are left out.
        if (largura && altura) lista.push_back({altura, 1 + (largura * c.bitsPorPonto + 7) / 8});
    };
    if (!c.entrelacado) {
        soma(c.largura, c.altura);
        return lista;
    }
    for (int p = 0; p < 7; ++p)
        soma((c.largura + DX[p] - 1 - X0[p]) / DX[p], (c.altura + DY[p] - 1 - Y0[p]) / DY[p]);
    return lista;
}

// The image data (all IDAT chunks, in order) inflates to exactly the rows
// of `c`, and each row's filter is one PNG knows.
bool dadosInteiros(const std::vector<std::string_view>& partes, const Cabecalho& c) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    const std::vector<Passo> lista = passos(c);
    // The position outlives each output buffer and each chunk, since a row may straddle either.
    std::size_t passo = 0;
    std::uint64_t linha = 0, naLinha = 0;  // where the next byte falls
    unsigned char saida[16384];
    int estado = Z_OK;
    bool certo = true;
    for (std::size_t i = 0; certo && estado != Z_STREAM_END && i < partes.size(); ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(partes[i].data()));
        z.avail_in = static_cast<uInt>(partes[i].size());
        // A full output buffer may mean zlib still holds output, so the loop goes on even with the
        // input used up.
        while (certo && estado != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0)) {
            z.next_out = saida;
            z.avail_out = sizeof saida;
            estado = inflate(&z, Z_NO_FLUSH);
            if (estado != Z_OK && estado != Z_STREAM_END) {
                certo = estado == Z_BUF_ERROR && z.avail_in == 0;  // wants the next chunk
                if (certo) break;
            }
            const std::uint64_t feitos = sizeof saida - z.avail_out;
            for (std::uint64_t b = 0; certo && b < feitos;) {
                if (passo == lista.size()) {
                    certo = false;  // more than the header announces
                    break;
                }
                // A row's first byte is its filter, 0 to 4; the rest of the row is only counted,
                // in one jump as far as this buffer reaches.
                if (naLinha == 0 && saida[b] > 4) certo = false;
                const std::uint64_t salto =
                    std::min(feitos - b, lista[passo].bytesPorLinha - naLinha);
                b += salto;
                naLinha += salto;
                if (naLinha == lista[passo].bytesPorLinha) {
                    naLinha = 0;
                    if (++linha == lista[passo].linhas) {
                        linha = 0;
                        ++passo;
                    }
                }
            }
        }
    }
    // Failures in the loop clear `certo` instead of returning, so that zlib's memory is freed
    // here.
    inflateEnd(&z);
    return certo && estado == Z_STREAM_END && passo == lista.size();
}

}  // namespace

bool pngInteiro(std::string_view dados) {
    if (dados.substr(0, ASSINATURA_PNG.size()) != ASSINATURA_PNG) return false;
    Cabecalho cabecalho;
    // Views into `dados`, not copies: the buffer must outlive them.
    std::vector<std::string_view> imagem;
    bool temPaleta = false, depoisDaImagem = false;
    for (std::size_t onde = ASSINATURA_PNG.size(); onde + 12 <= dados.size();) {
        const std::uint32_t tamanho = grandeExtremo(dados, onde);
        // The 12 bytes are length, type and CRC. The loop's condition makes the subtraction safe
        // from wrapping, where adding a huge length to `onde` might not be.
        if (tamanho > MAIOR_TAMANHO_PNG || dados.size() - onde - 12 < tamanho) return false;
        const std::string_view tipo = dados.substr(onde + 4, 4);
        const std::string_view corpo = dados.substr(onde + 8, tamanho);
        const auto* comCrc = reinterpret_cast<const Bytef*>(dados.data() + onde + 4);
        // The CRC covers type and body but not the length, hence the start at `onde` + 4 and the 4
        // extra bytes.
        if (crc32(0, comCrc, tamanho + 4) != grandeExtremo(dados, onde + 8 + tamanho)) return false;
        const bool primeiro = onde == ASSINATURA_PNG.size();
        onde += 12 + std::size_t{tamanho};
        // Refuses both a first chunk other than IHDR and a second IHDR, so the header is filled
        // before any later chunk needs it.
        if (primeiro != (tipo == "IHDR")) return false;
        if (tipo == "IHDR") {
            if (!leCabecalho(corpo, cabecalho)) return false;
        } else if (tipo == "PLTE") {
            temPaleta = true;
        } else if (tipo == "IDAT") {
            if (depoisDaImagem) return false;  // image data in one run of chunks
            imagem.push_back(corpo);
        } else if (tipo == "IEND") {
            // `onde` is already past IEND here, so equality means nothing follows it.
            return onde == dados.size() && !imagem.empty() && (temPaleta || !cabecalho.paleta) &&
                   dadosInteiros(imagem, cabecalho);
        } else if (!(tipo[0] & 0x20)) {
            // Bit 0x20 marks a lower-case first letter, an optional chunk: tEXt (0x74) is skipped,
            // an unknown upper-case one is refused.
            return false;  // a critical chunk no reader knows
        }
        depoisDaImagem = !imagem.empty() && tipo != "IDAT";
    }
    return false;  // cut before IEND
}

bool jpegInteiro(std::string_view dados) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(dados[i]); };
    if (dados.size() < 4 || byte(0) != 0xff || byte(1) != 0xd8) return false;
    std::size_t onde = 2;
    for (;;) {
        // A marker: 0xff, perhaps more 0xff as fill, then its code.
        if (onde >= dados.size() || byte(onde) != 0xff) return false;
        while (onde < dados.size() && byte(onde) == 0xff) ++onde;
        if (onde >= dados.size()) return false;
        const unsigned char codigo = byte(onde++);
        if (codigo == 0xd9) return true;                                     // the end
        if (codigo == 0x01 || (codigo >= 0xd0 && codigo <= 0xd7)) continue;  // no length
        if (onde + 2 > dados.size()) return false;
        // The length counts its own two bytes: 00 10 moves 16 bytes on, 14 of them content, and
        // less than 2 is impossible.
        const std::size_t tamanho = std::size_t{byte(onde)} << 8 | byte(onde + 1);
        if (tamanho < 2 || onde + tamanho > dados.size()) return false;
        onde += tamanho;
        if (codigo != 0xda) continue;
        // A scan's coded data runs to the next marker that is neither a
        // stuffed 0xff nor a restart.
        for (;; ++onde) {
            if (onde + 1 >= dados.size()) return false;
            if (byte(onde) != 0xff) continue;
            const unsigned char seguinte = byte(onde + 1);
            // Leaves `onde` on the 0xff, where the outer loop expects a marker. In ff ff d9 the
            // first ff is passed over and the second stops here.
            if (seguinte != 0 && seguinte != 0xff && !(seguinte >= 0xd0 && seguinte <= 0xd7)) break;
        }
    }
}

bool figuraInteira(std::string_view dados) {
    if (dados.substr(0, ASSINATURA_PNG.size()) == ASSINATURA_PNG) return pngInteiro(dados);
    return jpegInteiro(dados);
}

bool legivel(const std::string& caminho) {
    const std::optional<std::string> dados = integridade::leArquivo(caminho);
    return !dados || figuraInteira(*dados);
}

}  // namespace figuras

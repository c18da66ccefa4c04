#include "Integridade.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace integridade {

std::optional<std::string> leArquivo(const std::string& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string dados((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad()) return std::nullopt;
    return dados;
}

namespace {

constexpr std::uint32_t MAGICO_MO = 0x950412de;

std::uint32_t invertido(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

bool primo(std::uint32_t n) {
    if (n < 2) return false;
    for (std::uint32_t d = 2; std::uint64_t{d} * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

std::optional<std::vector<Par>> leCatalogo(std::string_view dados) {
    // The header: magic, revision, count, the two tables' offsets, the hash
    // table's size and offset; each table entry a length and an offset. In
    // the writer's byte order.
    if (dados.size() < 28) return std::nullopt;
    std::uint32_t magico;
    std::memcpy(&magico, dados.data(), 4);
    if (magico != MAGICO_MO && invertido(magico) != MAGICO_MO) return std::nullopt;
    const bool inverte = magico != MAGICO_MO;
    auto palavra = [&](std::uint64_t onde) {
        std::uint32_t v;
        std::memcpy(&v, dados.data() + onde, 4);
        return inverte ? invertido(v) : v;
    };
    const std::uint32_t revisao = palavra(4), n = palavra(8), originais = palavra(12),
                        traducoes = palavra(16), tamanhoHash = palavra(20), hash = palavra(24);
    // Major revisions 0 and 1 read alike; a minor one adds system-dependent
    // strings, which no catalog of the game has.
    if ((revisao >> 16) > 1 || (revisao & 0xffff) != 0) return std::nullopt;
    auto tabela = [&](std::uint64_t inicio, std::uint64_t entradas, std::uint64_t largura) {
        return inicio % 4 == 0 && inicio + entradas * largura <= dados.size();
    };
    if (!tabela(originais, n, 8) || !tabela(traducoes, n, 8)) return std::nullopt;
    // gettext uses the hash table when it has more than two slots.
    if (tamanhoHash > 2) {
        if (!tabela(hash, tamanhoHash, 4) || !primo(tamanhoHash)) return std::nullopt;
        bool vazia = false;
        for (std::uint32_t i = 0; i < tamanhoHash; ++i) {
            const std::uint32_t entrada = palavra(hash + 4 * std::uint64_t{i});
            if (entrada > n) return std::nullopt;
            vazia = vazia || entrada == 0;
        }
        if (!vazia) return std::nullopt;
    }
    auto texto = [&](std::uint64_t entrada, std::string_view& t) {
        const std::uint64_t tamanho = palavra(entrada), inicio = palavra(entrada + 4);
        if (inicio + tamanho >= dados.size() || dados[inicio + tamanho] != '\0') return false;
        t = dados.substr(inicio, tamanho);
        return true;
    };
    std::vector<Par> pares(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!texto(originais + 8 * std::uint64_t{i}, pares[i].original) ||
            !texto(traducoes + 8 * std::uint64_t{i}, pares[i].traducao))
            return std::nullopt;
    return pares;
}

}  // namespace integridade

#include "catalogo.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Idioma.h"

namespace {

constexpr std::uint32_t MAGICO = 0x950412de;

std::uint32_t invertido(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

}  // namespace

bool Catalogo::abre(const std::string& pasta, const std::string& lingua) {
    const std::string arquivo = pasta + "/" + lingua + "/LC_MESSAGES/" + idioma::DOMINIO + ".mo";
    std::ifstream entrada(arquivo, std::ios::binary);
    const std::string dados((std::istreambuf_iterator<char>(entrada)),
                            std::istreambuf_iterator<char>());
    textos.clear();
    motivo = arquivo + ": not a catalog";
    // The header: magic, revision, count, offsets of the two tables; each
    // table entry a length and an offset, in the writer's byte order.
    auto palavra = [&](std::size_t onde, std::uint32_t& v) {
        if (onde + 4 > dados.size()) return false;
        std::memcpy(&v, dados.data() + onde, 4);
        return true;
    };
    std::uint32_t magico = 0, n = 0, originais = 0, traducoes = 0;
    if (!palavra(0, magico) || (magico != MAGICO && invertido(magico) != MAGICO)) return false;
    const bool inverte = magico != MAGICO;
    auto le = [&](std::size_t onde, std::uint32_t& v) {
        if (!palavra(onde, v)) return false;
        if (inverte) v = invertido(v);
        return true;
    };
    auto texto = [&](std::uint32_t tabela, std::uint32_t i, std::string& t) {
        std::uint32_t tamanho = 0, inicio = 0;
        if (!le(tabela + 8 * std::size_t{i}, tamanho) ||
            !le(tabela + 8 * std::size_t{i} + 4, inicio) ||
            std::size_t{inicio} + tamanho > dados.size())
            return false;
        t.assign(dados, inicio, tamanho);
        return true;
    };
    if (!le(8, n) || !le(12, originais) || !le(16, traducoes)) return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string original, traducao;
        if (!texto(originais, i, original) || !texto(traducoes, i, traducao)) {
            textos.clear();
            return false;
        }
        textos[original] = traducao;
    }
    motivo.clear();
    return true;
}

const char* Catalogo::traduz(const char* texto) const {
    const auto achado = textos.find(texto);
    return achado == textos.end() || achado->second.empty() ? texto : achado->second.c_str();
}

std::string Catalogo::lingua() const {
    // The header is the translation of "": one "Field: value" a line.
    std::istringstream cabecalho(traduz(""));
    for (std::string linha; std::getline(cabecalho, linha);)
        if (linha.rfind("Language:", 0) == 0) {
            const std::size_t inicio = linha.find_first_not_of(' ', std::strlen("Language:"));
            return inicio == std::string::npos ? "" : linha.substr(inicio);
        }
    return "";
}

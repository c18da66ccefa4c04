#include "Idioma.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "Integridade.h"

void diz(const std::string& linha) { (void)std::fprintf(stderr, "cromavel: %s\n", linha.c_str()); }

namespace idioma {

namespace fs = std::filesystem;

namespace {

// Where gettext finds no catalog at all: no folder lies under a file.
constexpr const char* SEM_CATALOGOS = "/dev/null";

// The list gettext takes its languages from, by glibc's rule: none under the
// C locale; else LANGUAGE when set, else the messages' locale.
std::string pedido() {
    const char* local = std::setlocale(LC_MESSAGES, nullptr);
    const std::string mensagens = local ? local : "C";
    if (mensagens == "C" || mensagens == "POSIX") return "C";
    const char* lista = std::getenv("LANGUAGE");
    return lista && *lista ? lista : mensagens;
}

// glibc's normal form of a codeset: letters in lower case and digits, the
// rest dropped; "iso" before digits alone.
std::string normalizado(const std::string& codeset) {
    std::string n;
    bool letra = false;
    for (unsigned char c : codeset)
        if (std::isalnum(c)) {
            letra = letra || std::isalpha(c);
            n += static_cast<char>(std::tolower(c));
        }
    return letra ? n : "iso" + n;
}

// The folders gettext looks in for one entry of that list, in its order:
// the entry split as language_territory.codeset@modifier, then with parts
// left out, the most specific first. So "../x" is the folder "../x".
std::vector<std::string> pastasDe(const std::string& nome) {
    enum { NORMALIZADO = 1, CODESET = 2, TERRITORIO = 4, MODIFICADOR = 8 };
    std::size_t fim = nome.find_first_of("_.@");
    const std::string lingua = nome.substr(0, fim);
    std::string territorio, codeset, modificador;
    if (fim != std::string::npos && nome[fim] == '_') {
        const std::size_t inicio = fim + 1;
        fim = nome.find_first_of(".@", inicio);
        territorio = nome.substr(inicio, fim - inicio);
    }
    if (fim != std::string::npos && nome[fim] == '.') {
        const std::size_t inicio = fim + 1;
        fim = nome.find('@', inicio);
        codeset = nome.substr(inicio, fim - inicio);
    }
    if (fim != std::string::npos) modificador = nome.substr(fim + 1);
    const std::string norma = codeset.empty() ? "" : normalizado(codeset);
    const int partes = (territorio.empty() ? 0 : TERRITORIO) | (codeset.empty() ? 0 : CODESET) |
                       (norma.empty() || norma == codeset ? 0 : NORMALIZADO) |
                       (modificador.empty() ? 0 : MODIFICADOR);
    std::vector<std::string> pastas;
    for (int m = partes; m >= 0; --m) {
        const bool dosCodesets = (m & CODESET) && (m & NORMALIZADO);
        if ((m & ~partes) || (m != partes && dosCodesets)) continue;
        std::string pasta = lingua;
        if (m & TERRITORIO) pasta.append("_").append(territorio);
        if (m & CODESET) pasta.append(".").append(codeset);
        if (m & NORMALIZADO) pasta.append(".").append(norma);
        if (m & MODIFICADOR) pasta.append("@").append(modificador);
        pastas.push_back(std::move(pasta));
    }
    return pastas;
}

// The catalog of `pasta` as gettext would find it first among the player's
// languages: its folder's name and its bytes; nothing when gettext would
// find none (or stop at C).
struct Achado {
    std::string pasta, caminho, dados;
};
std::optional<Achado> primeiroCatalogo(const std::string& catalogos) {
    const std::string lista = pedido() + ":";
    for (std::size_t inicio = 0, fim; (fim = lista.find(':', inicio)) != std::string::npos;
         inicio = fim + 1) {
        const std::string nome = lista.substr(inicio, fim - inicio);
        if (nome.empty()) continue;
        if (nome == "C" || nome == "POSIX") return std::nullopt;
        for (const std::string& pasta : pastasDe(nome)) {
            const std::string caminho = catalogo(catalogos, pasta);
            if (std::optional<std::string> dados = integridade::leArquivo(caminho))
                return Achado{pasta, caminho, std::move(*dados)};
        }
    }
    return std::nullopt;
}

// A catalog of the game's whole: its header names a language the game has
// a catalog of.
bool inteiro(const Achado& achado, const std::string& catalogos) {
    const auto pares = integridade::leCatalogo(achado.dados);
    if (!pares) return false;
    std::string lingua;
    for (const integridade::Par& par : *pares)
        if (par.original.empty()) lingua = doCabecalho(par.traducao);
    std::error_code erro;
    return codigo(lingua) && fs::is_regular_file(catalogo(catalogos, lingua), erro);
}

}  // namespace

std::string catalogo(const std::string& catalogos, const std::string& pasta) {
    return catalogos + "/" + pasta + "/LC_MESSAGES/" + DOMINIO + ".mo";
}

bool codigo(std::string_view lingua) {
    // Letters of ASCII alone, whatever the locale.
    auto entre = [&](std::size_t de, std::size_t ate, char primeira, char ultima) {
        for (std::size_t i = de; i < ate; ++i)
            if (lingua[i] < primeira || lingua[i] > ultima) return false;
        return true;
    };
    const std::size_t fim = std::min(lingua.find('_'), lingua.size());
    const bool territorio =
        fim == lingua.size() || (lingua.size() == fim + 3 && entre(fim + 1, fim + 3, 'A', 'Z'));
    return fim >= 2 && fim <= 3 && entre(0, fim, 'a', 'z') && territorio;
}

std::string doCabecalho(std::string_view cabecalho) {
    // One "Field: value" a line.
    constexpr std::string_view CAMPO = "Language:";
    for (std::size_t inicio = 0; inicio < cabecalho.size();) {
        std::size_t fim = cabecalho.find('\n', inicio);
        if (fim == std::string_view::npos) fim = cabecalho.size();
        std::string_view linha = cabecalho.substr(inicio, fim - inicio);
        if (linha.substr(0, CAMPO.size()) == CAMPO) {
            linha.remove_prefix(CAMPO.size());
            while (!linha.empty() && linha.front() == ' ') linha.remove_prefix(1);
            return std::string(linha.substr(0, linha.find(' ')));
        }
        inicio = fim + 1;
    }
    return "";
}

void inicia(const std::string& catalogos) {
    // A locale that is not installed leaves C, where gettext gives the
    // game's own texts.
    (void)std::setlocale(LC_CTYPE, "");
    (void)std::setlocale(LC_MESSAGES, "");
    // Until a catalog is known to be the game's and whole, gettext finds
    // none, wherever it would look.
    bindtextdomain(DOMINIO, SEM_CATALOGOS);
    // Allegro writes UTF-8, whatever the locale's own character set.
    bind_textdomain_codeset(DOMINIO, "UTF-8");
    // Also makes gettext look again, should the environment have changed.
    textdomain(DOMINIO);
    const std::optional<Achado> achado = primeiroCatalogo(catalogos);
    // None, or one under a name that is no language of the game's (a path,
    // a codeset): Portuguese.
    if (!achado || !codigo(achado->pasta)) return;
    if (!inteiro(*achado, catalogos)) {
        diz(formata(traduz("aviso: catálogo danificado, o jogo segue em português: %s"),
                    achado->caminho));
        return;
    }
    // The very catalog checked is the one gettext finds first there.
    bindtextdomain(DOMINIO, catalogos.c_str());
}

void inicia() {
    // An absolute path: gettext would resolve a relative one at each lookup.
    std::error_code erro;
    const fs::path local = fs::current_path(erro) / PASTA_LOCAL;
    inicia(!erro && fs::is_directory(local, erro) ? local.string() : PASTA_CATALOGOS_INSTALADOS);
}

std::string atual() {
    // The chosen catalog's header; empty when none was chosen.
    std::string lingua = doCabecalho(dgettext(DOMINIO, ""));
    if (!codigo(lingua)) return "";
    // pt_BR: the game's own texts all the same.
    if (lingua.substr(0, lingua.find('_')) == ORIGINAL) return "";
    return lingua;
}

std::string noIdioma(const char* caminho, const std::string& lingua) {
    if (lingua.empty()) return caminho;
    const fs::path original = caminho;
    return (original.parent_path() / lingua / original.filename()).string();
}

std::string arquivo(const char* caminho) {
    const std::string lingua = atual();
    if (lingua.empty()) return caminho;
    const std::string traduzido = noIdioma(caminho, lingua);
    std::error_code erro;
    return fs::is_regular_file(traduzido, erro) ? traduzido : caminho;
}

std::string formata(const char* modelo, const std::string& valor) {
    std::string texto = modelo;
    const std::size_t onde = texto.find("%s");
    if (onde != std::string::npos) texto.replace(onde, 2, valor);
    return texto;
}

}  // namespace idioma

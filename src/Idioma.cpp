#include "Idioma.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace idioma {

namespace fs = std::filesystem;

void inicia(const std::string& catalogos) {
    // A locale that is not installed leaves C, where gettext gives the
    // game's own texts.
    (void)std::setlocale(LC_CTYPE, "");
    (void)std::setlocale(LC_MESSAGES, "");
    bindtextdomain(DOMINIO, catalogos.c_str());
    // Allegro writes UTF-8, whatever the locale's own character set.
    bind_textdomain_codeset(DOMINIO, "UTF-8");
    // Also makes gettext look again, should the environment have changed.
    textdomain(DOMINIO);
}

void inicia() {
    // An absolute path: gettext would resolve a relative one at each lookup.
    std::error_code erro;
    const fs::path local = fs::current_path(erro) / PASTA_LOCAL;
    inicia(!erro && fs::is_directory(local, erro) ? local.string() : PASTA_CATALOGOS_INSTALADOS);
}

std::string atual() {
    // The chosen catalog's header; empty when none was chosen.
    const char* cabecalho = dgettext(DOMINIO, "");
    const char* campo = std::strstr(cabecalho, "Language:");
    if (!campo || (campo != cabecalho && campo[-1] != '\n')) return "";
    campo += std::strlen("Language:");
    while (*campo == ' ') ++campo;
    std::string lingua(campo, std::strcspn(campo, " \n"));
    // pt_BR, pt@..., pt.UTF-8: the game's own texts all the same.
    const std::size_t fim = lingua.find_first_of("_@.");
    if (lingua.substr(0, fim) == ORIGINAL) return "";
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

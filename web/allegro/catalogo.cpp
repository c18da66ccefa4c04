// The catalogs' lookup, as gettext does it, for the browser: the C library
// under emscripten has the functions, but its reader of .mo files faults
// on every lookup. Only what src/Idioma.cpp calls is here: one domain, no
// plurals. The language comes from LANGUAGE (the page sets it from the
// browser's languages), then LC_ALL, LC_MESSAGES and LANG; each entry is
// tried whole, then without its codeset and modifier, then as its
// language alone.
#include <libintl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Catalogo {
    std::string dominio;
    std::string pasta;
    bool lido = false;
    std::map<std::string, std::string> textos;
};

Catalogo& catalogo() {
    static Catalogo unico;
    return unico;
}

std::uint32_t palavra(const std::string& dados, std::size_t onde, bool inverte) {
    if (onde + 4 > dados.size()) return 0;
    std::uint32_t v = 0;
    std::memcpy(&v, dados.data() + onde, 4);
    if (inverte) v = __builtin_bswap32(v);
    return v;
}

// The texts of one .mo file; false when it is not one.
bool le(const std::string& arquivo, std::map<std::string, std::string>& textos) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return false;
    const std::string dados((std::istreambuf_iterator<char>(entrada)),
                            std::istreambuf_iterator<char>());
    const std::uint32_t magico = palavra(dados, 0, false);
    const bool inverte = magico == 0xde120495u;
    if (!inverte && magico != 0x950412deu) return false;
    const std::uint32_t n = palavra(dados, 8, inverte);
    const std::uint32_t originais = palavra(dados, 12, inverte);
    const std::uint32_t traducoes = palavra(dados, 16, inverte);
    const auto texto = [&](std::uint32_t tabela, std::uint32_t i, std::string& saida) {
        const std::uint32_t tamanho = palavra(dados, tabela + 8 * i, inverte);
        const std::uint32_t inicio = palavra(dados, tabela + 8 * i + 4, inverte);
        if (inicio > dados.size() || tamanho > dados.size() - inicio) return false;
        saida.assign(dados, inicio, tamanho);
        return true;
    };
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string original, traducao;
        if (!texto(originais, i, original) || !texto(traducoes, i, traducao)) return false;
        textos.emplace(std::move(original), std::move(traducao));
    }
    return true;
}

std::vector<std::string> candidatos() {
    std::vector<std::string> nomes;
    const auto acrescenta = [&nomes](std::string nome) {
        if (nome.empty() || nome == "C" || nome == "POSIX") return;
        nomes.push_back(nome);
        const std::size_t corte = nome.find_first_of(".@");
        if (corte != std::string::npos) nomes.push_back(nome.substr(0, corte));
        const std::size_t pais = nome.find('_');
        if (pais != std::string::npos) nomes.push_back(nome.substr(0, pais));
    };
    if (const char* lista = std::getenv("LANGUAGE")) {
        std::stringstream partes(lista);
        for (std::string nome; std::getline(partes, nome, ':');) acrescenta(nome);
    }
    for (const char* variavel : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* valor = std::getenv(variavel);
        if (valor && *valor) {
            acrescenta(valor);
            break;
        }
    }
    return nomes;
}

const std::map<std::string, std::string>& textos(const char* dominio) {
    Catalogo& c = catalogo();
    if (!c.lido && dominio && c.dominio == dominio) {
        c.lido = true;
        for (const std::string& nome : candidatos())
            if (le(c.pasta + "/" + nome + "/LC_MESSAGES/" + c.dominio + ".mo", c.textos)) break;
    }
    static const std::map<std::string, std::string> nenhum;
    return dominio && c.dominio == dominio ? c.textos : nenhum;
}

}  // namespace

extern "C" {

char* bindtextdomain(const char* domainname, const char* dirname) {
    Catalogo& c = catalogo();
    if (!domainname) return nullptr;
    if (dirname) {
        c = Catalogo{};
        c.dominio = domainname;
        c.pasta = dirname;
    }
    return c.pasta.data();
}

char* bind_textdomain_codeset(const char* /*domainname*/, const char* codeset) {
    return const_cast<char*>(codeset);
}

// Looks again at the next lookup, as gettext does when the environment
// changed.
char* textdomain(const char* domainname) {
    Catalogo& c = catalogo();
    if (domainname) {
        c.lido = false;
        c.textos.clear();
    }
    return c.dominio.data();
}

char* dgettext(const char* domainname, const char* msgid) {
    const auto& t = textos(domainname);
    const auto achado = t.find(msgid);
    if (achado == t.end() || achado->second.empty()) return const_cast<char*>(msgid);
    return const_cast<char*>(achado->second.c_str());
}

char* gettext(const char* msgid) { return dgettext(catalogo().dominio.c_str(), msgid); }

}  // extern "C"

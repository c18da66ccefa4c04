/*
 * Loads a catalog file into a map from original to translated text, then answers lookups from that
 * map alone.
 */
#include "catalogo.h"

#include "Idioma.h"
#include "Integridade.h"

bool Catalogo::abre(const std::string& pasta, const std::string& lingua) {
    const std::string arquivo = idioma::catalogo(pasta, lingua);
    // Emptied before the read, so after a failed open traduz gives back each text unchanged
    // instead of the previous language's.
    textos.clear();
    const std::optional<std::string> dados = integridade::leArquivo(arquivo);
    const auto pares = dados ? integridade::leCatalogo(*dados) : std::nullopt;
    if (!pares) {
        motivo = arquivo + ": not a catalog";
        return false;
    }
    for (const integridade::Par& par : *pares) textos[std::string(par.original)] = par.traducao;
    motivo.clear();
    return true;
}

const char* Catalogo::traduz(const char* texto) const {
    const auto achado = textos.find(texto);
    // An empty translation counts as none. The pointer is either the caller's own or into the map,
    // where the next abre invalidates it.
    return achado == textos.end() || achado->second.empty() ? texto : achado->second.c_str();
}

std::string Catalogo::lingua() const { return idioma::doCabecalho(traduz("")); }

// Whether a data file is whole, before a library that trusts it reads it.
// glibc's catalog loader follows a catalog's offsets wherever they point,
// so catalogs are checked here first. (Pictures are the platform's
// business: see plataforma::figuraLegivel.)
#ifndef CROMAVEL_INTEGRIDADE_H
#define CROMAVEL_INTEGRIDADE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace integridade {

// The whole of a file; nothing when it cannot be opened or read.
std::optional<std::string> leArquivo(const std::string& caminho);

// One entry of a compiled catalog (.mo): the original text and its
// translation, as views into the catalog's bytes.
struct Par {
    std::string_view original, traducao;
};
// The entries of a compiled catalog when its structure holds: the magic
// (either byte order) and a revision without system-dependent strings, both
// tables and the hash table inside the file and aligned, every text inside
// it and ending in NUL, every hash slot naming an entry or none, with one
// empty slot at least and a prime size, as a lookup of a text the catalog
// lacks must end. Nothing when it does not.
std::optional<std::vector<Par>> leCatalogo(std::string_view dados);

}  // namespace integridade

#endif

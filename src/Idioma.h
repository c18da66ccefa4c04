// The player's language, chosen by gettext's rules from the game's own
// catalogs: the texts come from the catalog chosen, and the pictures with
// text from the folder of that catalog's language (images/<language>/) where
// there is one. Portuguese is the game's own language: its texts are the
// catalogs' keys and its pictures lie straight in images/.
#ifndef CROMAVEL_IDIOMA_H
#define CROMAVEL_IDIOMA_H

#include <libintl.h>

#include <string>
#include <string_view>

// One line on stderr, after the program's name. A line stderr refuses has
// nowhere else to go, so nothing is returned.
void diz(const std::string& linha);

namespace idioma {

constexpr const char* DOMINIO = "cromavel";
constexpr const char* ORIGINAL = "pt";
// The catalogs' folder beside the game's data, used when it is there.
constexpr const char* PASTA_LOCAL = "locale";

// Chooses the language by gettext's own rules (LANGUAGE, then LC_ALL,
// LC_MESSAGES, LANG) among the catalogs in locale/ under the working
// directory, or in the installed folder when there is no such folder.
// Sets only LC_CTYPE and LC_MESSAGES: numbers keep being read the C way.
// gettext only ever reads the catalog chosen, once it has been checked
// whole, and only when it is one of the game's own: in the folder of a
// short code (codigo), with its Language: header naming one. Otherwise the
// game is in Portuguese; a damaged catalog is named on stderr.
void inicia();
// The same with the catalogs in `catalogos`.
void inicia(const std::string& catalogos);

// Where gettext reads the catalog of `pasta` (a language) in `catalogos`.
std::string catalogo(const std::string& catalogos, const std::string& pasta);

// A language as the game's catalogs are named: "de", "pt_BR"; never a path.
bool codigo(std::string_view lingua);

// The language a catalog's header (its translation of "") names, as
// written; "" when it names none.
std::string doCabecalho(std::string_view cabecalho);

// The language of the catalog gettext chose ("de", "en", ...); "" when it
// chose none or the game's own.
std::string atual();

// Where a data file's version in `lingua` lies: images/<lingua>/X for
// images/X; `caminho` itself for "", the game's own language.
std::string noIdioma(const char* caminho, const std::string& lingua);
// The data file in the current language when that file is there;
// otherwise `caminho` itself.
std::string arquivo(const char* caminho);

// `modelo` with its one "%s" replaced by `valor` (a translated line keeps
// its "%s": the catalogs' check sees to it).
std::string formata(const char* modelo, const std::string& valor);

}  // namespace idioma

// The player's text for one of the game's own texts.
inline const char* traduz(const char* texto) { return dgettext(idioma::DOMINIO, texto); }

#endif

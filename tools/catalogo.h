// One language's compiled catalog (a .mo file), read straight from its file
// for the build's tools. gettext itself only translates under a locale that
// is installed and is not C (glibc 2.37 and later treat C.UTF-8 as C), and a
// build machine may have none; the tools need a given language, whatever the
// machine's locales.
#ifndef CROMAVEL_CATALOGO_H
#define CROMAVEL_CATALOGO_H

#include <map>
#include <string>

class Catalogo {
public:
    // Reads the catalog of `lingua` in `pasta` (a locale/ folder, laid out
    // as gettext's). False, with the reason in erro(), when it cannot.
    bool abre(const std::string& pasta, const std::string& lingua);
    // Its translation of `texto`; `texto` itself when it has none.
    const char* traduz(const char* texto) const;
    // The language its header names ("" when it names none).
    std::string lingua() const;
    const std::string& erro() const { return motivo; }

private:
    std::map<std::string, std::string> textos;
    std::string motivo;
};

#endif

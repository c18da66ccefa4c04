#include "Recorde.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool escreveTudo(int fd, const std::string& texto) {
    std::size_t feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = write(fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

// The folder refuses new files but the record itself is writable: the only
// way left is to rewrite it where it is.
void gravaNoLugar(const char* caminho, const std::string& texto) {
    const int fd = open(caminho, O_WRONLY | O_TRUNC);
    if (fd < 0) return;
    escreveTudo(fd, texto);
    close(fd);
}

// Writes a sibling file and renames it over the record, so a full disk or a
// crash mid-write never leaves the record empty or cut short.
void grava(const char* caminho, int valor) {
    const std::string texto = std::to_string(valor);
    struct stat atual;
    const bool existe = stat(caminho, &atual) == 0;
    if (existe && access(caminho, W_OK) != 0) return;  // read-only: left as it is

    const std::string alvo = caminho;
    const std::size_t barra = alvo.rfind('/');
    const std::string pasta = barra == std::string::npos ? "" : alvo.substr(0, barra + 1);
    std::string temporario = pasta + ".recordes.XXXXXX";
    const int fd = mkstemp(temporario.data());
    if (fd < 0) {
        if (existe) gravaNoLugar(caminho, texto);
        return;
    }
    mode_t modo;
    if (existe) {
        modo = atual.st_mode & 07777;
    } else {
        const mode_t mascara = umask(0);
        umask(mascara);
        modo = 0666 & ~mascara;
    }
    bool ok = fchmod(fd, modo) == 0 && escreveTudo(fd, texto) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || std::rename(temporario.c_str(), caminho) != 0) unlink(temporario.c_str());
}

}  // namespace

int carregaRecorde(const char* caminho) {
    if (std::FILE* recordes = std::fopen(caminho, "r+"))
        std::fclose(recordes);
    else if (errno == ENOENT)
        grava(caminho, 0);

    // Formatted reading: skips leading blanks, stops at the first non-digit,
    // clamps out-of-range values and gives 0 when no number is there.
    int recorde = 0;
    std::ifstream pegar(caminho);
    pegar >> recorde;
    return recorde;
}

void salvaRecorde(int recorde, const char* caminho) { grava(caminho, recorde); }

void zeraRecorde(const char* caminho) {
    const int rec = 0;
    grava(caminho, rec);
}

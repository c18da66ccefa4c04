// Benchmark: the load of the record at a game's start, from a small file
// and from files of 100 MB (digits, blanks) that a copy gone wrong or a
// full disk may leave. Prints the median and the slowest of a few loads of
// each; asserts nothing. The file of blanks is unreadable, and the game
// says so once on stderr.
//
//     build/carga_recorde
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Recorde.h"

namespace {

constexpr int VEZES = 21;
constexpr std::size_t CEM_MB = 100u << 20;

void escreve(const std::string& caminho, const std::string& inicio, char resto,
             std::size_t tamanho) {
    std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
    arquivo << inicio;
    const std::string bloco(1 << 20, resto);
    for (std::size_t feito = inicio.size(); feito < tamanho; feito += bloco.size())
        arquivo.write(bloco.data(),
                      static_cast<std::streamsize>(std::min(bloco.size(), tamanho - feito)));
}

// Milliseconds of each load, sorted.
std::vector<double> mede(const std::string& caminho, int& lido) {
    std::vector<double> ms;
    for (int i = 0; i < VEZES; ++i) {
        const auto antes = std::chrono::steady_clock::now();
        lido = carregaRecorde(caminho.c_str());
        const auto depois = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(depois - antes).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

}  // namespace

int main() {
    std::string pasta = "/tmp/cromavel-carga.XXXXXX";
    if (!mkdtemp(pasta.data())) return 1;
    const std::string caminho = pasta + "/recordes.txt";
    const struct {
        const char* nome;
        std::string inicio;
        char resto;
        std::size_t tamanho;
    } arquivos[] = {
        {"small file (\"17\")", "17", ' ', 2},
        {"100 MB of digits", "", '9', CEM_MB},
        {"100 MB of blanks (unreadable)", "", ' ', CEM_MB},
        {"64 KiB of blanks, then 42", std::string((64 << 10) - 1, ' ') + "42", ' ', (64 << 10) + 1},
    };
    std::printf("%-32s %10s %10s %12s\n", "record file", "median", "slowest", "read as");
    for (const auto& arquivo : arquivos) {
        escreve(caminho, arquivo.inicio, arquivo.resto, arquivo.tamanho);
        int lido = 0;
        const std::vector<double> ms = mede(caminho, lido);
        std::printf("%-32s %7.3f ms %7.3f ms %12d\n", arquivo.nome, ms[ms.size() / 2], ms.back(),
                    lido);
        std::fflush(stdout);  // before the unreadable file's line on stderr
    }
    unlink(caminho.c_str());
    rmdir(pasta.c_str());
    return 0;
}

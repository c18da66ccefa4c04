// What checking the data whole costs: each picture the game loads and each
// catalog, read and checked as the game does before Allegro or gettext
// reads them. The median of many rounds, per file and per board redraw
// (its five PNGs and one JPEG); printed, not asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Figuras.h"
#include "Idioma.h"
#include "Integridade.h"
#include "Tabuleiro.h"

namespace {

constexpr int RODADAS = 201;

// Median milliseconds of `medida` over RODADAS runs.
template <class Medida>
double mediana(Medida&& medida) {
    std::vector<double> tempos;
    for (int i = 0; i < RODADAS; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        medida();
        tempos.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
                .count());
    }
    std::nth_element(tempos.begin(), tempos.begin() + RODADAS / 2, tempos.end());
    return tempos[RODADAS / 2];
}

bool figura(const std::string& caminho) {
    const auto dados = integridade::leArquivo(caminho);
    return dados && figuras::figuraInteira(*dados);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GAME_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string pasta = argv[1];
    std::printf("checking data whole (read + check, median of %d):\n", RODADAS);
    for (const char* arquivo : tabuleiro::TODOS_OS_ARQUIVOS) {
        const std::string caminho = pasta + "/" + arquivo;
        if (std::string(arquivo).rfind("images/", 0) != 0) continue;
        const bool inteira = figura(caminho);
        std::printf("  %-32s %7.3f ms%s\n", arquivo, mediana([&] { figura(caminho); }),
                    inteira ? "" : "  (not whole!)");
    }
    using namespace tabuleiro;
    const char* redesenho[] = {arquivo::FUNDO_TABULEIRO, VOLTAR.imagem,         PADS[VERDE].imagem,
                               PADS[AMARELO].imagem,     PADS[VERMELHO].imagem, PADS[AZUL].imagem};
    std::printf("  %-32s %7.3f ms\n", "a board redraw's six pictures", mediana([&] {
                    for (const char* a : redesenho) figura(pasta + "/" + a);
                }));
    std::error_code erro;
    for (const auto& entrada :
         std::filesystem::directory_iterator(pasta + "/" + idioma::PASTA_LOCAL, erro)) {
        const std::string caminho =
            idioma::catalogo(entrada.path().parent_path().string(), entrada.path().filename());
        std::printf("  %-32s %7.3f ms\n", entrada.path().filename().c_str(), mediana([&] {
                        const auto dados = integridade::leArquivo(caminho);
                        if (dados) (void)integridade::leCatalogo(*dados);
                    }));
    }
    return 0;
}

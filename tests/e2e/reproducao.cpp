// Plays back a given colour sequence with the game's own code, so the
// end-to-end rig can watch and hear it: the window, its frame and the sound
// are started as the game starts them (Janela.h, Recursos.h), the board is
// drawn, and after a line on stdin the sequence is played with
// Fila::imprime at the first difficulty's pace.
//
//   reproducao COR...      (colour numbers, as in src/Tabuleiro.h)
//
// stdout: "pronto" once the board shows, then "fim 1" when the whole
// sequence was played, "fim 0" when the back button stopped it;
// after that a second line on stdin (or its end) closes the window.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Desenho.h"
#include "Fila.h"
#include "Janela.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: reproducao COR...\n");
        return 2;
    }
    Fila fila;
    for (int i = 1; i < argc; ++i) fila.insereElemento(std::atoi(argv[i]));

    Janela janela;
    if (!abreJanela(janela)) return 1;
    Imagem quadro = abreQuadro();
    iniciaAudio();

    desenhaTabuleiro(0, 0);
    confereQuadro(quadro);
    std::printf("pronto\n");
    std::fflush(stdout);

    std::string linha;
    std::getline(std::cin, linha);
    const Rumo resultado = fila.imprime(0, 0, tabuleiro::DIFICULDADES[0].tempo);
    if (resultado != Rumo::SEM_FILA) {
        std::printf("fim %d\n", resultado == Rumo::SEGUE ? 1 : 0);
        std::fflush(stdout);
        // The window stays until the rig has taken its last look.
        std::getline(std::cin, linha);
    }

    al_set_target_backbuffer(janela.tela.get());
    return resultado == Rumo::SEM_FILA ? 1 : 0;
}

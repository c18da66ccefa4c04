// Prints, one per line, every file the generator writes into the game's
// folder: the data files the game reads (TODOS_OS_ARQUIVOS in Tabuleiro.h),
// but for the font, which the generator links rather than writes. The build
// runs it when it is configured and takes its lines as the generator's
// outputs, so the game's list is the only one to edit.
#include <cstdio>
#include <cstring>

#include "Tabuleiro.h"

int main() {
    for (const char* arquivo : tabuleiro::TODOS_OS_ARQUIVOS)
        if (std::strcmp(arquivo, tabuleiro::arquivo::FONTE) != 0 &&
            std::printf("%s\n", arquivo) < 0)
            return 1;
    return 0;
}

/*
 * Runs idioma::inicia() before Interface exists; a true janela() exits with 0.
 */
#include "Idioma.h"
#include "Interface.h"

int main() {
    idioma::inicia();
    Interface go;
    return go.janela() ? 0 : 1;
}

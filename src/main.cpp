#include "Interface.h"

int main() {
    Interface go;
    return go.janela() ? 0 : 1;
}

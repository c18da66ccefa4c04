#include <malloc.h>

#include "Interface.h"

int main() {
    // Every screen loads its pictures afresh and frees them when it ends. Once
    // such a buffer is freed, glibc raises its mmap threshold past it, so the
    // next ones come from the heap and stay there after the game (some 20 MiB
    // after five games). Fixing the threshold at its default keeps each large
    // buffer in its own mapping, given back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    Interface go;
    return go.janela() ? 0 : 1;
}

// The record's folder lies in the browser's IndexedDB. Each time the
// record code makes a write durable (fsync), the folder is written out to
// IndexedDB before the game goes on: a new record is kept before the game
// returns to the menu. Linked with -Wl,--wrap=fsync.
#include <emscripten.h>

extern "C" {

int __real_fsync(int fd);

EM_ASYNC_JS(void, guardaNoNavegador, (int fd), { await Camada.disco.guarda(fd); });

int __wrap_fsync(int fd) {
    const int r = __real_fsync(fd);
    // Written out even where the file system says a folder has nothing to
    // sync: its new names are what makes a store whole.
    guardaNoNavegador(fd);
    return r;
}

}  // extern "C"

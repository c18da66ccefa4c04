// A slow disk under the record, preloaded into the game (LD_PRELOAD) by the
// end-to-end tests, so a test can act while a store is under way: fsync of
// a file in a recordes/ folder first makes the file named by
// CROMAVEL_DISCO_LENTO (the sign that a store has begun), then waits a
// minute, longer than any test waits, and only then syncs.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto verdadeira = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    const char* sinal = std::getenv("CROMAVEL_DISCO_LENTO");
    char caminho[4096];
    const std::string elo = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(elo.c_str(), caminho, sizeof caminho - 1);
    if (sinal && n > 0) {
        caminho[n] = '\0';
        if (std::strstr(caminho, "/recordes/")) {
            const int f = open(sinal, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (f >= 0) close(f);
            sleep(60);
        }
    }
    return verdadeira(fd);
}

// A slow disk under the record, preloaded into the game (LD_PRELOAD) by the
// end-to-end tests, so a test can act while a store is under way: fsync of
// a file in a recordes/ folder first makes the file named by
// CROMAVEL_DISCO_LENTO (the sign that a store has begun), then waits
// CROMAVEL_DISCO_LENTO_MS milliseconds (by default a minute, longer than
// any test waits: a dead disk), and only then syncs.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
            const char* ms = std::getenv("CROMAVEL_DISCO_LENTO_MS");
            const long espera = ms && *ms ? std::atol(ms) : 60000;
            timespec resta = {espera / 1000, (espera % 1000) * 1000000L};
            while (nanosleep(&resta, &resta) != 0 && errno == EINTR) {}
        }
    }
    return verdadeira(fd);
}

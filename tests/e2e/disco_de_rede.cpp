// A stand-in for a network home, preloaded into the real game
// (LD_PRELOAD): what such a file system may answer to the calls the record
// file makes, chosen by environment variables.
//   DISCO_FLOCK=<errno>     every flock fails with that error number
//   DISCO_LINK=<errno>      every link fails with that error number
//   DISCO_FSYNC_MS=<ms>     every fsync and fdatasync takes that much longer
// Unset, each call is the real one.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

// The number in the variable `nome`, or -1 when it is unset.
int numeroDe(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor && *valor ? std::atoi(valor) : -1;
}

template <class Funcao>
Funcao real(const char* nome) {
    return reinterpret_cast<Funcao>(dlsym(RTLD_NEXT, nome));
}

void atrasa() {
    const int ms = numeroDe("DISCO_FSYNC_MS");
    if (ms <= 0) return;
    timespec resta = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&resta, &resta) != 0 && errno == EINTR) {}
}

}  // namespace

extern "C" {

int flock(int fd, int operacao) {
    const int erro = numeroDe("DISCO_FLOCK");
    if (erro >= 0) {
        errno = erro;
        return -1;
    }
    return real<int (*)(int, int)>("flock")(fd, operacao);
}

int link(const char* de, const char* para) {
    const int erro = numeroDe("DISCO_LINK");
    if (erro >= 0) {
        errno = erro;
        return -1;
    }
    return real<int (*)(const char*, const char*)>("link")(de, para);
}

int fsync(int fd) {
    atrasa();
    return real<int (*)(int)>("fsync")(fd);
}

int fdatasync(int fd) {
    atrasa();
    return real<int (*)(int)>("fdatasync")(fd);
}

}  // extern "C"

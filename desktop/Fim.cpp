#include "Fim.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "Idioma.h"
#include "Recorde.h"

namespace {

// A signal's handler may do next to nothing: it writes the signal's number
// into this pipe, and a thread of its own reads it and ends the game, where
// waiting for the disk and writing to stderr are allowed.
int cano[2] = {-1, -1};

extern "C" void recebe(int sinal) {
    const int antes = errno;
    const auto numero = static_cast<unsigned char>(sinal);
    // A full pipe: an end is on its way already.
    if (write(cano[1], &numero, 1) < 0) {}
    errno = antes;
}

void escuta() {
    for (;;) {
        unsigned char sinal = 0;
        const ssize_t n = read(cano[0], &sinal, 1);
        if (n == 1) fim::termina("", sinal);
        if (n < 0 && errno == EINTR) continue;
        return;
    }
}

}  // namespace

namespace fim {

void vigiaSinais() {
    if (cano[0] >= 0 || pipe2(cano, O_CLOEXEC) != 0) return;
    // The handler must never wait; the thread reading the pipe does.
    (void)fcntl(cano[1], F_SETFL, O_NONBLOCK);
    try {
        std::thread(escuta).detach();
    } catch (const std::system_error&) {
        return;  // no thread: the signals end the game as they always did
    }
    struct sigaction acao = {};
    acao.sa_handler = recebe;
    (void)sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (const int sinal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction antes = {};
        if (sigaction(sinal, nullptr, &antes) == 0 && antes.sa_handler == SIG_IGN) continue;
        (void)sigaction(sinal, &acao, nullptr);
    }
}

void termina(const std::string& linha, int sinal) {
    static std::atomic<bool> comecou{false};
    if (comecou.exchange(true))
        for (;;) pause();
    if (!linha.empty()) diz(linha);
    esperaOsRecordes();
    if (sinal != 0) {
        (void)signal(sinal, SIG_DFL);
        (void)raise(sinal);
    }
    _exit(1);
}

}  // namespace fim

// The sound server, watched through its own client library (PulseAudio's,
// which PipeWire's PulseAudio server answers as well). Allegro does not
// tell the game that its server went away: its voice's thread then spins,
// writing to a connection that is gone, and never connects again.
//
// A connection of our own costs nothing while the server is there: the
// watch's thread sleeps in poll() on its socket, and the library calls back
// when the connection ends. From then on a new one is tried every
// TENTATIVA (a connect() on a local socket that fails at once) until a
// server answers.
#include <pulse/context.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <cstdlib>

#include "Plataforma.h"

namespace {

constexpr pa_usec_t TENTATIVA = PA_USEC_PER_SEC;

// The watch, one per run: its loop, the connection of the moment, whom to
// tell. Used on the loop's thread, or under its lock.
struct Vigia {
    pa_threaded_mainloop* laco = nullptr;
    pa_context* conexao = nullptr;
    // The next try, when one is due: never two, as a connection that fails
    // at once says so twice (its state, and pa_context_connect's result).
    pa_time_event* tentativa = nullptr;
    void (*perdeu)() = nullptr;
    bool (*voltou)() = nullptr;
    bool vigiando = false;  // the first connection was made
    bool perdido = false;   // the server went away and the sound is not back
};

Vigia vigia;

void conecta();

void desfaz() {
    if (!vigia.conexao) return;
    pa_context_set_state_callback(vigia.conexao, nullptr, nullptr);
    pa_context_disconnect(vigia.conexao);
    pa_context_unref(vigia.conexao);
    vigia.conexao = nullptr;
}

void tentaDeNovo(pa_mainloop_api* api, pa_time_event* evento, const struct timeval*, void*) {
    api->time_free(evento);
    vigia.tentativa = nullptr;
    conecta();
}

void maisTarde() {
    desfaz();
    // Before the first connection there is nothing to watch yet.
    if (!vigia.vigiando || vigia.tentativa) return;
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(vigia.laco);
    struct timeval quando;
    pa_timeval_add(pa_gettimeofday(&quando), TENTATIVA);
    vigia.tentativa = api->time_new(api, &quando, tentaDeNovo, nullptr);
}

void mudou(pa_context* conexao, void*) {
    const pa_context_state_t estado = pa_context_get_state(conexao);
    if (!vigia.vigiando) {
        // The first connection: vigiaOSom waits for its outcome.
        if (estado == PA_CONTEXT_READY) vigia.vigiando = true;
        if (estado == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(estado)) {
            if (!vigia.vigiando) desfaz();
            pa_threaded_mainloop_signal(vigia.laco, 0);
        }
        return;
    }
    if (estado == PA_CONTEXT_READY) {
        if (vigia.perdido && vigia.voltou()) vigia.perdido = false;
        if (vigia.perdido) maisTarde();
    } else if (!PA_CONTEXT_IS_GOOD(estado)) {
        if (!vigia.perdido) {
            vigia.perdido = true;
            vigia.perdeu();
        }
        maisTarde();
    }
}

void conecta() {
    vigia.conexao = pa_context_new(pa_threaded_mainloop_get_api(vigia.laco), "cromavel");
    if (!vigia.conexao) return maisTarde();
    pa_context_set_state_callback(vigia.conexao, mudou, nullptr);
    // Never start a server: that is the desktop's business.
    if (pa_context_connect(vigia.conexao, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        maisTarde();
}

void fecha() {
    pa_threaded_mainloop_stop(vigia.laco);
    pa_threaded_mainloop_free(vigia.laco);
    vigia.laco = nullptr;
}

// Before Allegro's own shutdown at exit, which takes away the voice the
// watch would mend.
void paraDeVigiar() {
    pa_threaded_mainloop_lock(vigia.laco);
    desfaz();
    pa_threaded_mainloop_unlock(vigia.laco);
    fecha();
}

}  // namespace

namespace plataforma {

void vigiaOSom(void (*perdeu)(), bool (*voltou)()) {
    if (vigia.laco) return;
    vigia.laco = pa_threaded_mainloop_new();
    if (!vigia.laco) return;
    vigia.perdeu = perdeu;
    vigia.voltou = voltou;
    if (pa_threaded_mainloop_start(vigia.laco) < 0) {
        pa_threaded_mainloop_free(vigia.laco);
        vigia.laco = nullptr;
        return;
    }
    pa_threaded_mainloop_lock(vigia.laco);
    conecta();
    while (vigia.conexao && !vigia.vigiando) pa_threaded_mainloop_wait(vigia.laco);
    const bool vigiando = vigia.vigiando;
    pa_threaded_mainloop_unlock(vigia.laco);
    // No server answers: Allegro plays to another device, or to none.
    if (!vigiando) return fecha();
    // A watch that could outlive Allegro's sound is no watch at all.
    if (std::atexit(paraDeVigiar) != 0) paraDeVigiar();
}

}  // namespace plataforma

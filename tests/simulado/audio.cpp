// Sound: the audio system, the reserved sample instances, and which plays
// are still sounding on the virtual clock.
#include <allegro5/allegro_audio.h>

#include <algorithm>
#include <limits>

#include "interno.h"

using namespace sim::interno;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace {

int proximoToque = 1;  // never restarts, so an id from an earlier test is unknown

}  // namespace

namespace sim::interno {

bool soa(const Toque& t) { return !t.parado && t.som->vivo && e().relogio < t.fim; }

void paraTudo() {
    for (Toque& t : e().toques) t.parado = true;
}

}  // namespace sim::interno

namespace sim {

void falhaAudio(bool falha) { e().falhaAudio = falha; }
void falhaReserva(bool falha) { e().falhaReserva = falha; }
void duracao(const std::string& arquivo, double segundos) { e().duracoes[arquivo] = segundos; }
std::vector<std::string> soando() {
    std::vector<std::string> saida;
    for (const Toque& t : e().toques)
        if (soa(t)) saida.push_back(t.som->arquivo);
    return saida;
}

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

bool al_install_audio(void) {
    chegada();
    bool ok = !e().falhaAudio;
    if (ok) e().audio = true;
    instala("audio", ok);
    return ok;
}

void al_uninstall_audio(void) {
    chegada();
    e().audio = false;
    e().reservas = 0;
    paraTudo();
    Registro r = novo(Tipo::DESINSTALA);
    r.arquivo = "audio";
    anota(r);
}

bool al_is_audio_installed(void) { return e().audio; }

bool al_reserve_samples(int reserveSamples) {
    chegada();
    Registro r = novo(Tipo::RESERVA);
    r.quantidade = reserveSamples;
    r.sucesso = e().audio && !e().falhaReserva;
    if (!e().audio) erro("al_reserve_samples: audio is not installed (real Allegro aborts here)");
    if (r.sucesso) e().reservas = reserveSamples;
    anota(r);
    return r.sucesso;
}

ALLEGRO_SAMPLE* al_load_sample(const char* filename) {
    return carregaArquivo<ALLEGRO_SAMPLE>(
        "al_load_sample", Recurso::SOM, filename, [&](Registro&, ALLEGRO_SAMPLE* s) {
            if (!s) return;
            auto it = e().duracoes.find(filename);
            s->duracao = it == e().duracoes.end() ? 0.0 : it->second;
        });
}

// The manual does not promise NULL is safe here, so the game must not pass it.
void al_destroy_sample(ALLEGRO_SAMPLE* spl) {
    chegada();
    auto* s = libera<ALLEGRO_SAMPLE>(spl, Recurso::SOM, "al_destroy_sample");
    if (!s) return;
    for (Toque& t : e().toques)
        if (t.som == s) t.parado = true;
}

bool al_play_sample(ALLEGRO_SAMPLE* spl, float gain, float pan, float speed, ALLEGRO_PLAYMODE loop,
                    ALLEGRO_SAMPLE_ID* retId) {
    chegada();
    confere();
    if (retId) {
        retId->_index = -1;
        retId->_id = -1;
    }
    auto* s = valida<ALLEGRO_SAMPLE>(spl, Recurso::SOM, "al_play_sample");
    Registro r = novo(Tipo::TOQUE);
    r.alca = s;
    r.arquivo = s ? s->arquivo : "";
    r.ganho = gain;
    r.pan = pan;
    r.velocidade = speed;
    r.modo = loop;
    r.comId = retId != nullptr;
    int ocupados = 0;
    for (const Toque& t : e().toques)
        if (soa(t)) ++ocupados;
    r.sucesso = s && e().audio && ocupados < e().reservas;
    if (r.sucesso) {
        bool repete = loop == ALLEGRO_PLAYMODE_LOOP || loop == ALLEGRO_PLAYMODE_BIDIR;
        double dur = speed > 0 ? s->duracao / speed : s->duracao;
        Toque t{proximoToque++, s,
                repete ? std::numeric_limits<double>::infinity() : e().relogio + dur, false};
        e().toques.push_back(t);
        if (retId) {
            retId->_index = ocupados;
            retId->_id = t.id;
        }
    }
    anota(r);
    return r.sucesso;
}

void al_stop_sample(ALLEGRO_SAMPLE_ID* splId) {
    chegada();
    if (!splId) {
        erro("al_stop_sample: NULL id");
        return;
    }
    if (splId->_id == -1) {
        erro("al_stop_sample: id of a play that failed");
        return;
    }
    auto& lista = e().toques;
    auto it = std::find_if(lista.begin(), lista.end(),
                           [&](const Toque& t) { return t.id == splId->_id; });
    if (it == lista.end()) {
        erro("al_stop_sample: unknown id %d", splId->_id);
        return;
    }
    Registro r = novo(Tipo::PARA);
    r.alca = it->som;
    r.arquivo = it->som->arquivo;
    r.sucesso = soa(*it);
    it->parado = true;
    anota(r);
}

}  // extern "C"

// Sound in WebAudio: samples decoded by the browser, and the reserved
// sample instances of Allegro's default mixer. The game reserves one, so a
// new sound stops the one playing, as Allegro's does.
#include <emscripten.h>

#include <allegro5/allegro_acodec.h>

#include "interno.h"

namespace {

bool instalado = false;

EM_JS(bool, abreSom, (), { return Camada.audio.abre(); });
EM_JS(void, fechaSom, (), { Camada.audio.fecha(); });
EM_JS(bool, reserva, (int quantas), { return Camada.audio.reserva(quantas); });
EM_ASYNC_JS(int, carregaAmostra, (const char* caminho),
            { return await Camada.audio.carrega(UTF8ToString(caminho)); });
EM_JS(void, destroiAmostra, (int id), { Camada.audio.destroi(id); });
EM_JS(int, toca, (int id, float ganho, bool laco), { return Camada.audio.toca(id, ganho, laco); });
EM_JS(void, para, (int toque), { Camada.audio.para(toque); });

}  // namespace

extern "C" {

bool al_install_audio(void) {
    if (!instalado) instalado = abreSom();
    return instalado;
}

void al_uninstall_audio(void) {
    if (instalado) fechaSom();
    instalado = false;
}

bool al_is_audio_installed(void) { return instalado; }

bool al_reserve_samples(int reserve_samples) { return instalado && reserva(reserve_samples); }

ALLEGRO_SAMPLE* al_load_sample(const char* filename) {
    if (!instalado || !filename) return nullptr;
    const int id = carregaAmostra(filename);
    if (id == 0) return nullptr;
    return new ALLEGRO_SAMPLE{id};
}

// As Allegro's: a sample still playing stops first.
void al_destroy_sample(ALLEGRO_SAMPLE* spl) {
    if (!spl) return;
    destroiAmostra(spl->id);
    delete spl;
}

// Pan and speed as the game plays them: centred, at the file's own pace.
bool al_play_sample(ALLEGRO_SAMPLE* spl, float gain, float /*pan*/, float /*speed*/,
                    ALLEGRO_PLAYMODE loop, ALLEGRO_SAMPLE_ID* ret_id) {
    if (!instalado || !spl) return false;
    const int toque = toca(spl->id, gain, loop != ALLEGRO_PLAYMODE_ONCE);
    if (toque == 0) return false;
    if (ret_id) *ret_id = {0, toque};
    return true;
}

void al_stop_sample(ALLEGRO_SAMPLE_ID* spl_id) {
    if (instalado && spl_id) para(spl_id->_id);
}

}  // extern "C"

// Sound in WebAudio: samples decoded by the browser, and the reserved
// sample instances of Allegro's default mixer. The game reserves one, so a
// new sound stops the one playing, as Allegro's does. The page has one
// output, so one voice at most: the default mixer plays to it, and without
// it stands still, as Allegro's does.
#include <emscripten.h>

#include <allegro5/allegro_acodec.h>

#include "interno.h"

namespace {

bool instalado = false;
ALLEGRO_MIXER mixerPadrao{};
bool comMixer = false;  // the default mixer, made by the first reserve
ALLEGRO_VOICE* vozPadrao = nullptr;
ALLEGRO_VOICE* naSaida = nullptr;  // the voice that holds the output

EM_JS(bool, abreSom, (), { return Camada.audio.abre(); });
EM_JS(void, fechaSom, (), { Camada.audio.fecha(); });
EM_JS(bool, reserva, (int quantas), { return Camada.audio.reserva(quantas); });
EM_ASYNC_JS(int, carregaAmostra, (const char* caminho),
            { return await Camada.audio.carrega(UTF8ToString(caminho)); });
EM_JS(void, destroiAmostra, (int id), { Camada.audio.destroi(id); });
EM_JS(int, toca, (int id, float ganho, bool laco), { return Camada.audio.toca(id, ganho, laco); });
EM_JS(void, para, (int toque), { Camada.audio.para(toque); });
EM_JS(unsigned, frequenciaDaSaida, (), { return Camada.audio.frequencia(); });
EM_JS(void, ligaASaida, (bool ligada), { Camada.audio.liga(ligada); });

void soltaMixer(ALLEGRO_VOICE* voz) {
    if (!voz->mixer) return;
    voz->mixer->voz = nullptr;
    voz->mixer = nullptr;
    ligaASaida(false);
}

}  // namespace

extern "C" {

bool al_install_audio(void) {
    if (!instalado) instalado = abreSom();
    return instalado;
}

void al_uninstall_audio(void) {
    if (instalado) fechaSom();
    al_set_default_voice(nullptr);
    comMixer = false;
    instalado = false;
}

bool al_is_audio_installed(void) { return instalado; }

// As Allegro's: the default mixer made at the first, and the default voice
// for it when there is none.
bool al_reserve_samples(int reserveSamples) {
    if (!instalado || !reserva(reserveSamples)) return false;
    if (comMixer) return true;
    if (!vozPadrao)
        vozPadrao = al_create_voice(0, ALLEGRO_AUDIO_DEPTH_INT16, ALLEGRO_CHANNEL_CONF_2);
    if (!vozPadrao) return false;
    mixerPadrao = {vozPadrao->frequencia, ALLEGRO_CHANNEL_CONF_2, nullptr};
    comMixer = al_attach_mixer_to_voice(&mixerPadrao, vozPadrao);
    return comMixer;
}

ALLEGRO_MIXER* al_get_default_mixer(void) { return comMixer ? &mixerPadrao : nullptr; }

unsigned int al_get_mixer_frequency(const ALLEGRO_MIXER* mixer) { return mixer->frequencia; }

ALLEGRO_CHANNEL_CONF al_get_mixer_channels(const ALLEGRO_MIXER* mixer) { return mixer->canais; }

// The driver's own format, whatever is asked (the manual allows it): the
// context's rate, in stereo. NULL while another voice holds the output.
ALLEGRO_VOICE* al_create_voice(unsigned int /*freq*/, ALLEGRO_AUDIO_DEPTH /*depth*/,
                               ALLEGRO_CHANNEL_CONF /*chanConf*/) {
    if (!instalado || naSaida) return nullptr;
    naSaida = new ALLEGRO_VOICE{frequenciaDaSaida(), ALLEGRO_CHANNEL_CONF_2, nullptr};
    return naSaida;
}

void al_destroy_voice(ALLEGRO_VOICE* voice) {
    if (!voice) return;
    soltaMixer(voice);
    if (voice == vozPadrao) vozPadrao = nullptr;
    if (voice == naSaida) naSaida = nullptr;
    delete voice;
}

bool al_attach_mixer_to_voice(ALLEGRO_MIXER* mixer, ALLEGRO_VOICE* voice) {
    if (!mixer || !voice || mixer->voz || voice->mixer || mixer->frequencia != voice->frequencia ||
        mixer->canais != voice->canais)
        return false;
    mixer->voz = voice;
    voice->mixer = mixer;
    ligaASaida(true);
    return true;
}

ALLEGRO_VOICE* al_get_default_voice(void) { return vozPadrao; }

void al_set_default_voice(ALLEGRO_VOICE* voice) {
    if (vozPadrao && vozPadrao != voice) al_destroy_voice(vozPadrao);
    vozPadrao = voice;
}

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
                    ALLEGRO_PLAYMODE loop, ALLEGRO_SAMPLE_ID* retId) {
    if (!instalado || !spl) return false;
    const int toque = toca(spl->id, gain, loop != ALLEGRO_PLAYMODE_ONCE);
    if (toque == 0) return false;
    if (retId) *retId = {0, toque};
    return true;
}

void al_stop_sample(ALLEGRO_SAMPLE_ID* splId) {
    if (instalado && splId) para(splId->_id);
}

}  // extern "C"

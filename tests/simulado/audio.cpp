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

// Whether the play holds one of the reserved instances. The end is exclusive: started at 2.0 s and
// lasting 0.5 s, it is free at 2.5 s. A suspended play holds its instance whatever its `fim` says.
bool ocupa(const Toque& t) {
    return !t.parado && t.som->vivo && (t.suspenso || e().relogio < t.fim);
}

bool soa(const Toque& t) { return ocupa(t) && !t.suspenso; }

// Marked, not erased, so al_stop_sample still knows their ids.
void paraTudo() {
    for (Toque& t : e().toques) t.parado = true;
}

}  // namespace sim::interno

namespace {

// The default mixer plays to `voz` from now on (none: it stands still, and
// so does every play on it).
void ligaMixer(ALLEGRO_VOICE* voz) {
    Estado& s = e();
    // The same voice again changes nothing and leaves no record.
    if (voz == s.vozDoMixer) return;
    for (Toque& t : s.toques) {
        if (!voz && !t.suspenso) {
            t.suspenso = true;
            // The time left is kept while no voice is attached: a play due to end at 5 s and
            // suspended at 3 s keeps 2 s, and with a voice back at 10 s it ends at 12 s. A looped
            // play's infinity survives both sums.
            t.resta = t.fim - s.relogio;
        } else if (voz && t.suspenso) {
            t.suspenso = false;
            t.fim = s.relogio + t.resta;
        }
    }
    s.vozDoMixer = voz;
    Registro r = novo(Tipo::VOZ);
    r.alca = voz;
    // Taken after the loop, so the record lists what sounds once the change is made: nothing when
    // the voice was taken away.
    for (const std::string& arquivo : sim::soando())
        r.texto += (r.texto.empty() ? "" : " ") + arquivo;
    anota(r);
}

// Each voice has its own allocation, so the pointer returned survives growth of the vector.
// Destroyed voices stay in it with `viva` false, which lets vozValida() tell them from unknown
// ones.
ALLEGRO_VOICE* novaVoz(unsigned frequencia, ALLEGRO_CHANNEL_CONF canais) {
    auto& vozes = e().vozes;
    vozes.push_back(std::make_unique<ALLEGRO_VOICE>());
    vozes.back()->frequencia = frequencia;
    vozes.back()->canais = canais;
    return vozes.back().get();
}

// A voice made here and not destroyed, or NULL after recording why not.
ALLEGRO_VOICE* vozValida(ALLEGRO_VOICE* voz, const char* funcao) {
    for (const auto& v : e().vozes)
        if (v.get() == voz) {
            if (v->viva) return voz;
            erro("%s: voice already destroyed", funcao);
            return nullptr;
        }
    erro("%s: %s voice", funcao, voz ? "unknown" : "NULL");
    return nullptr;
}

// Only its address counts: the mixer functions compare against it, and report another pointer as
// not a mixer.
ALLEGRO_MIXER mixerPadrao;

// Allegro's default mixer, and the voice it makes for it.
constexpr unsigned FREQUENCIA_PADRAO = 44100;

}  // namespace

namespace sim {

void falhaAudio(bool falha) { e().falhaAudio = falha; }
void falhaReserva(bool falha) { e().falhaReserva = falha; }
// Read when the sample is loaded, so set it before al_load_sample; a sample already loaded keeps
// its length.
void duracao(const std::string& arquivo, double segundos) { e().duracoes[arquivo] = segundos; }
bool comVoz() { return e().vozDoMixer != nullptr; }
void falhaVoz(bool falha) { e().falhaVoz = falha; }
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
    // Done directly, not through ligaMixer(): the plays are already stopped, and the log gets one
    // DESINSTALA record with no VOZ before it.
    for (auto& v : e().vozes) v->viva = false;
    e().vozPadrao = e().vozDoMixer = nullptr;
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
    // Replaces the earlier count: 16 and then 8 leaves 8. A failed call leaves it as it was.
    if (r.sucesso) e().reservas = reserveSamples;
    anota(r);
    // Only when there is no default voice; the VOZ record then follows the RESERVA one.
    if (r.sucesso && !e().vozPadrao) {
        e().vozPadrao = novaVoz(FREQUENCIA_PADRAO, ALLEGRO_CHANNEL_CONF_2);
        ligaMixer(e().vozPadrao);
    }
    return r.sucesso;
}

ALLEGRO_MIXER* al_get_default_mixer(void) {
    chegada();
    return e().reservas > 0 ? &mixerPadrao : nullptr;
}

unsigned int al_get_mixer_frequency(const ALLEGRO_MIXER* mixer) {
    chegada();
    if (mixer != &mixerPadrao) erro("al_get_mixer_frequency: not a mixer");
    return FREQUENCIA_PADRAO;
}

ALLEGRO_CHANNEL_CONF al_get_mixer_channels(const ALLEGRO_MIXER* mixer) {
    chegada();
    if (mixer != &mixerPadrao) erro("al_get_mixer_channels: not a mixer");
    return ALLEGRO_CHANNEL_CONF_2;
}

ALLEGRO_VOICE* al_create_voice(unsigned int freq, ALLEGRO_AUDIO_DEPTH depth,
                               ALLEGRO_CHANNEL_CONF chanConf) {
    chegada();
    (void)depth;
    if (!e().audio) {
        erro("al_create_voice: audio is not installed");
        return nullptr;
    }
    // A failure asked for by the test is not misuse, so nothing is recorded.
    return e().falhaVoz ? nullptr : novaVoz(freq, chanConf);
}

void al_destroy_voice(ALLEGRO_VOICE* voice) {
    chegada();
    if (!voice || !vozValida(voice, "al_destroy_voice")) return;  // NULL is allowed
    voice->viva = false;
    // Suspends the plays without stopping them: attaching another voice lets them go on.
    if (e().vozDoMixer == voice) ligaMixer(nullptr);
    if (e().vozPadrao == voice) e().vozPadrao = nullptr;
}

bool al_attach_mixer_to_voice(ALLEGRO_MIXER* mixer, ALLEGRO_VOICE* voice) {
    chegada();
    if (mixer != &mixerPadrao || !e().reservas) {
        erro("al_attach_mixer_to_voice: not a mixer");
        return false;
    }
    if (!vozValida(voice, "al_attach_mixer_to_voice")) return false;
    // Refused without a misuse record: the mixer already has a voice, or the formats differ, such
    // as a 48000 Hz voice for this 44100 Hz mixer.
    if (e().vozDoMixer || voice->frequencia != FREQUENCIA_PADRAO ||
        voice->canais != ALLEGRO_CHANNEL_CONF_2)
        return false;
    ligaMixer(voice);
    return true;
}

ALLEGRO_VOICE* al_get_default_voice(void) {
    chegada();
    return e().vozPadrao;
}

// Destroys the old default voice, which suspends the plays if it fed the mixer. The new one is not
// attached here: the caller does that afterwards, since attaching is refused while the old voice
// still feeds the mixer.
void al_set_default_voice(ALLEGRO_VOICE* voice) {
    chegada();
    if (voice && !vozValida(voice, "al_set_default_voice")) return;
    if (e().vozPadrao) {
        ALLEGRO_VOICE* antiga = e().vozPadrao;
        e().vozPadrao = nullptr;
        al_destroy_voice(antiga);
    }
    e().vozPadrao = voice;
}

ALLEGRO_SAMPLE* al_load_sample(const char* filename) {
    return carregaArquivo<ALLEGRO_SAMPLE>(
        "al_load_sample", Recurso::SOM, filename, [&](Registro&, ALLEGRO_SAMPLE* s) {
            if (!s) return;
            // Without a duracao() for this exact name the sample lasts 0 s, so an unlooped play of
            // it ends at the instant it starts.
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
    // Set before anything can fail, so al_stop_sample recognises the id of a failed play.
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
        if (ocupa(t)) ++ocupados;
    // With 2 reserved and 2 held, a third play fails; suspended plays count as held. The failure
    // is still logged.
    r.sucesso = s && e().audio && ocupados < e().reservas;
    if (r.sucesso) {
        bool repete = loop == ALLEGRO_PLAYMODE_LOOP || loop == ALLEGRO_PLAYMODE_BIDIR;
        // A 3 s sample at speed 1.5 lasts 2 s. A speed of zero or less is not divided by and
        // leaves the length as it is.
        double dur = speed > 0 ? s->duracao / speed : s->duracao;
        Toque t{proximoToque++, s,
                repete ? std::numeric_limits<double>::infinity() : e().relogio + dur, false};
        // With no voice the play is accepted but waits with its whole length left, until
        // ligaMixer() gets a voice.
        if (!e().vozDoMixer) {
            t.suspenso = true;
            t.resta = t.fim - e().relogio;
        }
        e().toques.push_back(t);
        if (retId) {
            // The number of instances held, not a lasting slot; al_stop_sample looks plays up by
            // _id alone.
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
    // Asked before `parado` is set, or it would be false each time. Stopping a play that already
    // ended is no misuse: it is logged with `sucesso` false.
    r.sucesso = ocupa(*it);
    it->parado = true;
    anota(r);
}

}  // extern "C"

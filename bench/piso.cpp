// The floor the benchmark measures the game against: the least Allegro
// program that does what the game's menu does, in the game's order (sound
// first, then the first frame). The same window, the one reserved sample
// with the menu's music looping, one picture, and a blocking wait. A
// mouse-button release lights the green pad's rectangle (and the next one
// puts it out), redrawing that rectangle alone as the game redraws a pad,
// then plays the green pad's tone as the game does, so a click's way to the
// screen and to the ear can be timed here as in the game. The first light
// stops the music, as starting a game does.
// Started, like the game, in a folder holding its data; ended by a signal.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_image.h>

#include <cstdio>
#include <string>

#include "Janela.h"
#include "Tabuleiro.h"

using namespace tabuleiro;

namespace {

void mostraPad(ALLEGRO_BITMAP* imagem, bool aceso) {
    const Retangulo& r = PADS[VERDE].alvo;
    if (aceso) {
        al_set_clipping_rectangle(r.x0, r.y0, r.largura(), r.altura());
        al_clear_to_color(al_map_rgb(255, 255, 255));
        al_reset_clipping_rectangle();
    } else {
        al_draw_bitmap_region(imagem, r.x0, r.y0, r.largura(), r.altura(), r.x0, r.y0, 0);
    }
    al_flip_display();
}

}  // namespace

int main() {
    if (!al_init() || !al_init_image_addon() || !al_install_mouse()) {
        std::fprintf(stderr, "piso: Allegro did not start\n");
        return 1;
    }
    ALLEGRO_DISPLAY* tela = al_create_display(LARGURA, ALTURA);
    if (!tela) {
        std::fprintf(stderr, "piso: no display\n");
        return 1;
    }
    al_set_window_title(tela, TITULO);

    // The game's sound buffer.
    if (ALLEGRO_CONFIG* configuracao = al_get_system_config())
        al_set_config_value(configuracao, "pulseaudio", "buffer_size",
                            std::to_string(QUADROS_DE_SOM).c_str());
    ALLEGRO_SAMPLE* tom = nullptr;
    if (al_install_audio() && al_init_acodec_addon() && al_reserve_samples(1)) {
        ALLEGRO_SAMPLE* musica = al_load_sample(arquivo::MUSICA);
        if (musica) al_play_sample(musica, 1.0f, 0.0f, 1.0f, ALLEGRO_PLAYMODE_LOOP, nullptr);
        tom = al_load_sample(PADS[VERDE].som);
    } else {
        std::fprintf(stderr, "piso: no sound\n");
    }

    ALLEGRO_BITMAP* imagem = al_load_bitmap(arquivo::FUNDO_MENU);
    if (!imagem) {
        std::fprintf(stderr, "piso: cannot read %s\n", arquivo::FUNDO_MENU);
        return 1;
    }
    al_draw_bitmap(imagem, 0, 0, 0);
    al_flip_display();

    ALLEGRO_EVENT_QUEUE* fila = al_create_event_queue();
    al_register_event_source(fila, al_get_mouse_event_source());
    bool aceso = false;
    for (;;) {
        ALLEGRO_EVENT evento;
        al_wait_for_event(fila, &evento);
        if (evento.type == ALLEGRO_EVENT_MOUSE_BUTTON_UP) {
            aceso = !aceso;
            if (aceso) al_stop_samples();
            mostraPad(imagem, aceso);
            if (aceso && tom)
                al_play_sample(tom, PADS[VERDE].ganho, 0.0f, 1.0f, ALLEGRO_PLAYMODE_ONCE, nullptr);
        }
    }
}

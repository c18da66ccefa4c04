// Inside the browser's Allegro: the opaque Allegro types and what the parts
// share. Each handle is a number naming the object its JS side keeps (the
// canvas, the decoded picture, the AudioBuffer, the queue's events); the
// C++ side holds no pixels and no sound. Every al_* function is defined
// after the real header that declares it, so a signature that drifts from
// Allegro's fails to compile.
#ifndef CROMAVEL_WEB_INTERNO_H
#define CROMAVEL_WEB_INTERNO_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>

struct ALLEGRO_BITMAP {
    int id;
    int largura, altura;
    ALLEGRO_LOCKED_REGION regiao;  // handed out by a lock, never filled: al_get_pixel reads
    bool travada;
};
struct ALLEGRO_DISPLAY {
    ALLEGRO_BITMAP fundo;  // the back buffer
    ALLEGRO_EVENT_SOURCE fonte;
    int bandeiras;
};
struct ALLEGRO_FONT {
    int id;
    int tamanho;
};
struct ALLEGRO_SAMPLE {
    int id;
};
// The page's one sound output (the AudioContext's destination), and the
// default mixer that plays to it: their rate is the context's own.
struct ALLEGRO_VOICE {
    unsigned frequencia;
    ALLEGRO_CHANNEL_CONF canais;
    ALLEGRO_MIXER* mixer;
};
struct ALLEGRO_MIXER {
    unsigned frequencia;
    ALLEGRO_CHANNEL_CONF canais;
    ALLEGRO_VOICE* voz;
};
struct ALLEGRO_EVENT_QUEUE {
    int id;
};
struct ALLEGRO_CONFIG {
    int nada;
};

namespace web {

// The one window, or null.
ALLEGRO_DISPLAY* tela();
// The mouse's event source, or null before al_install_mouse.
ALLEGRO_EVENT_SOURCE* fonteDoMouse();

}  // namespace web

#endif

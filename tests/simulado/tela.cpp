// Start-up and the window: the system and its addons, the display, its
// title, icon and cursor, and the native message box.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_ttf.h>

#include "interno.h"

using namespace sim::interno;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace sim {

// These four setters only store a value; it takes effect when the matching Allegro call below
// reads it, so a test has to set it before that call. Each stays in force until something sets it
// again, because no call here resets it after use.
void falhaSistema(bool falha) { e().falhaSistema = falha; }
void falhaTela(bool falha) { e().falhaTela = falha; }
void caixaDemora(double segundos) { e().caixaDemora = segundos; }
void caixaResposta(int resposta) { e().caixaResposta = resposta; }

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

bool al_install_system(int version, int (*atexitPtr)(void (*)(void))) {
    chegada();
    (void)version;
    (void)atexitPtr;  // never registered: the process outlives every test
    bool ok = !e().falhaSistema;
    // Only success writes the flag: a failed install leaves it as it was, so a system already up
    // stays up. The outcome goes to instala either way.
    if (ok) e().sistema = true;
    instala("sistema", ok);
    return ok;
}

// The system's configuration exists once the system does; settings are
// taken and forgotten, as no simulated add-on reads them.
ALLEGRO_CONFIG* al_get_system_config(void) {
    chegada();
    // Static, so the pointer handed out stays valid for the rest of the process and repeated calls
    // give the same object.
    static ALLEGRO_CONFIG configuracao;
    return e().sistema ? &configuracao : nullptr;
}

void al_set_config_value(ALLEGRO_CONFIG* config, const char* section, const char* key,
                         const char* value) {
    chegada();
    (void)section;  // NULL names the global section
    // A NULL section passes, while the other three pointers are required. The value itself is not
    // kept.
    if (!config || !key || !value) erro("al_set_config_value: NULL config, key or value");
}

bool al_init_image_addon(void) {
    chegada();
    // Unlike the system, the four add-ons have no failure switch: each notes its name as installed
    // and reports success.
    instala("imagem", true);
    return true;
}
bool al_init_font_addon(void) {
    chegada();
    instala("fonte", true);
    return true;
}
bool al_init_ttf_addon(void) {
    chegada();
    instala("ttf", true);
    return true;
}
bool al_init_acodec_addon(void) {
    chegada();
    instala("acodec", true);
    return true;
}

// Display ---------------------------------------------------------------------

void al_set_new_display_flags(int flags) {
    chegada();
    // Affects displays created later. An existing one keeps the flags copied into it at creation.
    e().novasFlags = flags;
}

int al_get_new_display_flags(void) {
    chegada();
    return e().novasFlags;
}

ALLEGRO_DISPLAY* al_create_display(int w, int h) {
    chegada();
    confere();
    // The third argument decides success, and the callback fills in both the record and the
    // display.
    return criaRegistrada<ALLEGRO_DISPLAY>(Recurso::TELA, "", !e().falhaTela,
                                           [&](Registro& r, ALLEGRO_DISPLAY* d) {
                                               r.largura = w;
                                               r.altura = h;
                                               r.flags = e().novasFlags;
                                               // The record is filled before this exit, so a
                                               // refused window still shows what was asked: with
                                               // falhaTela set, a request for 800 by 600 records
                                               // 800, 600 and the flags, yet the current display
                                               // and target stay untouched.
                                               if (!d) return;
                                               d->largura = w;
                                               d->altura = h;
                                               d->flags = e().novasFlags;
                                               e().tela = d;
                                               e().fundo->itens = {};  // a new window starts blank
                                               e().outroBuffer = {};
                                               // Drawing goes to the window's background from here
                                               // on, with no separate call to choose a target.
                                               e().alvo = e().fundo;
                                           });
}

void al_destroy_display(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = libera<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_destroy_display");
    if (!d) return;
    // Destroying a display that is no longer the current one leaves the current one and the target
    // alone.
    if (e().tela == d) {
        e().tela = nullptr;
        // A target other than the window's background survives the display.
        if (e().alvo == e().fundo) e().alvo = nullptr;  // as al_set_target_bitmap(NULL)
    }
}

ALLEGRO_DISPLAY* al_get_current_display(void) {
    chegada();
    return e().tela;
}

int al_get_display_width(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_width");
    // The width requested at creation, or 0 when valida rejects the handle; height and flags below
    // follow the same pattern.
    return d ? d->largura : 0;
}

int al_get_display_height(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_height");
    return d ? d->altura : 0;
}

int al_get_display_flags(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_flags");
    return d ? d->flags : 0;
}

// One display at a time, so one source serves them all.
ALLEGRO_EVENT_SOURCE* al_get_display_event_source(ALLEGRO_DISPLAY* display) {
    chegada();
    return valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_event_source")
               ? sim::fonteTela()
               : nullptr;
}

void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_window_title");
    if (!title) erro("al_set_window_title: NULL title");
    // Nothing is recorded unless both the display and the title are usable.
    if (!d || !title) return;
    Registro r = novo(Tipo::TITULO);
    r.alvo = d;
    r.texto = title;
    anota(r);
}

void al_set_display_icon(ALLEGRO_DISPLAY* display, ALLEGRO_BITMAP* icon) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_display_icon");
    auto* b = valida<ALLEGRO_BITMAP>(icon, Recurso::IMAGEM, "al_set_display_icon");
    if (!d || !b) return;
    Registro r = novo(Tipo::ICONE);
    r.alvo = d;
    r.alca = b;
    // The record holds the bitmap's file as well as its handle, so an icon can be recognised by
    // either.
    r.arquivo = b->arquivo;
    anota(r);
}

bool al_set_system_mouse_cursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR cursorId) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_system_mouse_cursor");
    if (!d) return false;
    Registro r = novo(Tipo::CURSOR);
    r.alvo = d;
    // The cursor id travels in the general-purpose quantidade field.
    r.quantidade = cursorId;
    anota(r);
    return true;
}

// Native dialog -----------------------------------------------------------------

int al_show_native_message_box(ALLEGRO_DISPLAY* display, const char* title, const char* heading,
                               const char* text, const char* buttons, int flags) {
    chegada();
    confere();
    // A NULL display is accepted, as a box may have no parent window. The result is ignored, so a
    // bad handle does not stop the box from being recorded and answered.
    if (display) valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_show_native_message_box");
    if (!title) erro("al_show_native_message_box: NULL title");
    if (!heading) erro("al_show_native_message_box: NULL heading");
    if (!text) erro("al_show_native_message_box: NULL text");
    Registro r = novo(Tipo::CAIXA);
    r.alvo = display;
    r.titulo = title ? title : "";
    r.cabecalho = heading ? heading : "";
    r.texto = text ? text : "";
    // Tells NULL buttons from an empty string, since botoes ends up empty in both cases.
    r.comBotoes = buttons != nullptr;
    r.botoes = buttons ? buttons : "";
    r.flags = flags;
    r.quantidade = e().caixaResposta;
    // Noted before the clock moves, so the box comes ahead of anything recorded during the wait.
    anota(r);
    // Takes an absolute time, not a duration: with the clock at 10 and a delay of 2.5, it advances
    // to 12.5.
    avancaPara(e().relogio + e().caixaDemora);
    // The box lay over the window: closing it uncovers what it hid.
    expoeJanela();
    return e().caixaResposta;
}

}  // extern "C"

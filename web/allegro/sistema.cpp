// The library itself: start-up, its add-ons, its configuration and the
// program's rest. Nothing here can fail in a browser.
#include <emscripten.h>

#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include "interno.h"

namespace {

ALLEGRO_CONFIG configuracao{};

// A rest is a timer the page's clock runs: it stops while the tab is hidden
// and goes on from where it was when shown again.
EM_ASYNC_JS(void, descansa, (double segundos), { await Camada.tempo.espera(segundos * 1000); });

EM_JS(double, agora, (), { return performance.now() / 1000; });

}  // namespace

extern "C" {

bool al_install_system(int /*version*/, int (* /*atexit_ptr*/)(void (*)(void))) { return true; }
void al_uninstall_system(void) {}
bool al_init_image_addon(void) { return true; }
bool al_init_font_addon(void) { return true; }
bool al_init_ttf_addon(void) { return true; }
bool al_init_acodec_addon(void) { return true; }

// The page reads no configuration: the values are taken and forgotten.
ALLEGRO_CONFIG* al_get_system_config(void) { return &configuracao; }
void al_set_config_value(ALLEGRO_CONFIG*, const char*, const char*, const char*) {}

void al_rest(double seconds) { descansa(seconds > 0 ? seconds : 0); }
double al_get_time(void) { return agora(); }

}  // extern "C"

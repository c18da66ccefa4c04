// The browser under the game: the page's own texts in the player's
// language, from the game's catalogs. The display never goes away, and
// WebAudio has no sound server to lose.
#include <emscripten.h>

#include "Idioma.h"
#include "Plataforma.h"

namespace {

EM_JS(void, textosDaPagina,
      (const char* avisoSom, const char* fim, const char* denovo, const char* semArmazenamento), {
          Pagina.textos(UTF8ToString(avisoSom), UTF8ToString(fim), UTF8ToString(denovo),
                        UTF8ToString(semArmazenamento));
      });

EM_JS(bool, semCanvas2d, (), { return Camada.tela.sem2d(); });

}  // namespace

namespace plataforma {

void antesDaBiblioteca() {
    // TRANSLATORS: the web page's own lines: the one shown until the
    // player's first click or tap turns the sound on, the end page after
    // Leave with its button, and the one shown where the browser keeps no
    // record.
    textosDaPagina(traduz("Clique ou toque para ligar o som."), traduz("Até a próxima!"),
                   traduz("Jogar de novo"),
                   traduz("Este navegador não guarda dados: o recorde não será guardado."));
}

void vigiaATela() {}

std::string faltaParaAJanela() {
    // The window is the page's canvas, drawn through its 2D context: one a
    // browser may lack, or refuse (a privacy setting, a blocked GPU).
    if (semCanvas2d()) return traduz("este navegador não dá à página um canvas 2D");
    return "";
}

void vigiaOSom(void (* /*perdeu*/)(), bool (* /*voltou*/)()) {}

// The board stays 800x600 in page pixels: the canvas's backing store
// follows the screen's density by itself (tela.js), so text and edges are
// crisp at any pixel ratio without a larger window.
int escala(int /*largura*/, int /*altura*/) { return 1; }

// The browser's own decoder reads the pictures: one it cannot decode gives
// NULL, and nothing is left behind.
bool figuraLegivel(const std::string& /*caminho*/) { return true; }

}  // namespace plataforma

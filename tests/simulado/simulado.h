// The simulated Allegro: test-side controls. Test binaries link this library
// instead of the real Allegro, so the game's screens run on a virtual clock,
// read scripted mouse events, and leave a log of every call to assert on.
//
// Rules a test can rely on:
// - Nothing touches the disk, a window or a sound card (unless usaDisco).
// - Time moves only through al_rest, al_flip_display (PASSO_QUADRO each, or
//   up to the next refresh: see refresco),
//   al_wait_for_event(_timed) and an open message box (caixaDemora).
// - A scripted event is delivered at the first Allegro call made when the
//   clock is at or past its time (or while a wait moves the clock past it),
//   into every queue registered to its source at that moment. So script
//   events after the moment the screen's queue exists: sim::agora() + d.
// - Input can instead be scripted against what the code under test does
//   (see Momento): steps happen one at a time in script order, each at the
//   first call that meets its moment once the step before it has happened.
//   A step's events are delivered as a timed event's would be, stamped then.
// - Misuse that real Allegro would crash or assert on (NULL, released or
//   unknown handles, drawing with no target, reserving samples without audio)
//   is recorded in erros() instead; a test expects it to stay empty. NULL is
//   accepted only where the manual allows it: al_destroy_bitmap,
//   al_destroy_font, al_set_target_bitmap, and the display and buttons of
//   al_show_native_message_box. Destroying a NULL sample, queue or display
//   is misuse, as the manual promises nothing for those.
// - Before any display the back buffer still exists and is the target, so a
//   screen can draw and flip without one; al_get_current_display stays NULL.
// - The display has an event source of its own (al_get_display_event_source,
//   also fonteTela()). A window event is scripted with eventoDaTela. An
//   expose means the window was covered and uncovered: what it showed is
//   lost (mostrado() is empty until the next flip) whatever its flags, and
//   the event itself is sent only by a display made with
//   ALLEGRO_GENERATE_EXPOSE_EVENTS, as Allegro does. Closing a message box
//   uncovers the window the same way.
// - A runaway screen throws std::runtime_error (clock past limiteTempo, a
//   wait nothing will ever satisfy, too many calls with the clock stopped,
//   an oversized log) so it fails its own test instead of hanging.
#ifndef CROMAVEL_SIMULADO_H
#define CROMAVEL_SIMULADO_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace sim {

// Seconds each al_flip_display takes on the virtual clock.
constexpr double PASSO_QUADRO = 0.001;
// A display whose flip waits for the screen's refresh, as most do: each
// flip returns at the next multiple of `periodo` seconds after the clock
// (two flips within one refresh: the second waits for the one after). 0,
// the default: every flip takes PASSO_QUADRO.
void refresco(double periodo);
// Gap between the press and the release of clique().
constexpr double DURACAO_CLIQUE = 0.01;
// Back buffer size while no display exists.
constexpr int LARGURA_PADRAO = 800;
constexpr int ALTURA_PADRAO = 600;
// Size of a loaded image whose size is neither declared nor read from disk.
constexpr int LADO_PADRAO_IMAGEM = 64;
// Pixel colour of a loaded image that has none declared (see corDaImagem).
constexpr int CINZA_PADRAO = 128;
// Default guards against runaway screens.
constexpr double LIMITE_TEMPO_PADRAO = 3600.0;  // a virtual hour: more than any one game needs
constexpr long LIMITE_CHAMADAS_PADRAO = 1000000;
constexpr size_t LIMITE_REGISTRO = 1000000;

// Kinds of handle the library hands out.
enum class Recurso { IMAGEM, SOM, FONTE, FILA, TELA };

// What a log record is about; which fields matter is listed per kind.
// clang-format off
enum class Tipo {
    INSTALA,      // arquivo = "sistema" "imagem" "fonte" "ttf" "mouse" "audio" "acodec"; sucesso
    DESINSTALA,   // arquivo = "audio"
    CARGA,        // load or create: recurso, arquivo ("" when created), alca (null on failure), sucesso, largura/altura, tamanho and flags (fonts),
                  // flags (created bitmaps: the new bitmap flags then)
    LIBERA,       // release: recurso, arquivo, alca
    ALVO,         // target set: alca = bitmap (null allowed), naTela
    TRAVA,        // al_lock_bitmap(_region): alca = bitmap, arquivo, naTela = it is the back buffer, alvo = the target then,
                  // x, y, largura/altura = the region, sucesso
    DESTRAVA,     // al_unlock_bitmap: alca = bitmap, arquivo, naTela
    LIMPA,        // al_clear_to_color: cor, alvo, naTela
    DESENHO,      // al_draw_bitmap, al_draw_scaled_bitmap (of a whole bitmap): arquivo, alca = bitmap drawn, x, y,
                  // largura/altura (its size where drawn), escala, flags, alvo, naTela
    TEXTO,        // al_draw_text(f): arquivo = font file, tamanho, cor, x, y, flags = alignment, texto, alca = font, alvo, naTela
    MOSTRA,       // al_flip_display
    PAUSA,        // al_rest: segundos
    ESPERA,       // al_wait_for_event(_timed): alca = queue, segundos (-1 when untimed), quantidade = events
                  // already queued, sucesso = an event came
    REGISTRA,     // al_register_event_source: alca = queue, alvo = source
    DESREGISTRA,  // al_unregister_event_source: alca = queue, alvo = source
    RESERVA,      // al_reserve_samples: quantidade, sucesso
    TOQUE,        // al_play_sample: arquivo, alca = sample, ganho, pan, velocidade, modo, comId, sucesso
    PARA,         // al_stop_sample: arquivo, alca = sample, sucesso = it was still sounding
    CAIXA,        // al_show_native_message_box: alvo = display, titulo, cabecalho, texto, botoes, comBotoes, flags, quantidade = answer
    TITULO,       // al_set_window_title: alvo = display, texto
    ICONE,        // al_set_display_icon: alvo = display, alca = bitmap, arquivo
    CURSOR,       // al_set_system_mouse_cursor: alvo = display, quantidade = cursor id
    JANELA,       // an event of the window came: alvo = display, quantidade = event type, sucesso = the
                  // display sends it (an expose needs ALLEGRO_GENERATE_EXPOSE_EVENTS)
    VOZ,          // the default mixer's voice changed: alca = the voice it plays to now (null: none), texto =
                  // the files sounding then, by spaces
    SERVIDOR,     // the sound server: arquivo = "vigia" (the watch began), "perdeu" or "voltou" (told to the
                  // watch; sucesso = what it answered)
};
// clang-format on

// A colour as 0-255 ints.
struct Cor {
    int r = 0, g = 0, b = 0, a = 255;
};
bool operator==(const Cor& a, const Cor& b);
inline bool operator!=(const Cor& a, const Cor& b) { return !(a == b); }
Cor cor(ALLEGRO_COLOR c);

// One call. Also the item type of the screen model (LIMPA, DESENHO, TEXTO).
struct Registro {
    double t = 0;  // virtual time of the call
    Tipo tipo = Tipo::MOSTRA;
    Recurso recurso = Recurso::IMAGEM;
    std::string arquivo;         // file of the bitmap/font/sample, or a subsystem name
    const void* alca = nullptr;  // the handle the call is about
    const void* alvo = nullptr;  // where it goes: target bitmap, display, or event source
    bool naTela = false;         // drawn on the back buffer rather than on a bitmap
    float x = 0, y = 0;
    int flags = 0;
    int tamanho = 0;              // font size
    int largura = 0, altura = 0;  // created bitmap or display
    float escala = 1;             // DESENHO, TEXTO: times its own size, as drawn (scaled)
    Cor cor;
    std::string texto;  // text drawn, window title, message-box text
    std::string titulo, cabecalho, botoes;
    bool comBotoes = false;  // buttons was not NULL
    float ganho = 0, pan = 0, velocidade = 0;
    ALLEGRO_PLAYMODE modo = ALLEGRO_PLAYMODE_ONCE;
    bool comId = false;  // play got a non-NULL id pointer
    bool sucesso = true;
    double segundos = 0;
    int quantidade = 0;
};
std::string nome(Tipo tipo);
std::string nome(Recurso recurso);
std::string descreve(const Registro& r);
std::ostream& operator<<(std::ostream& os, const Registro& r);
inline void PrintTo(const Registro& r, std::ostream* os) { *os << r; }

// A handle not yet released.
struct Vivo {
    Recurso recurso;
    std::string arquivo;  // "" for a created bitmap
    const void* alca;
    bool criada;  // a created (not loaded) bitmap
};

// Fresh state: clock 0, empty log and script, no failures, no handles,
// no display, nothing installed, back buffer as target. Call in SetUp.
void reinicia();
// Between runs of one long test (game after game): drops the log, the
// frames kept and every released handle, so the simulator's memory stays
// flat; what is installed, alive or scripted stays. A pointer to a handle
// dropped here is no longer recognised as released: call it only where the
// code under test holds none.
void descartaHistorico();
size_t guardadas();  // handle objects kept, alive or released

// Clock.
double agora();                      // the virtual clock, in seconds
void limiteTempo(double segundos);   // throw once the clock would pass this
void limiteChamadas(long chamadas);  // throw after this many calls with the clock stopped

// Scripted events; t is absolute virtual time.
void pressiona(double t, int x, int y, int botao = 1);  // mouse button down
void solta(double t, int x, int y, int botao = 1);      // mouse button up
void clique(double t, int x, int y, int botao = 1);     // down at t, up at t + DURACAO_CLIQUE
void move(double t, int x, int y);                      // mouse axes
void evento(double t, ALLEGRO_EVENT ev);                // any event; source defaults to the mouse
ALLEGRO_EVENT_SOURCE* fonteMouse();                     // the mouse source, installed or not
// An event of the window of this type (ALLEGRO_EVENT_DISPLAY_EXPOSE, _CLOSE,
// ...), about the whole window; lost when no display exists then.
void eventoDaTela(double t, ALLEGRO_EVENT_TYPE tipo);
ALLEGRO_EVENT_SOURCE* fonteTela();  // the display's source, whatever the display
size_t pendentes();                 // scripted events not delivered yet, and steps not happened yet

// A moment in the flow of the code under test, for input scripted against
// what the code does rather than against the clock: a player who clicks
// when the game waits for a click, not a thousand frames after the start.
struct Momento {
    enum class Chamada { JUNTO, ESPERA, LEITURA, PAUSA, DESENHO, CRIACAO_DE_FILA };
    Chamada chamada = Chamada::JUNTO;
    double segundos = 0;      // PAUSA
    double folga = 0;         // PAUSA: how much shorter it may be
    std::string arquivo;      // DESENHO
    bool deFilaNova = false;  // ESPERA, LEITURA: see emFilaNova

    // Only on a queue created since the step was armed (the step before it
    // happened, perhaps in that queue's own creation): the code's fresh
    // queue, not the one it was reading then.
    Momento emFilaNova() const;
};
Momento naEspera();   // al_wait_for_event(_timed) on an empty queue
Momento naLeitura();  // any look at a queue: is it empty, take, wait
// al_rest of this length (to a microsecond), or up to `folga` shorter: a
// rest kept on a clock (until a deadline) loses the flips' time before it.
Momento naPausa(double segundos, double folga = 0);
Momento noDesenho(const std::string& arquivo);  // al_draw_bitmap of a picture loaded from it
Momento naCriacaoDeFila();                      // al_create_event_queue, before the queue exists
Momento junto();  // in the same call as the step before (first: the next call)

// Steps, in script order. A step is armed when the one before it has
// happened (the first when scripted) and happens at the first later call
// that meets its moment, before the call does its work; a step armed during
// a call waits for the next one, except junto().
void pressiona(const Momento& quando, int x, int y, int botao = 1);
void solta(const Momento& quando, int x, int y, int botao = 1);
void clique(const Momento& quando, int x, int y, int botao = 1);  // down and up, both then
void move(const Momento& quando, int x, int y);                   // mouse axes
void eventoDaTela(const Momento& quando, ALLEGRO_EVENT_TYPE tipo);
void deixaPassar(const Momento& quando);  // only lets the moment go by
// The sound server goes away, or answers again, as the platform's watch
// (plataforma::vigiaOSom) would tell the game: on the watch's own thread in
// the real game, here at the moment's call, before its work. Nothing is told
// without a watch; a return only after a loss, and until the watch is told
// the sound is back.
void perdeServidor(const Momento& quando);
void voltaServidor(const Momento& quando);
// The code under test stops there, as if it crashed: that call throws
// std::runtime_error, and so do later calls that would carry on (loads,
// drawing, reads, waits, rests, flips) until reinicia; releases never throw.
void interrompe(const Momento& quando);

// Log.
const std::vector<Registro>& registro();  // every call, in order
void limpaRegistro();
std::vector<Registro> doTipo(Tipo tipo);
std::vector<Registro> doTipo(const std::vector<Registro>& lista, Tipo tipo);
std::vector<Registro> desenhos();  // DESENHO records
std::vector<Registro> textos();    // TEXTO records
std::vector<Registro> toques();    // TOQUE records
std::vector<Registro> pausas();    // PAUSA records
// Files of its DESENHO items.
std::vector<std::string> arquivos(const std::vector<Registro>& lista);
std::vector<std::string> escritos(const std::vector<Registro>& lista);  // texts of its TEXTO items

// Screen model: LIMPA/DESENHO/TEXTO items drawn since the target's last
// clear. A created bitmap drawn onto another target brings its own items
// (shifted by x, y), not an item of itself; one that covers the whole target
// from (0,0), like a frame bitmap, replaces the target's items, and so does a
// covering JPEG (opaque) image. Drawn scaled (al_draw_scaled_bitmap, of the
// whole bitmap only), its items come scaled about its origin: places, sizes
// and escala. The back buffer is the display's size. By default a flip
// keeps the back buffer.
std::vector<Registro> quadro();                          // back buffer now
std::vector<Registro> mostrado();                        // back buffer at the last flip
std::vector<Registro> conteudo(ALLEGRO_BITMAP* imagem);  // any bitmap's items
// What a flip leaves in the back buffer, as displays differ: the frame just
// shown (MANTEM, the default), the frame shown before it (TROCA: two buffers
// swapped; blank at first), or garbage (DESCARTA: a clear to LIXO).
enum class Flip { MANTEM, TROCA, DESCARTA };
void aposFlip(Flip modo);
// The garbage of a discarding display: a colour no picture of the game has.
constexpr Cor LIXO = {255, 0, 255, 255};
// Keep a copy of every frame shown (off by default: long animations make many).
void guardaQuadros(bool guarda = true);
const std::vector<std::vector<Registro>>& quadrosMostrados();
// al_get_pixel sees the topmost clear or image at the point (text is not
// seen); a loaded image is one flat colour, this one (default opaque
// CINZA_PADRAO grey; alpha 0 lets what is under it show). Never drawn: 0,0,0,0.
// As in the real library, which reads from the framebuffer bound at the
// time, the back buffer read (or locked) while another bitmap is the target
// shows that bitmap; a locked bitmap is read as it was when locked.
void corDaImagem(const std::string& arquivo, Cor cor);

// Handle accounting.
const std::vector<std::string>& erros();                  // misuse, in order
std::vector<Vivo> vivos(bool incluiTelaEQuadros = true);  // alive handles, oldest first
int vivosDe(Recurso recurso);
::testing::AssertionResult semErros();
::testing::AssertionResult semVazamentos(bool incluiTelaEQuadros = true);

// Failure injection (each stays until reinicia; pass false to undo).
void falhaArquivo(const std::string& arquivo, bool falha = true);  // that load returns NULL
void falhaSistema(bool falha = true);                              // al_install_system false
void falhaTela(bool falha = true);                                 // al_create_display NULL
void falhaAudio(bool falha = true);                                // al_install_audio false
void falhaReserva(bool falha = true);                              // al_reserve_samples false
void falhaMouse(bool falha = true);                                // al_install_mouse false
// al_create_event_queue NULL, after `depoisDe` more.
void falhaFila(bool falha = true, int depoisDe = 0);
void falhaCriaImagem(bool falha = true);  // al_create_bitmap NULL
// Loads succeed only for files present relative to the cwd; image sizes
// are read from PNG/JPEG headers.
void usaDisco(bool usa);
void tamanho(const std::string& arquivo, int largura, int altura);  // size of a loaded image

// Audio.
void duracao(const std::string& arquivo, double segundos);  // play length at speed 1 (default 0)
std::vector<std::string> soando();                          // files sounding now, oldest first
// Reserving samples makes the default mixer and a voice for it. Without a
// voice, plays stand still (soando() is empty) and go on when it is back.
bool comVoz();                     // the default mixer plays to a live voice
void falhaVoz(bool falha = true);  // al_create_voice NULL

// The desktop's scale plataforma::escala gives (1 by default).
void escalaDaTela(int escala);

// Message box.
void caixaDemora(double segundos);  // clock advance while a box is open
void caixaResposta(int resposta);   // what it returns (default 1)

// Base fixture: fresh state before, no misuse after.
class Teste : public ::testing::Test {
protected:
    void SetUp() override { reinicia(); }
    void TearDown() override { EXPECT_TRUE(semErros()); }
};

}  // namespace sim

#endif

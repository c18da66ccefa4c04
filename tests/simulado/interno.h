// Inside the simulated Allegro: the opaque Allegro types, the one state every
// part shares, and the helpers each simulated call starts with. Only the
// simulator's own files include this; tests see simulado.h. Every al_*
// function is defined after the real header that declares it, so a
// signature that drifts from Allegro's fails to compile; and only the ones
// the game or a test links to are there.
#ifndef CROMAVEL_SIMULADO_INTERNO_H
#define CROMAVEL_SIMULADO_INTERNO_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>

#include <cstdarg>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "simulado.h"

// The opaque Allegro types, defined here only. Every handle is kept in memory
// until reinicia or descartaHistorico (see todas()), so a stale pointer can be
// recognised and reported instead of read after free.
struct Alca {
    virtual ~Alca() = default;
    sim::Recurso recurso = sim::Recurso::IMAGEM;
    std::string arquivo;
    bool vivo = true;
    long serie = 0;  // order of creation
};

// What a bitmap holds: the first `n` items of a list that other bitmaps and
// the frames shown may share. Drawing only appends, so a view stays true
// while another appends past it; appending where another already went
// further copies the view's part first. Sharing and showing cost nothing,
// so a long animation does not copy its frame at every flip.
struct Itens {
    std::shared_ptr<std::vector<sim::Registro>> lista;
    size_t n = 0;

    const sim::Registro& operator[](size_t i) const { return (*lista)[i]; }
    std::vector<sim::Registro> copia() const {
        if (!lista) return {};
        return std::vector<sim::Registro>(lista->begin(),
                                          lista->begin() + static_cast<std::ptrdiff_t>(n));
    }
    void acrescenta(const sim::Registro& r) {
        if (!lista || lista->size() != n)
            lista = std::make_shared<std::vector<sim::Registro>>(copia());
        lista->push_back(r);
        ++n;
    }
};

struct ALLEGRO_BITMAP : Alca {
    bool criada = false;  // al_create_bitmap
    bool fundo = false;   // the back buffer
    bool opaca = false;   // covers what is under it
    int largura = 0, altura = 0;
    Itens itens;
    bool travada = false;                                // al_lock_bitmap(_region)
    int travaX = 0, travaY = 0, travaL = 0, travaA = 0;  // the region locked
    Itens lidos;                                         // what reads see while it is locked
    ALLEGRO_LOCKED_REGION regiao{};                      // handed out by the lock, never filled
};
struct ALLEGRO_FONT : Alca {
    int tamanho = 0;
};
struct ALLEGRO_SAMPLE : Alca {
    double duracao = 0;
};
struct ALLEGRO_EVENT_QUEUE : Alca {
    std::vector<ALLEGRO_EVENT_SOURCE*> fontes;
    std::deque<ALLEGRO_EVENT> eventos;
};
struct ALLEGRO_DISPLAY : Alca {
    int largura = 0, altura = 0;
    int flags = 0;  // al_set_new_display_flags at its creation
};
struct ALLEGRO_CONFIG {};  // one, never a handle: see al_get_system_config
// Voices live until reinicia, so a stale one is recognised; the default mixer
// is one, never a handle, and exists while samples are reserved.
struct ALLEGRO_VOICE {
    unsigned frequencia = 0;
    ALLEGRO_CHANNEL_CONF canais = ALLEGRO_CHANNEL_CONF_2;
    bool viva = true;
};
struct ALLEGRO_MIXER {};

namespace sim::interno {

// One play of a sample. While the mixer has no voice it stands still, still
// playing as far as Allegro is concerned, with `resta` seconds to go.
struct Toque {
    int id;
    ALLEGRO_SAMPLE* som;
    double fim;  // infinity while looping
    bool parado;
    bool suspenso = false;
    double resta = 0;
};

// An event on its way to the queues registered to `origem`.
struct Pendente {
    ALLEGRO_EVENT ev;
    ALLEGRO_EVENT_SOURCE* origem;
};

// A step scripted against a moment: its events, or the code's interruption.
struct Passo {
    Momento quando;
    std::vector<Pendente> eventos;
    bool interrompe = false;
    // The sound server goes away (-1) or answers again (+1).
    int servidor = 0;
};

// What a simulated call is, for matching it against the next step's moment.
struct Ocorrencia {
    Momento::Chamada chamada;
    double segundos = 0;                        // PAUSA
    const std::string* arquivo = nullptr;       // DESENHO
    const ALLEGRO_EVENT_QUEUE* fila = nullptr;  // ESPERA, LEITURA
    bool filaVazia = false;                     // ESPERA
};

struct Estado {
    double relogio = 0;
    double limiteTempo = LIMITE_TEMPO_PADRAO;
    long limiteChamadas = LIMITE_CHAMADAS_PADRAO;
    long chamadasParado = 0;
    bool abortado = false;
    std::string motivo;

    bool sistema = false, mouse = false, audio = false;
    int reservas = 0;
    // The voices made, the default one, and the one the default mixer plays
    // to (none: silence).
    std::vector<std::unique_ptr<ALLEGRO_VOICE>> vozes;
    ALLEGRO_VOICE* vozPadrao = nullptr;
    ALLEGRO_VOICE* vozDoMixer = nullptr;
    bool falhaVoz = false;
    // The platform's watch of the sound server (plataforma::vigiaOSom).
    void (*perdeu)() = nullptr;
    bool (*voltou)() = nullptr;
    bool servidorPerdido = false;

    bool falhaSistema = false, falhaTela = false, falhaAudio = false, falhaReserva = false,
         falhaMouse = false, falhaFila = false, falhaCriaImagem = false, usaDisco = false;
    int filasAntesDaFalha = 0;  // queues still made before falhaFila bites
    std::set<std::string> falhos;
    std::map<std::string, double> duracoes;
    std::map<std::string, std::pair<int, int>> tamanhos;
    std::map<std::string, Cor> coresImagem;
    int novasFlags = 0;  // al_set_new_display_flags
    Flip aposFlip = Flip::MANTEM;
    double refresco = 0;       // seconds between refreshes a flip waits for; 0: PASSO_QUADRO each
    int escala = 1;            // the desktop's (plataforma::escala)
    int novasFlagsImagem = 0;  // al_set_new_bitmap_flags
    bool guardaQuadros = false;
    std::vector<std::vector<Registro>> quadrosMostrados;
    Itens outroBuffer;  // the other back buffer while flips swap (Flip::TROCA)
    double caixaDemora = 0;
    int caixaResposta = 1;

    std::vector<Registro> registro;
    std::vector<std::string> erros;

    std::unordered_map<const void*, Alca*> alcas;  // this test's handles, dead or alive
    ALLEGRO_BITMAP* fundo = nullptr;
    ALLEGRO_BITMAP* alvo = nullptr;
    ALLEGRO_DISPLAY* tela = nullptr;
    Itens mostrado;

    std::multimap<double, Pendente> roteiro;  // equal times keep script order
    std::vector<ALLEGRO_EVENT_QUEUE*> filas;  // alive, oldest first
    std::vector<Toque> toques;

    // Steps: the first is armed since call number `armadoNa`, when the last
    // handle made was number `serieAoArmar`.
    std::deque<Passo> passos;
    long chamadas = 0;  // simulated calls so far
    long armadoNa = 0;
    long serieAoArmar = 0;
};

// The state, made on first use and never destroyed: game objects with static
// lifetime may release handles after main returns.
Estado& e();

// Every simulated call starts with chegada(): the back buffer exists, and
// events now due reach their queues. Calls never made by destructors then
// run confere(), which throws for a runaway screen (a throw during unwinding
// would end the process).
void chegada();
void confere();
[[noreturn]] void aborta(const std::string& motivo);

// Misuse, recorded in erros() with the time.
__attribute__((format(printf, 1, 2))) void erro(const char* fmt, ...);
std::string formata(const char* fmt, va_list args);

// Handles made so far, counting every test (see Alca::serie).
long serieAtual();

// A log record of this kind, stamped now; anota appends it to the log.
Registro novo(Tipo tipo);
void anota(const Registro& r);

// Handles. registra keeps a new one; valida gives the live handle behind
// `p`, or NULL after recording why it is unusable; libera also marks it
// released and logs it.
Alca* registra(std::unique_ptr<Alca> alca, Recurso recurso, const std::string& arquivo);
Alca* validaAlca(const void* p, Recurso recurso, const char* funcao);
Alca* liberaAlca(const void* p, Recurso recurso, const char* funcao);
const char* nomeRecurso(Recurso recurso);

template <class T>
T* cria(Recurso recurso, const std::string& arquivo) {
    return static_cast<T*>(registra(std::make_unique<T>(), recurso, arquivo));
}
// Every load or creation: one CARGA record and, when it succeeds, a new
// handle. `preenche(r, alca)` adds what the kind keeps; alca is NULL when
// the load failed.
template <class T, class Preenche>
T* criaRegistrada(Recurso recurso, const std::string& arquivo, bool sucesso, Preenche&& preenche) {
    Registro r = novo(Tipo::CARGA);
    r.recurso = recurso;
    r.arquivo = arquivo;
    r.sucesso = sucesso;
    T* alca = sucesso ? cria<T>(recurso, arquivo) : nullptr;
    preenche(r, alca);
    r.alca = alca;
    anota(r);
    return alca;
}
template <class T>
T* valida(const void* p, Recurso recurso, const char* funcao) {
    return static_cast<T*>(validaAlca(p, recurso, funcao));
}
template <class T>
T* libera(const void* p, Recurso recurso, const char* funcao) {
    return static_cast<T*>(liberaAlca(p, recurso, funcao));
}

// An INSTALA record.
void instala(const char* nome, bool sucesso);

// Clock and script: events due by t reach their queues; the clock moves to
// t, delivering what falls due on the way.
void entregaAte(double t);
void avancaPara(double t);
// The window is covered and uncovered now: an expose of the display, as
// sim::eventoDaTela would bring one.
void expoeJanela();
// The first scripted event that would reach `fila`, or the script's end.
std::multimap<double, Pendente>::iterator proximoPara(ALLEGRO_EVENT_QUEUE* fila);
// Each call that a moment can name reports itself here, after its handles
// are checked and before it does its work: the next step may happen now.
void acontece(const Ocorrencia& o);

// Disk: whether a load of `arquivo` succeeds, and a loaded picture's size
// and opacity.
bool carregavel(const char* arquivo);
void medeImagem(const char* arquivo, ALLEGRO_BITMAP* b);

// A load by file name, for which a NULL name is misuse.
template <class T, class Preenche>
T* carregaArquivo(const char* funcao, Recurso recurso, const char* arquivo, Preenche&& preenche) {
    chegada();
    confere();
    if (!arquivo) {
        erro("%s: NULL file name", funcao);
        return nullptr;
    }
    return criaRegistrada<T>(recurso, arquivo, carregavel(arquivo), preenche);
}

// Screen: the bitmap drawn on, NULL after recording that there is none.
ALLEGRO_BITMAP* alvoAtual(const char* funcao);
// What a read of `b` sees now: the back buffer is read through the target.
const Itens& leitura(const ALLEGRO_BITMAP* b);
// Locks that region of `b` (already checked), or gives NULL if it is locked.
ALLEGRO_LOCKED_REGION* trava(ALLEGRO_BITMAP* b, int x, int y, int largura, int altura);
int larguraDe(const ALLEGRO_BITMAP* b);
int alturaDe(const ALLEGRO_BITMAP* b);

// Audio. A play sounds while its sample lives, it has time left and the
// mixer has a voice; it holds its instance while it would sound with one.
bool soa(const Toque& t);
bool ocupa(const Toque& t);
void paraTudo();
// A step's change of the sound server (Passo::servidor), told to the watch.
void mudaServidor(int servidor);

}  // namespace sim::interno

#endif

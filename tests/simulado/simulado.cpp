// The simulated Allegro. Every al_* function here is defined against the real
// headers, so a signature that drifts from Allegro's fails to compile.
#include "simulado.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

using sim::Recurso;
using sim::Registro;
using sim::Tipo;

// The opaque Allegro types, defined here only. Every handle is kept in memory
// until reinicia or descartaHistorico (see todas()), so a stale pointer can be
// recognised and reported instead of read after free.
struct Alca {
    // Virtual because todas() destroys handles through Alca pointers; without it the lists and
    // queues of the derived types would not be destroyed properly.
    virtual ~Alca() = default;
    Recurso recurso = Recurso::IMAGEM;
    std::string arquivo;
    // Cleared by libera while the object stays in memory. This flag is how valida tells a released
    // handle from a usable one.
    bool vivo = true;
    // Creation order, counted across handle types. vivos sorts by it, since alcas is unordered.
    long serie = 0;
};

// What a bitmap holds: the first `n` items of a list that other bitmaps and
// the frames shown may share. Drawing only appends, so a view stays true
// while another appends past it; appending where another already went
// further copies the view's part first. Sharing and showing cost nothing,
// so a long animation does not copy its frame at every flip.
struct Itens {
    // Null until the first append, which stands for an empty list.
    std::shared_ptr<std::vector<Registro>> lista;
    // May be smaller than the list's size once another view has appended. Items from n onwards
    // belong to other views and must not be read through this one.
    size_t n = 0;

    bool vazio() const { return n == 0; }
    // Unchecked: i must be below n. The reference holds until something appends to the shared
    // vector, which may then move its items.
    const Registro& operator[](size_t i) const { return (*lista)[i]; }
    std::vector<Registro> copia() const {
        if (!lista) return {};
        return std::vector<Registro>(lista->begin(), lista->begin() + static_cast<std::ptrdiff_t>(n));
    }
    // Takes the short way only when this view ends where the list ends. Say two views share three
    // items: the first to append finds size 3 equal to its n and pushes the fourth in place. The
    // second then finds size 4 against its n of 3, copies its own three into a new list and pushes
    // there, so neither sees the other's item.
    void acrescenta(const Registro& r) {
        if (!lista || lista->size() != n) {
            auto propria = std::make_shared<std::vector<Registro>>(copia());
            lista = std::move(propria);
        }
        lista->push_back(r);
        ++n;
    }
};

// criada and fundo mark bitmaps that the game draws into. Drawing one of them hands over its
// items, while drawing a loaded picture adds a single DESENHO item; al_draw_bitmap makes that
// choice.
struct ALLEGRO_BITMAP : Alca {
    bool criada = false;  // al_create_bitmap
    bool fundo = false;   // the back buffer
    bool opaca = false;   // covers what is under it
    // Not used for the back buffer, whose size comes from the display through larguraDe and
    // alturaDe.
    int largura = 0, altura = 0;
    Itens itens;
};
struct ALLEGRO_FONT : Alca {
    int tamanho = 0;
};
struct ALLEGRO_SAMPLE : Alca {
    // Seconds at normal speed. With 0 a play ends at the instant it starts, so it takes up none of
    // the reserved places.
    double duracao = 0;
};
struct ALLEGRO_EVENT_QUEUE : Alca {
    // Holds a source at most once; al_register_event_source checks before adding.
    std::vector<ALLEGRO_EVENT_SOURCE*> fontes;
    std::deque<ALLEGRO_EVENT> eventos;
};
struct ALLEGRO_DISPLAY : Alca {
    int largura = 0, altura = 0;
};

namespace {

// One successful al_play_sample. Entries stay in the list after the sound ends, so that stopping a
// finished sound is told apart from stopping an unknown id.
struct Toque {
    int id;
    // Not owned: the sample lives in todas(). An entry must leave the list before its sample is
    // freed, which is why descartaHistorico drops plays first.
    ALLEGRO_SAMPLE* som;
    double fim;  // infinity while looping
    bool parado;
};

struct Pendente {
    ALLEGRO_EVENT ev;
    ALLEGRO_EVENT_SOURCE* origem;
};

// What a test can change or observe sits here with a default value, and reinicia replaces the
// whole object, so a new field is reset without further work. What must outlive a test stays
// outside: the series counter, the play ids, the mouse source and the owning list.
struct Estado {
    double relogio = 0;
    double limiteTempo = sim::LIMITE_TEMPO_PADRAO;
    long limiteChamadas = sim::LIMITE_CHAMADAS_PADRAO;
    // Calls to confere since the clock last moved; avancaPara sets it back to 0.
    long chamadasParado = 0;
    // Once set, confere throws motivo again at each call, so a screen that swallows the first
    // exception cannot carry on.
    bool abortado = false;
    std::string motivo;

    // sistemaEncerrado is not the opposite of sistema: it is set by an uninstall that follows an
    // install. exigeSistema looks at it alone, so calls made before the first install are not
    // reported.
    bool sistema = false, sistemaEncerrado = false, mouse = false, audio = false;
    int reservas = 0;
    int novasFlagsImagem = 0, novasFlagsTela = 0;

    bool falhaSistema = false, falhaTela = false, falhaAudio = false, falhaReserva = false,
         falhaMouse = false, falhaFila = false, falhaCriaImagem = false, usaDisco = false;
    int filasAntesDaFalha = 0;  // queues still made before falhaFila bites
    // File names whose loading must fail. They win over usaDisco and over a size or duration given
    // for the same name.
    std::set<std::string> falhos;
    std::map<std::string, double> duracoes;
    std::map<std::string, std::pair<int, int>> tamanhos;
    std::map<std::string, sim::Cor> coresImagem;
    bool trocaBuffers = false;
    bool guardaQuadros = false;
    std::vector<std::vector<Registro>> quadrosMostrados;
    Itens outroBuffer;  // the other back buffer while flips swap
    double caixaDemora = 0;
    int caixaResposta = 1;

    std::vector<Registro> registro;
    std::vector<std::string> erros;

    // Looked up by address, so a pointer from the game is compared and not followed until it is
    // known to be one of these.
    std::unordered_map<const void*, Alca*> alcas;  // this test's handles, dead or alive
    ALLEGRO_BITMAP* fundo = nullptr;
    // Null when there is no target; drawing then records a misuse and does nothing.
    ALLEGRO_BITMAP* alvo = nullptr;
    ALLEGRO_DISPLAY* tela = nullptr;
    // What the last flip showed. It shares its list with the back buffer, and its own count keeps
    // later drawing out of view.
    Itens mostrado;

    std::multimap<double, Pendente> roteiro;  // equal times keep script order
    std::vector<ALLEGRO_EVENT_QUEUE*> filas;   // alive, oldest first
    // Plays in starting order, finished and stopped ones included; soa tells which still sound.
    std::vector<Toque> toques;
};

// Never destroyed: game objects with static lifetime may release handles
// after main returns.
Estado& e() {
    static Estado* estado = new Estado;
    return *estado;
}
// Owns the handles, while the pointers elsewhere in the state only borrow. Also never destroyed,
// for the same reason as the state.
std::vector<std::unique_ptr<Alca>>& todas() {
    static auto* lista = new std::vector<std::unique_ptr<Alca>>;
    return *lista;
}
long serie = 0;
int proximoToque = 1;  // never restarts, so an id from an earlier test is unknown
ALLEGRO_EVENT_SOURCE fonteDoMouse;

// Measures first and writes second. The first vsnprintf uses up its va_list, hence the copy. One
// extra byte makes room for the terminator and is cut off at the end. If measuring fails, the
// format itself is returned, so the caller still has some text.
std::string formata(const char* fmt, va_list args) {
    va_list copia;
    va_copy(copia, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copia);
    va_end(copia);
    if (n < 0) return fmt;
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&s[0], s.size(), fmt, args);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Records a misuse and lets the game go on; semErros turns the list into a test failure. The
// attribute makes the compiler check the arguments against the format. Messages start with the
// virtual time, for instance [t=1.500].
__attribute__((format(printf, 1, 2))) void erro(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string msg = formata(fmt, args);
    va_end(args);
    char quando[40];
    std::snprintf(quando, sizeof quando, "[t=%.3f] ", e().relogio);
    e().erros.push_back(quando + msg);
}

// Ends a run that cannot go on. The state is marked before the throw, so confere keeps refusing
// even if the game catches this exception.
[[noreturn]] void aborta(const std::string& motivo) {
    e().abortado = true;
    e().motivo = motivo;
    throw std::runtime_error(motivo);
}

// The time is taken here and not in anota. A caller that creates the record, moves the clock and
// then notes it, as the timed wait does, logs the time at which it started.
Registro novo(Tipo tipo) {
    Registro r;
    r.t = e().relogio;
    r.tipo = tipo;
    return r;
}
void anota(const Registro& r) { e().registro.push_back(r); }

// Copies a scripted event into every queue registered to its source now.
void entregaUm(const Pendente& p) {
    // Queues get their own copies, so reading from one leaves the others untouched. An event whose
    // source has no queue at this moment is lost.
    for (ALLEGRO_EVENT_QUEUE* fila : e().filas) {
        if (std::find(fila->fontes.begin(), fila->fontes.end(), p.origem) == fila->fontes.end())
            continue;
        ALLEGRO_EVENT ev = p.ev;
        // The display is the one that exists at delivery; when the event was scripted there may
        // have been none.
        if (p.origem == &fonteDoMouse) ev.mouse.display = e().tela;
        fila->eventos.push_back(ev);
    }
}
// Takes events from the front while they are due, t itself included. Copying and erasing before
// delivery means that an event goes out once.
void entregaAte(double t) {
    auto& roteiro = e().roteiro;
    while (!roteiro.empty() && roteiro.begin()->first <= t) {
        Pendente p = roteiro.begin()->second;
        roteiro.erase(roteiro.begin());
        entregaUm(p);
    }
}

// Guards against runaway screens; only in calls never made by destructors,
// since a throw during unwinding would end the process.
void confere() {
    // Counts the call, then checks the log. With limiteChamadas at 3, three calls may pass with
    // the clock stopped and the fourth aborts. Flips, rests and waits that move the clock start
    // the count again.
    Estado& s = e();
    if (s.abortado) throw std::runtime_error(s.motivo);
    if (++s.chamadasParado > s.limiteChamadas)
        aborta("simulated Allegro: " + std::to_string(s.limiteChamadas) +
               " calls with the virtual clock stopped at t=" + std::to_string(s.relogio) +
               " (a loop that never waits, rests or flips?)");
    if (s.registro.size() > sim::LIMITE_REGISTRO)
        aborta("simulated Allegro: the call log passed " + std::to_string(sim::LIMITE_REGISTRO) +
               " records at t=" + std::to_string(s.relogio) + " (a screen that never ends?)");
}

// A target not ahead of the clock changes nothing, not even the count of calls, so a loop of
// al_rest(0) still runs into the limit. Reaching limiteTempo exactly is allowed; going past it
// aborts before an event is delivered.
void avancaPara(double t) {
    Estado& s = e();
    if (t <= s.relogio) return;
    if (t > s.limiteTempo) {
        aborta("simulated Allegro: the virtual clock would pass its limit of " +
               std::to_string(s.limiteTempo) + " s (now " + std::to_string(s.relogio) +
               " s, asked for " + std::to_string(t) + " s): a screen that never ends?");
    }
    entregaAte(t);
    s.relogio = t;
    s.chamadasParado = 0;
}

// The first scripted event that would reach `fila`, if any.
std::multimap<double, Pendente>::iterator proximoPara(ALLEGRO_EVENT_QUEUE* fila) {
    // The script is ordered by time, so the first match is the earliest. The iterator dies when
    // its event is delivered, so callers use the time before moving the clock.
    auto& roteiro = e().roteiro;
    for (auto it = roteiro.begin(); it != roteiro.end(); ++it) {
        if (std::find(fila->fontes.begin(), fila->fontes.end(), it->second.origem) != fila->fontes.end())
            return it;
    }
    return roteiro.end();
}

// Makes a handle that todas() owns and alcas can find. Both entries are needed: without the first
// the object would be freed on return, without the second valida would call it unknown.
template <class T>
T* cria(Recurso recurso, const std::string& arquivo) {
    auto alca = std::make_unique<T>();
    T* p = alca.get();
    p->recurso = recurso;
    p->arquivo = arquivo;
    p->serie = ++serie;
    todas().push_back(std::move(alca));
    e().alcas[p] = p;
    return p;
}

// Every simulated call starts here: events now due reach their queues. The
// back buffer is made on first use, whatever the order of static set-up.
void chegada() {
    // Does not throw on its own account, unlike confere, so the destroy functions can call it
    // while an exception unwinds.
    Estado& s = e();
    if (!s.fundo) {
        s.fundo = cria<ALLEGRO_BITMAP>(Recurso::IMAGEM, "");
        s.fundo->fundo = true;
        s.fundo->opaca = true;
        s.alvo = s.fundo;
    }
    entregaAte(s.relogio);
}

// Plain words for misuse messages; sim::nome gives the spelling used in the log lines.
const char* nomeRecurso(Recurso recurso) {
    switch (recurso) {
        case Recurso::IMAGEM: return "bitmap";
        case Recurso::SOM: return "sample";
        case Recurso::FONTE: return "font";
        case Recurso::FILA: return "event queue";
        case Recurso::TELA: return "display";
    }
    return "?";
}

// The live handle behind `p`, or NULL after recording why it is unusable.
template <class T>
T* valida(const void* p, Recurso recurso, const char* funcao) {
    // The order of the checks matters: NULL, then the lookup by address, then the kind, then
    // whether it is alive. The object is read only after the lookup has found it, and the kind
    // must be right before the cast to T at the end. Callers get NULL on failure with the misuse
    // already recorded, so they just return.
    const char* nome = nomeRecurso(recurso);
    if (!p) {
        erro("%s: NULL %s", funcao, nome);
        return nullptr;
    }
    auto it = e().alcas.find(p);
    if (it == e().alcas.end()) {
        erro("%s: unknown %s %p (never created, or from an earlier test)", funcao, nome, p);
        return nullptr;
    }
    Alca* a = it->second;
    if (a->recurso != recurso) {
        erro("%s: %p is a %s, not a %s", funcao, p, nomeRecurso(a->recurso), nome);
        return nullptr;
    }
    if (!a->vivo) {
        erro("%s: %s '%s' used after release", funcao, nome, a->arquivo.c_str());
        return nullptr;
    }
    return static_cast<T*>(a);
}

// Releases a handle, recording a double or unknown release as misuse.
template <class T>
T* libera(const void* p, Recurso recurso, const char* funcao) {
    // Marks the handle dead and logs it, but frees no memory. Clearing other references, such as
    // the target or the list of queues, is left to the caller.
    T* a = valida<T>(p, recurso, funcao);
    if (!a) return nullptr;
    a->vivo = false;
    Registro r = novo(Tipo::LIBERA);
    r.recurso = recurso;
    r.arquivo = a->arquivo;
    r.alca = a;
    anota(r);
    return a;
}

void exigeSistema(const char* funcao) {
    if (e().sistemaEncerrado) erro("%s: called after al_uninstall_system", funcao);
}

// The list of failing names is checked first, so a test can refuse a file that exists on disk.
// Without usaDisco any other name loads, whether or not there is such a file.
bool carregavel(const char* arquivo) {
    if (e().falhos.count(arquivo)) return false;
    if (e().usaDisco) return std::ifstream(arquivo, std::ios::binary).good();
    return true;
}

// Lowers the case of s, which is a copy, but not of fim, so callers must pass the ending in lower
// case: FOTO.JPG ends with .jpg. The cast keeps tolower away from negative char values.
bool terminaCom(std::string s, const std::string& fim) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

// Reads width and height from a PNG or JPEG header.
bool leTamanho(const std::string& arquivo, int& largura, int& altura) {
    std::ifstream f(arquivo, std::ios::binary);
    // 24 bytes reach exactly to the end of a PNG's height field. A shorter file is refused,
    // whatever its format.
    unsigned char c[24];
    if (!f.read(reinterpret_cast<char*>(c), 24)) return false;
    auto be16 = [](const unsigned char* p) { return (p[0] << 8) | p[1]; };
    // The bytes become unsigned before the shift, since a top byte of 0x80 or more shifted by 24
    // would not fit in an int.
    auto be32 = [](const unsigned char* p) {
        return static_cast<int>((unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3]);
    };
    // After the 8-byte signature come 4 bytes of length and 4 of chunk type, so the width starts
    // at byte 16 and the height at byte 20.
    if (std::memcmp(c, "\x89PNG\r\n\x1a\n", 8) == 0) {
        largura = be32(c + 16);
        altura = be32(c + 20);
        return true;
    }
    if (c[0] != 0xFF || c[1] != 0xD8) return false;
    f.seekg(2);
    unsigned char m[9];
    // Walks the JPEG segments: two marker bytes, then a two-byte length. Anything that does not
    // begin with 0xFF ends the search, and the two outputs are left as they were.
    while (f.read(reinterpret_cast<char*>(m), 4)) {
        if (m[0] != 0xFF) return false;
        int marca = m[1];
        int tamanho = be16(m + 2);
        // Frame headers use the markers C0 to CF, except C4, C8 and CC, which the JPEG standard
        // gives other meanings.
        bool quadroJpeg = marca >= 0xC0 && marca <= 0xCF && marca != 0xC4 && marca != 0xC8 && marca != 0xCC;
        if (quadroJpeg) {
            if (!f.read(reinterpret_cast<char*>(m), 5)) return false;
            // m[0] is the sample precision; the height comes before the width.
            altura = be16(m + 1);
            largura = be16(m + 3);
            return true;
        }
        // The length counts its own two bytes, already read: a segment of length 16 has 14 left to
        // skip.
        f.seekg(tamanho - 2, std::ios::cur);
    }
    return false;
}

// The back buffer takes the size of the current display, or the default size while there is none,
// so it needs no resizing when a window is made.
int larguraDe(const ALLEGRO_BITMAP* b) {
    if (b->fundo) return e().tela ? e().tela->largura : sim::LARGURA_PADRAO;
    return b->largura;
}
int alturaDe(const ALLEGRO_BITMAP* b) {
    if (b->fundo) return e().tela ? e().tela->altura : sim::ALTURA_PADRAO;
    return b->altura;
}

ALLEGRO_BITMAP* alvoAtual(const char* funcao) {
    if (!e().alvo) erro("%s: no target bitmap", funcao);
    return e().alvo;
}

// Font, target and text are checked before the first return, so a call with several mistakes
// records them all. On success the same record goes to the log and to the target's items: the log
// tells what was called, the items what the bitmap holds.
void escreve(const char* funcao, const ALLEGRO_FONT* font, ALLEGRO_COLOR cor, float x, float y,
             int flags, const char* texto) {
    chegada();
    confere();
    exigeSistema(funcao);
    auto* f = valida<ALLEGRO_FONT>(font, Recurso::FONTE, funcao);
    ALLEGRO_BITMAP* alvo = alvoAtual(funcao);
    if (!texto) erro("%s: NULL text", funcao);
    if (!f || !alvo || !texto) return;
    Registro r = novo(Tipo::TEXTO);
    r.arquivo = f->arquivo;
    r.tamanho = f->tamanho;
    r.alca = f;
    r.cor = sim::cor(cor);
    r.x = x;
    r.y = y;
    r.flags = flags;
    r.texto = texto;
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    anota(r);
    alvo->itens.acrescenta(r);
}

// Shared by both font loaders; funcao puts the caller's name in the misuse messages. A refused
// load is logged with sucesso false and no handle, and returns NULL as Allegro does.
ALLEGRO_FONT* carregaFonte(const char* funcao, const char* arquivo, int tamanho, int flags) {
    chegada();
    confere();
    exigeSistema(funcao);
    if (!arquivo) {
        erro("%s: NULL file name", funcao);
        return nullptr;
    }
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::FONTE;
    r.arquivo = arquivo;
    r.tamanho = tamanho;
    r.flags = flags;
    r.sucesso = carregavel(arquivo);
    ALLEGRO_FONT* f = nullptr;
    if (r.sucesso) {
        f = cria<ALLEGRO_FONT>(Recurso::FONTE, arquivo);
        f->tamanho = tamanho;
    }
    r.alca = f;
    anota(r);
    return f;
}

void instala(const char* nome, bool sucesso) {
    Registro r = novo(Tipo::INSTALA);
    r.arquivo = nome;
    r.sucesso = sucesso;
    anota(r);
}

// True while the play was not stopped, its sample is alive and its end lies ahead. The end is
// excluded: a sound of 2 s started at 1 s is silent at 3 s.
bool soa(const Toque& t) { return !t.parado && t.som->vivo && e().relogio < t.fim; }

// Marks the plays instead of clearing the list, so their ids stay known to al_stop_sample.
void paraTudo() {
    for (Toque& t : e().toques) t.parado = true;
}

// The given time and source replace those in ev. A time already past is accepted and delivered by
// the next call that goes through chegada.
void agenda(double t, ALLEGRO_EVENT ev, ALLEGRO_EVENT_SOURCE* origem) {
    ev.any.timestamp = t;
    ev.any.source = origem;
    e().roteiro.emplace(t, Pendente{ev, origem});
}

// Clears the whole union, so that fields not set here read as 0. entregaUm fills in the display.
ALLEGRO_EVENT eventoMouse(ALLEGRO_EVENT_TYPE tipo, int x, int y, int botao) {
    ALLEGRO_EVENT ev;
    std::memset(&ev, 0, sizeof ev);
    ev.mouse.type = tipo;
    ev.mouse.x = x;
    ev.mouse.y = y;
    ev.mouse.button = static_cast<unsigned>(botao);
    ev.mouse.pressure = tipo == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN ? 1.0f : 0.0f;
    return ev;
}

// A wait on a queue that is NULL, dead or unknown can only hang.
ALLEGRO_EVENT_QUEUE* filaParaEsperar(ALLEGRO_EVENT_QUEUE* queue, const char* funcao) {
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, funcao);
    if (!q) aborta(std::string("simulated Allegro: ") + funcao + " on an unusable queue (see erros())");
    return q;
}

// With a NULL ev the event stays at the head of the queue, as Allegro documents for its wait
// functions. The queue must not be empty.
void tira(ALLEGRO_EVENT_QUEUE* q, ALLEGRO_EVENT* ev) {
    if (ev) {
        *ev = q->eventos.front();
        q->eventos.pop_front();
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The test-facing API.
namespace sim {

bool operator==(const Cor& a, const Cor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Rounds instead of cutting, so a byte divided by 255 in al_map_rgb comes back as the same byte
// here. Values outside 0 to 1 are not clamped.
Cor cor(ALLEGRO_COLOR c) {
    auto para255 = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return Cor{para255(c.r), para255(c.g), para255(c.b), para255(c.a)};
}

// descreve puts this name after the time. A value without a case reads as "?".
std::string nome(Tipo tipo) {
    switch (tipo) {
        case Tipo::INSTALA: return "INSTALA";
        case Tipo::DESINSTALA: return "DESINSTALA";
        case Tipo::CARGA: return "CARGA";
        case Tipo::LIBERA: return "LIBERA";
        case Tipo::ALVO: return "ALVO";
        case Tipo::LIMPA: return "LIMPA";
        case Tipo::DESENHO: return "DESENHO";
        case Tipo::TEXTO: return "TEXTO";
        case Tipo::MOSTRA: return "MOSTRA";
        case Tipo::PAUSA: return "PAUSA";
        case Tipo::ESPERA: return "ESPERA";
        case Tipo::REGISTRA: return "REGISTRA";
        case Tipo::DESREGISTRA: return "DESREGISTRA";
        case Tipo::RESERVA: return "RESERVA";
        case Tipo::TOQUE: return "TOQUE";
        case Tipo::PARA: return "PARA";
        case Tipo::CAIXA: return "CAIXA";
        case Tipo::TITULO: return "TITULO";
        case Tipo::ICONE: return "ICONE";
        case Tipo::CURSOR: return "CURSOR";
    }
    return "?";
}

std::string nome(Recurso recurso) {
    switch (recurso) {
        case Recurso::IMAGEM: return "IMAGEM";
        case Recurso::SOM: return "SOM";
        case Recurso::FONTE: return "FONTE";
        case Recurso::FILA: return "FILA";
        case Recurso::TELA: return "TELA";
    }
    return "?";
}

// One line per record: time, type, then what matters for that type. A refused load at the start
// reads: t=0 CARGA IMAGEM 'a.png' FALHOU. MOSTRA, REGISTRA and DESREGISTRA have nothing to add.
std::string descreve(const Registro& r) {
    std::ostringstream os;
    os << "t=" << r.t << ' ' << nome(r.tipo);
    auto ok = [&] { os << (r.sucesso ? " ok" : " FALHOU"); };
    auto onde = [&] { os << " (" << r.x << ',' << r.y << ") flags=" << r.flags << (r.naTela ? " tela" : " imagem"); };
    auto mostraCor = [&] { os << " cor=" << r.cor.r << ',' << r.cor.g << ',' << r.cor.b << ',' << r.cor.a; };
    switch (r.tipo) {
        case Tipo::INSTALA: case Tipo::DESINSTALA: os << ' ' << r.arquivo; ok(); break;
        case Tipo::CARGA: os << ' ' << nome(r.recurso) << " '" << r.arquivo << '\''; ok(); break;
        case Tipo::LIBERA: os << ' ' << nome(r.recurso) << " '" << r.arquivo << '\''; break;
        case Tipo::ALVO: os << (r.naTela ? " tela" : " imagem"); break;
        case Tipo::LIMPA: mostraCor(); os << (r.naTela ? " tela" : " imagem"); break;
        case Tipo::DESENHO: os << " '" << r.arquivo << '\''; onde(); break;
        case Tipo::TEXTO: os << " \"" << r.texto << "\" " << r.arquivo << '@' << r.tamanho; mostraCor(); onde(); break;
        case Tipo::PAUSA: os << ' ' << r.segundos << 's'; break;
        case Tipo::ESPERA: os << ' ' << r.segundos << 's'; ok(); break;
        case Tipo::RESERVA: os << ' ' << r.quantidade; ok(); break;
        case Tipo::TOQUE:
            os << " '" << r.arquivo << "' ganho=" << r.ganho << " pan=" << r.pan << " vel=" << r.velocidade
               << " modo=" << r.modo << (r.comId ? " com id" : "");
            ok();
            break;
        case Tipo::PARA: os << " '" << r.arquivo << '\''; break;
        case Tipo::CAIXA: os << " \"" << r.titulo << "\" \"" << r.cabecalho << "\" \"" << r.texto << '"'; break;
        case Tipo::TITULO: os << " \"" << r.texto << '"'; break;
        case Tipo::ICONE: os << " '" << r.arquivo << '\''; break;
        case Tipo::CURSOR: os << ' ' << r.quantidade; break;
        case Tipo::MOSTRA: case Tipo::REGISTRA: case Tipo::DESREGISTRA: break;
    }
    return os.str();
}

std::ostream& operator<<(std::ostream& os, const Registro& r) { return os << descreve(r); }

// The state goes first, since its maps and lists point at handles that the next line frees.
// chegada then makes a new back buffer, so a test starts with a target. Pointers the game kept
// from before are unknown from here on.
void reinicia() {
    e() = Estado{};
    todas().clear();
    chegada();
}

// Keeps the live handles, the clock, the script and the recorded misuses; drops the log, the kept
// frames and the dead handles. For long runs that would otherwise hold every released handle.
void descartaHistorico() {
    Estado& s = e();
    s.registro = {};
    s.quadrosMostrados = {};
    // Plays, map entries and owners go in this order because the first two tests read vivo through
    // the handle, which the last step frees.
    s.toques.erase(std::remove_if(s.toques.begin(), s.toques.end(), [](const Toque& t) { return !t.som->vivo; }),
                   s.toques.end());
    for (auto it = s.alcas.begin(); it != s.alcas.end();)
        it = it->second->vivo ? std::next(it) : s.alcas.erase(it);
    auto& lista = todas();
    lista.erase(std::remove_if(lista.begin(), lista.end(), [](const std::unique_ptr<Alca>& a) { return !a->vivo; }),
                lista.end());
}

// Counts dead handles and the back buffer too: right after reinicia it gives 1.
size_t guardadas() { return todas().size(); }

double agora() { return e().relogio; }
void limiteTempo(double segundos) { e().limiteTempo = segundos; }
void limiteChamadas(long chamadas) { e().limiteChamadas = chamadas; }

void pressiona(double t, int x, int y, int botao) {
    agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y, botao), &fonteDoMouse);
}
void solta(double t, int x, int y, int botao) {
    agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y, botao), &fonteDoMouse);
}
// Two separate events, DURACAO_CLIQUE apart, so the clock can stop between press and release.
void clique(double t, int x, int y, int botao) {
    pressiona(t, x, y, botao);
    solta(t + DURACAO_CLIQUE, x, y, botao);
}
void move(double t, int x, int y) { agenda(t, eventoMouse(ALLEGRO_EVENT_MOUSE_AXES, x, y, 0), &fonteDoMouse); }
// An event without a source is taken as coming from the mouse. The timestamp in ev is replaced by
// t.
void evento(double t, ALLEGRO_EVENT ev) {
    ALLEGRO_EVENT_SOURCE* origem = ev.any.source ? ev.any.source : &fonteDoMouse;
    agenda(t, ev, origem);
}
ALLEGRO_EVENT_SOURCE* fonteMouse() { return &fonteDoMouse; }
size_t pendentes() { return e().roteiro.size(); }

// The log itself, not a copy: it grows with later calls, which can invalidate iterators into it.
const std::vector<Registro>& registro() { return e().registro; }
void limpaRegistro() { e().registro.clear(); }

// Copies the matching records in order, so the result does not change with later calls.
std::vector<Registro> doTipo(const std::vector<Registro>& lista, Tipo tipo) {
    std::vector<Registro> saida;
    for (const Registro& r : lista)
        if (r.tipo == tipo) saida.push_back(r);
    return saida;
}
std::vector<Registro> doTipo(Tipo tipo) { return doTipo(e().registro, tipo); }
std::vector<Registro> desenhos() { return doTipo(Tipo::DESENHO); }
std::vector<Registro> textos() { return doTipo(Tipo::TEXTO); }
std::vector<Registro> toques() { return doTipo(Tipo::TOQUE); }
std::vector<Registro> pausas() { return doTipo(Tipo::PAUSA); }

// Drawn files in drawing order, repeats kept; records of other types in the list are skipped.
std::vector<std::string> arquivos(const std::vector<Registro>& lista) {
    std::vector<std::string> saida;
    for (const Registro& r : lista)
        if (r.tipo == Tipo::DESENHO) saida.push_back(r.arquivo);
    return saida;
}
std::vector<std::string> escritos(const std::vector<Registro>& lista) {
    std::vector<std::string> saida;
    for (const Registro& r : lista)
        if (r.tipo == Tipo::TEXTO) saida.push_back(r.texto);
    return saida;
}

// What the back buffer holds now, including drawing not yet shown; mostrado gives what the last
// flip showed.
std::vector<Registro> quadro() { return conteudo(e().fundo); }
std::vector<Registro> mostrado() { return e().mostrado.copia(); }
// Reads a released bitmap too, as long as its handle is kept. An unknown pointer or another kind
// of handle gives an empty list and records no misuse.
std::vector<Registro> conteudo(ALLEGRO_BITMAP* imagem) {
    auto it = e().alcas.find(imagem);
    if (it == e().alcas.end() || it->second->recurso != Recurso::IMAGEM) return {};
    auto* b = static_cast<ALLEGRO_BITMAP*>(it->second);
    return b->itens.copia();
}

const std::vector<std::string>& erros() { return e().erros; }

std::vector<Vivo> vivos(bool incluiTelaEQuadros) {
    std::vector<Alca*> lista;
    for (auto& [p, a] : e().alcas) {
        (void)p;
        if (!a->vivo) continue;
        // The cast is valid only for the IMAGEM kind, so other handles leave b NULL and the tests
        // below check it first.
        auto* b = a->recurso == Recurso::IMAGEM ? static_cast<ALLEGRO_BITMAP*>(a) : nullptr;
        // The back buffer is made by chegada and not by the game, so it does not count as
        // something to release.
        if (b && b->fundo) continue;
        if (!incluiTelaEQuadros && (a->recurso == Recurso::TELA || (b && b->criada))) continue;
        lista.push_back(a);
    }
    // The map has no useful order; sorting by series lists handles as they were created, the same
    // way in each run.
    std::sort(lista.begin(), lista.end(), [](Alca* x, Alca* y) { return x->serie < y->serie; });
    std::vector<Vivo> saida;
    for (Alca* a : lista) {
        bool criada = a->recurso == Recurso::IMAGEM && static_cast<ALLEGRO_BITMAP*>(a)->criada;
        saida.push_back(Vivo{a->recurso, a->arquivo, a, criada});
    }
    return saida;
}

int vivosDe(Recurso recurso) {
    int n = 0;
    for (const Vivo& v : vivos())
        if (v.recurso == recurso) ++n;
    return n;
}

::testing::AssertionResult semErros() {
    // Lists each misuse on its own line with the time it happened, so the test shows them together
    // instead of stopping at the first.
    if (e().erros.empty()) return ::testing::AssertionSuccess();
    auto falha = ::testing::AssertionFailure();
    falha << e().erros.size() << " misuse(s) of Allegro:";
    for (const std::string& m : e().erros) falha << "\n  " << m;
    return falha;
}

::testing::AssertionResult semVazamentos(bool incluiTelaEQuadros) {
    // Passing true also counts displays and bitmaps from al_create_bitmap; false leaves them out.
    std::vector<Vivo> lista = vivos(incluiTelaEQuadros);
    if (lista.empty()) return ::testing::AssertionSuccess();
    auto falha = ::testing::AssertionFailure();
    falha << lista.size() << " handle(s) never released:";
    for (const Vivo& v : lista) falha << "\n  " << nome(v.recurso) << " '" << v.arquivo << '\'';
    return falha;
}

void falhaArquivo(const std::string& arquivo, bool falha) {
    if (falha)
        e().falhos.insert(arquivo);
    else
        e().falhos.erase(arquivo);
}
void falhaSistema(bool falha) { e().falhaSistema = falha; }
void falhaTela(bool falha) { e().falhaTela = falha; }
void falhaAudio(bool falha) { e().falhaAudio = falha; }
void falhaReserva(bool falha) { e().falhaReserva = falha; }
void falhaMouse(bool falha) { e().falhaMouse = falha; }
// With falha true and depoisDe 2, the next two queues are made and the third is refused, as are
// those after it.
void falhaFila(bool falha, int depoisDe) {
    e().falhaFila = falha;
    e().filasAntesDaFalha = depoisDe;
}
void falhaCriaImagem(bool falha) { e().falhaCriaImagem = falha; }
void usaDisco(bool usa) { e().usaDisco = usa; }
void tamanho(const std::string& arquivo, int largura, int altura) { e().tamanhos[arquivo] = {largura, altura}; }

void duracao(const std::string& arquivo, double segundos) { e().duracoes[arquivo] = segundos; }
// Samples sounding at the present clock, in starting order. A sample played twice appears twice.
std::vector<std::string> soando() {
    std::vector<std::string> saida;
    for (const Toque& t : e().toques)
        if (soa(t)) saida.push_back(t.som->arquivo);
    return saida;
}

// With this on, al_flip_display hands the game the other buffer, as a display that swaps its
// buffers does.
void trocaBuffers(bool troca) { e().trocaBuffers = troca; }
// Off by default because each flip then stores a full copy of the frame instead of a shared view.
void guardaQuadros(bool guarda) { e().guardaQuadros = guarda; }
const std::vector<std::vector<Registro>>& quadrosMostrados() { return e().quadrosMostrados; }
void corDaImagem(const std::string& arquivo, Cor cor) { e().coresImagem[arquivo] = cor; }

void caixaDemora(double segundos) { e().caixaDemora = segundos; }
void caixaResposta(int resposta) { e().caixaResposta = resposta; }

}  // namespace sim

// ---------------------------------------------------------------------------
// The Allegro functions.
extern "C" {

// System and addons -----------------------------------------------------------

bool al_install_system(int version, int (*atexit_ptr)(void (*)(void))) {
    chegada();
    (void)version;
    (void)atexit_ptr;  // never registered: the process outlives every test
    bool ok = !e().falhaSistema;
    // A failed install leaves the earlier state alone. A good one also ends the state after an
    // uninstall, so exigeSistema stops reporting.
    if (ok) {
        e().sistema = true;
        e().sistemaEncerrado = false;
    }
    instala("sistema", ok);
    return ok;
}

void al_uninstall_system(void) {
    chegada();
    Estado& s = e();
    // Set only if the system was installed; uninstalling one that was not there does not make
    // later calls misuses. Handles stay alive, so releasing them after this point is reported by
    // exigeSistema in the destroy functions.
    if (s.sistema) s.sistemaEncerrado = true;
    s.sistema = s.mouse = s.audio = false;
    s.reservas = 0;
    paraTudo();
    Registro r = novo(Tipo::DESINSTALA);
    r.arquivo = "sistema";
    anota(r);
}

bool al_is_system_installed(void) { return e().sistema; }

bool al_init_image_addon(void) { chegada(); instala("imagem", true); return true; }
bool al_init_font_addon(void) { chegada(); instala("fonte", true); return true; }
bool al_init_ttf_addon(void) { chegada(); instala("ttf", true); return true; }
bool al_init_primitives_addon(void) { chegada(); instala("primitivas", true); return true; }
bool al_init_native_dialog_addon(void) { chegada(); instala("dialogo", true); return true; }
bool al_init_acodec_addon(void) { chegada(); instala("acodec", true); return true; }

bool al_install_mouse(void) {
    chegada();
    bool ok = !e().falhaMouse;
    if (ok) e().mouse = true;
    instala("mouse", ok);
    return ok;
}

bool al_is_mouse_installed(void) { return e().mouse; }

ALLEGRO_EVENT_SOURCE* al_get_mouse_event_source(void) {
    chegada();
    // NULL until al_install_mouse has succeeded. Passing that on to al_register_event_source
    // records a misuse there.
    return e().mouse ? &fonteDoMouse : nullptr;
}

// Display ---------------------------------------------------------------------

void al_set_new_display_flags(int flags) { e().novasFlagsTela = flags; }
void al_set_new_display_option(int option, int value, int importance) {
    (void)option;
    (void)value;
    (void)importance;
}

ALLEGRO_DISPLAY* al_create_display(int w, int h) {
    chegada();
    confere();
    exigeSistema("al_create_display");
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::TELA;
    r.largura = w;
    r.altura = h;
    r.flags = e().novasFlagsTela;
    r.sucesso = !e().falhaTela;
    ALLEGRO_DISPLAY* d = nullptr;
    if (r.sucesso) {
        d = cria<ALLEGRO_DISPLAY>(Recurso::TELA, "");
        d->largura = w;
        d->altura = h;
        // The newest display becomes the current one, and the back buffer becomes the target
        // without a separate call. On failure the old display, target and picture remain.
        e().tela = d;
        e().fundo->itens = {};  // a new window starts blank
        e().outroBuffer = {};
        e().alvo = e().fundo;
    }
    r.alca = d;
    anota(r);
    return d;
}

void al_destroy_display(ALLEGRO_DISPLAY* display) {
    chegada();
    exigeSistema("al_destroy_display");
    auto* d = libera<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_destroy_display");
    if (!d) return;
    // Releasing a display that is no longer the current one leaves the target as it is. A target
    // that is a bitmap of the game's own also survives the window.
    if (e().tela == d) {
        e().tela = nullptr;
        if (e().alvo == e().fundo) e().alvo = nullptr;  // as al_set_target_bitmap(NULL)
    }
}

ALLEGRO_DISPLAY* al_get_current_display(void) {
    chegada();
    return e().tela;
}

void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_window_title");
    if (!title) erro("al_set_window_title: NULL title");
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
    r.arquivo = b->arquivo;
    anota(r);
}

bool al_set_system_mouse_cursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR cursor_id) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_system_mouse_cursor");
    if (!d) return false;
    Registro r = novo(Tipo::CURSOR);
    r.alvo = d;
    r.quantidade = cursor_id;
    anota(r);
    return true;
}

int al_get_display_width(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_width");
    return d ? d->largura : 0;
}

int al_get_display_height(ALLEGRO_DISPLAY* display) {
    chegada();
    auto* d = valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_display_height");
    return d ? d->altura : 0;
}

ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display) {
    chegada();
    // There is one back buffer for the whole simulation, so the display serves only for the check.
    return valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_get_backbuffer") ? e().fundo : nullptr;
}

void al_set_target_bitmap(ALLEGRO_BITMAP* bitmap) {
    chegada();
    ALLEGRO_BITMAP* b = nullptr;
    if (bitmap) {  // NULL is allowed: it releases the target
        b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_set_target_bitmap");
        // A bad bitmap leaves the old target in place; only an explicit NULL takes it away.
        if (!b) return;
    }
    e().alvo = b;
    Registro r = novo(Tipo::ALVO);
    r.alca = b;
    r.naTela = b && b->fundo;
    anota(r);
}

void al_set_target_backbuffer(ALLEGRO_DISPLAY* display) {
    chegada();
    if (!valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_set_target_backbuffer")) return;
    e().alvo = e().fundo;
    Registro r = novo(Tipo::ALVO);
    r.alca = e().fundo;
    r.naTela = true;
    anota(r);
}

ALLEGRO_BITMAP* al_get_target_bitmap(void) {
    chegada();
    return e().alvo;
}

// The order matters. The picture is taken before the buffers swap, and the clock moves last, so
// events due during this frame reach the queues after it was shown. PASSO_QUADRO of time passes,
// which also restarts the count of calls in confere.
void al_flip_display(void) {
    chegada();
    confere();
    exigeSistema("al_flip_display");
    anota(novo(Tipo::MOSTRA));
    // Shares the list instead of copying it. Later drawing appends past the count kept in
    // mostrado, or starts a new list after a clear.
    e().mostrado = e().fundo->itens;
    if (e().guardaQuadros) e().quadrosMostrados.push_back(sim::mostrado());
    // Frame A is shown, the empty other buffer comes in; frame B is drawn and shown, and A comes
    // back. A screen that redraws only a part then draws over the picture from two flips ago.
    if (e().trocaBuffers) std::swap(e().fundo->itens, e().outroBuffer);
    avancaPara(e().relogio + sim::PASSO_QUADRO);
}

double al_get_time(void) {
    chegada();
    confere();
    return e().relogio;
}

void al_rest(double seconds) {
    chegada();
    confere();
    Registro r = novo(Tipo::PAUSA);
    r.segundos = seconds;
    anota(r);
    // The record keeps the length as asked, but a negative one moves the clock by 0.
    avancaPara(e().relogio + std::max(0.0, seconds));
}

// Bitmaps and drawing -----------------------------------------------------------

void al_set_new_bitmap_flags(int flags) { e().novasFlagsImagem = flags; }
int al_get_new_bitmap_flags(void) { return e().novasFlagsImagem; }

ALLEGRO_BITMAP* al_load_bitmap(const char* filename) {
    chegada();
    confere();
    exigeSistema("al_load_bitmap");
    if (!filename) {
        erro("al_load_bitmap: NULL file name");
        return nullptr;
    }
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::IMAGEM;
    r.arquivo = filename;
    r.flags = e().novasFlagsImagem;
    r.sucesso = carregavel(filename);
    ALLEGRO_BITMAP* b = nullptr;
    if (r.sucesso) {
        b = cria<ALLEGRO_BITMAP>(Recurso::IMAGEM, filename);
        // JPEG has no transparency, so such a picture can hide what is under it. Other files are
        // taken as possibly transparent and do not remove earlier items.
        b->opaca = terminaCom(filename, ".jpg") || terminaCom(filename, ".jpeg");
        b->largura = b->altura = sim::LADO_PADRAO_IMAGEM;
        // The size comes from the first source that has one: the test's own table, then the file's
        // header when usaDisco is on, then the default side. A header that cannot be read leaves
        // the default, since leTamanho writes its outputs only on success.
        auto it = e().tamanhos.find(filename);
        if (it != e().tamanhos.end()) {
            b->largura = it->second.first;
            b->altura = it->second.second;
        } else if (e().usaDisco) {
            leTamanho(filename, b->largura, b->altura);
        }
        r.largura = b->largura;
        r.altura = b->altura;
    }
    r.alca = b;
    anota(r);
    return b;
}

ALLEGRO_BITMAP* al_create_bitmap(int w, int h) {
    chegada();
    confere();
    exigeSistema("al_create_bitmap");
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::IMAGEM;
    r.largura = w;
    r.altura = h;
    r.flags = e().novasFlagsImagem;
    // A width or height of zero or less fails like a scripted failure: a logged refusal and NULL,
    // with no misuse.
    r.sucesso = !e().falhaCriaImagem && w > 0 && h > 0;
    ALLEGRO_BITMAP* b = nullptr;
    if (r.sucesso) {
        b = cria<ALLEGRO_BITMAP>(Recurso::IMAGEM, "");
        b->criada = true;
        b->opaca = true;  // a frame bitmap: what it holds replaces what is under it
        b->largura = w;
        b->altura = h;
    }
    r.alca = b;
    anota(r);
    return b;
}

void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap) {
    if (!bitmap) return;  // the manual: does nothing for NULL
    chegada();
    exigeSistema("al_destroy_bitmap");
    // Checked before libera, which would mark the back buffer dead. chegada makes a new one only
    // when the pointer is NULL, so drawing would be lost from then on. Unknown pointers fall
    // through to libera, which reports them.
    auto it = e().alcas.find(bitmap);
    if (it != e().alcas.end() && it->second->recurso == Recurso::IMAGEM &&
        static_cast<ALLEGRO_BITMAP*>(it->second)->fundo) {
        erro("al_destroy_bitmap: the back buffer belongs to the display");
        return;
    }
    auto* b = libera<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_destroy_bitmap");
    if (b && e().alvo == b) e().alvo = nullptr;  // untargeted, as the manual says
}

int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap) {
    chegada();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_bitmap_width");
    return b ? larguraDe(b) : 0;
}

int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap) {
    chegada();
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_bitmap_height");
    return b ? alturaDe(b) : 0;
}

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int flags) {
    chegada();
    confere();
    exigeSistema("al_draw_bitmap");
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_draw_bitmap");
    ALLEGRO_BITMAP* alvo = alvoAtual("al_draw_bitmap");
    if (!b || !alvo) return;
    // Drawing a bitmap onto itself would bring its own items back into its own list.
    if (b == alvo) {
        erro("al_draw_bitmap: bitmap '%s' drawn onto itself", b->arquivo.c_str());
        return;
    }
    Registro r = novo(Tipo::DESENHO);
    r.arquivo = b->arquivo;
    r.alca = b;
    r.x = dx;
    r.y = dy;
    r.largura = larguraDe(b);
    r.altura = alturaDe(b);
    r.flags = flags;
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    // The log gets the call as made, even when the items below are replaced by what b holds.
    anota(r);

    // True when an opaque picture hides the whole target. On an 800 by 600 target, a 1000 by 700
    // picture at (-100,-50) reaches 900 and 650, so it covers; at (10,0) it would leave a strip on
    // the left.
    bool cobre = b->opaca && dx <= 0 && dy <= 0 && dx + larguraDe(b) >= larguraDe(alvo) &&
                 dy + alturaDe(b) >= alturaDe(alvo);
    if (!b->criada && !b->fundo) {
        // Hidden items are dropped, so a frame lists what can still be seen and does not grow with
        // each redraw.
        if (cobre) alvo->itens = {};
        alvo->itens.acrescenta(r);
        return;
    }
    // A bitmap the game drew into brings what it holds.
    if (cobre && dx == 0 && dy == 0) {
        // With no shift to apply the list can be shared, so the usual whole-frame copy costs
        // nothing. The items keep the time and target of their first drawing.
        alvo->itens = b->itens;
        return;
    }
    // A full copy is needed: the positions change, and both bitmaps may share one list, which
    // appending could move while it is being read.
    std::vector<Registro> trazidos = b->itens.copia();
    if (cobre) alvo->itens = {};
    for (Registro& item : trazidos) {
        item.x += dx;
        item.y += dy;
        alvo->itens.acrescenta(item);
    }
}

// Divides by 255 with full alpha; sim::cor multiplies and rounds, so a byte survives the trip both
// ways.
ALLEGRO_COLOR al_map_rgb(unsigned char r, unsigned char g, unsigned char b) {
    return ALLEGRO_COLOR{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}
ALLEGRO_COLOR al_map_rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return ALLEGRO_COLOR{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}
ALLEGRO_COLOR al_map_rgb_f(float r, float g, float b) { return ALLEGRO_COLOR{r, g, b, 1.0f}; }
ALLEGRO_COLOR al_map_rgba_f(float r, float g, float b, float a) { return ALLEGRO_COLOR{r, g, b, a}; }

ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y) {
    chegada();
    ALLEGRO_COLOR vazio{0, 0, 0, 0};
    auto* b = valida<ALLEGRO_BITMAP>(bitmap, Recurso::IMAGEM, "al_get_pixel");
    if (!b) return vazio;
    // Goes from the newest item to the oldest, since the last thing drawn is on top. Testing
    // before the decrement keeps the unsigned index from wrapping and skips the loop when the
    // bitmap is empty.
    for (size_t i = b->itens.n; i-- > 0;) {
        const Registro* it = &b->itens[i];
        sim::Cor c;
        // A clear fills the whole bitmap, so it answers for any point, even with a transparent
        // colour.
        if (it->tipo == Tipo::LIMPA) {
            c = it->cor;
        } else if (it->tipo == Tipo::DESENHO && it->x <= x && x < it->x + it->largura && it->y <= y &&
                   y < it->y + it->altura) {
            auto cor = e().coresImagem.find(it->arquivo);
            // A picture has one colour throughout, set by corDaImagem or a grey by default. Fully
            // transparent pictures let the search go on below; a partly transparent colour is
            // returned as it is, without blending. Text is skipped.
            c = cor != e().coresImagem.end() ? cor->second
                                             : sim::Cor{sim::CINZA_PADRAO, sim::CINZA_PADRAO, sim::CINZA_PADRAO, 255};
            if (c.a == 0) continue;
        } else {
            continue;
        }
        return ALLEGRO_COLOR{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
    return vazio;
}

void al_unmap_rgba(ALLEGRO_COLOR color, unsigned char* r, unsigned char* g, unsigned char* b, unsigned char* a) {
    // Goes through sim::cor for the rounding; a plain cast of the scaled float could land one step
    // low.
    sim::Cor c = sim::cor(color);
    *r = static_cast<unsigned char>(c.r);
    *g = static_cast<unsigned char>(c.g);
    *b = static_cast<unsigned char>(c.b);
    *a = static_cast<unsigned char>(c.a);
}

void al_unmap_rgb(ALLEGRO_COLOR color, unsigned char* r, unsigned char* g, unsigned char* b) {
    unsigned char a;
    al_unmap_rgba(color, r, g, b, &a);
}

void al_clear_to_color(ALLEGRO_COLOR color) {
    chegada();
    confere();
    exigeSistema("al_clear_to_color");
    ALLEGRO_BITMAP* alvo = alvoAtual("al_clear_to_color");
    if (!alvo) return;
    Registro r = novo(Tipo::LIMPA);
    r.cor = sim::cor(color);
    r.alvo = alvo;
    r.naTela = alvo->fundo;
    anota(r);
    // What was there is gone for good, and the clear becomes the first item, which is where
    // al_get_pixel finds the background colour. Assigning an empty list, not emptying the vector,
    // leaves the frames that share it intact.
    alvo->itens = {};
    alvo->itens.acrescenta(r);
}

// Fonts -------------------------------------------------------------------------

ALLEGRO_FONT* al_load_font(const char* filename, int size, int flags) {
    return carregaFonte("al_load_font", filename, size, flags);
}

ALLEGRO_FONT* al_load_ttf_font(const char* filename, int size, int flags) {
    return carregaFonte("al_load_ttf_font", filename, size, flags);
}

void al_destroy_font(ALLEGRO_FONT* f) {
    if (!f) return;  // the manual: does nothing for NULL
    chegada();
    exigeSistema("al_destroy_font");
    libera<ALLEGRO_FONT>(f, Recurso::FONTE, "al_destroy_font");
}

void al_draw_text(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                  const char* text) {
    escreve("al_draw_text", font, color, x, y, flags, text);
}

void al_draw_textf(const ALLEGRO_FONT* font, ALLEGRO_COLOR color, float x, float y, int flags,
                   const char* format, ...) {
    // A NULL format cannot be formatted, so it is passed on as NULL text, which escreve records as
    // a misuse under this function's name.
    if (!format) {
        escreve("al_draw_textf", font, color, x, y, flags, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    std::string texto = formata(format, args);
    va_end(args);
    escreve("al_draw_textf", font, color, x, y, flags, texto.c_str());
}

// Rough metrics: line height is the size, each glyph half of it.
int al_get_font_line_height(const ALLEGRO_FONT* f) {
    chegada();
    auto* fonte = valida<ALLEGRO_FONT>(f, Recurso::FONTE, "al_get_font_line_height");
    return fonte ? fonte->tamanho : 0;
}

int al_get_text_width(const ALLEGRO_FONT* f, const char* str) {
    chegada();
    auto* fonte = valida<ALLEGRO_FONT>(f, Recurso::FONTE, "al_get_text_width");
    if (!str) erro("al_get_text_width: NULL text");
    if (!fonte || !str) return 0;
    // Counts bytes, so an accented letter in UTF-8 weighs as two glyphs. The division comes last:
    // three bytes at size 15 give 45 / 2, that is 22.
    return static_cast<int>(std::strlen(str)) * fonte->tamanho / 2;
}

// Audio -------------------------------------------------------------------------

bool al_install_audio(void) {
    chegada();
    bool ok = !e().falhaAudio;
    if (ok) e().audio = true;
    instala("audio", ok);
    return ok;
}

void al_uninstall_audio(void) {
    chegada();
    // Loaded samples stay alive and must still be released. The reservation is gone, so after a
    // new install al_reserve_samples has to be called again before a sound can play.
    e().audio = false;
    e().reservas = 0;
    paraTudo();
    Registro r = novo(Tipo::DESINSTALA);
    r.arquivo = "audio";
    anota(r);
}

bool al_is_audio_installed(void) { return e().audio; }

bool al_reserve_samples(int reserve_samples) {
    chegada();
    Registro r = novo(Tipo::RESERVA);
    r.quantidade = reserve_samples;
    r.sucesso = e().audio && !e().falhaReserva;
    if (!e().audio) erro("al_reserve_samples: audio is not installed (real Allegro aborts here)");
    // A refused reservation leaves the earlier count in force.
    if (r.sucesso) e().reservas = reserve_samples;
    anota(r);
    return r.sucesso;
}

ALLEGRO_SAMPLE* al_load_sample(const char* filename) {
    chegada();
    confere();
    exigeSistema("al_load_sample");
    if (!filename) {
        erro("al_load_sample: NULL file name");
        return nullptr;
    }
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::SOM;
    r.arquivo = filename;
    r.sucesso = carregavel(filename);
    ALLEGRO_SAMPLE* s = nullptr;
    if (r.sucesso) {
        s = cria<ALLEGRO_SAMPLE>(Recurso::SOM, filename);
        auto it = e().duracoes.find(filename);
        // Without a duration set by the test a sample lasts 0 s: playing it succeeds, but it does
        // not show up in soando unless it loops.
        s->duracao = it == e().duracoes.end() ? 0.0 : it->second;
    }
    r.alca = s;
    anota(r);
    return s;
}

// The manual does not promise NULL is safe here, so the game must not pass it.
void al_destroy_sample(ALLEGRO_SAMPLE* spl) {
    chegada();
    exigeSistema("al_destroy_sample");
    auto* s = libera<ALLEGRO_SAMPLE>(spl, Recurso::SOM, "al_destroy_sample");
    if (!s) return;
    for (Toque& t : e().toques)
        if (t.som == s) t.parado = true;
}

bool al_play_sample(ALLEGRO_SAMPLE* spl, float gain, float pan, float speed, ALLEGRO_PLAYMODE loop,
                    ALLEGRO_SAMPLE_ID* ret_id) {
    chegada();
    confere();
    exigeSistema("al_play_sample");
    // Filled with -1 before the checks, so after a failed play the id is recognisable and
    // al_stop_sample can report its use.
    if (ret_id) {
        ret_id->_index = -1;
        ret_id->_id = -1;
    }
    auto* s = valida<ALLEGRO_SAMPLE>(spl, Recurso::SOM, "al_play_sample");
    Registro r = novo(Tipo::TOQUE);
    r.alca = s;
    r.arquivo = s ? s->arquivo : "";
    r.ganho = gain;
    r.pan = pan;
    r.velocidade = speed;
    r.modo = loop;
    r.comId = ret_id != nullptr;
    int ocupados = 0;
    // Counts the places in use at this moment; finished sounds free theirs simply because the
    // clock has passed their end.
    for (const Toque& t : e().toques)
        if (soa(t)) ++ocupados;
    // With two places reserved and two sounds playing, a third play is refused with false but is
    // no misuse. The TOQUE record shows it with sucesso false.
    r.sucesso = s && e().audio && ocupados < e().reservas;
    if (r.sucesso) {
        bool repete = loop == ALLEGRO_PLAYMODE_LOOP || loop == ALLEGRO_PLAYMODE_BIDIR;
        // Double speed halves the time: 3 s at speed 2 end after 1.5 s. A speed of zero or less
        // does not divide and keeps the plain duration.
        double dur = speed > 0 ? s->duracao / speed : s->duracao;
        Toque t{proximoToque++, s, repete ? std::numeric_limits<double>::infinity() : e().relogio + dur, false};
        e().toques.push_back(t);
        if (ret_id) {
            ret_id->_index = ocupados;
            ret_id->_id = t.id;
        }
    }
    anota(r);
    return r.sucesso;
}

void al_stop_sample(ALLEGRO_SAMPLE_ID* spl_id) {
    chegada();
    if (!spl_id) {
        erro("al_stop_sample: NULL id");
        return;
    }
    // Kept apart from the unknown ids below, so the message says that the play had failed.
    if (spl_id->_id == -1) {
        erro("al_stop_sample: id of a play that failed");
        return;
    }
    auto& lista = e().toques;
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Toque& t) { return t.id == spl_id->_id; });
    // Besides ids from an earlier test, this catches plays that descartaHistorico dropped along
    // with their released sample.
    if (it == lista.end()) {
        erro("al_stop_sample: unknown id %d", spl_id->_id);
        return;
    }
    Registro r = novo(Tipo::PARA);
    r.alca = it->som;
    r.arquivo = it->som->arquivo;
    // Read before the play is marked as stopped; it tells whether the sound was still going.
    // Stopping a finished one is logged, not reported as misuse.
    r.sucesso = soa(*it);
    it->parado = true;
    anota(r);
}

void al_stop_samples(void) {
    chegada();
    paraTudo();
}

// Events ------------------------------------------------------------------------

ALLEGRO_EVENT_QUEUE* al_create_event_queue(void) {
    chegada();
    confere();
    exigeSistema("al_create_event_queue");
    Registro r = novo(Tipo::CARGA);
    r.recurso = Recurso::FILA;
    Estado& s = e();
    // The count goes down only while falhaFila is on, because the left side decides first
    // otherwise. Starting at 1, the first queue finds 1 and is made, the second finds 0 and is
    // refused; below zero it keeps refusing.
    r.sucesso = !s.falhaFila || s.filasAntesDaFalha-- > 0;
    ALLEGRO_EVENT_QUEUE* q = nullptr;
    if (r.sucesso) {
        q = cria<ALLEGRO_EVENT_QUEUE>(Recurso::FILA, "");
        e().filas.push_back(q);
    }
    r.alca = q;
    anota(r);
    return q;
}

// The manual does not promise NULL is safe here, so the game must not pass it.
void al_destroy_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    exigeSistema("al_destroy_event_queue");
    auto* q = libera<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_destroy_event_queue");
    if (!q) return;
    auto& filas = e().filas;
    // Must leave the list here, or entregaUm would go on filling a dead queue, and
    // descartaHistorico would leave a dangling pointer in it.
    filas.erase(std::remove(filas.begin(), filas.end(), q), filas.end());
    q->fontes.clear();
    q->eventos.clear();
}

void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_register_event_source");
    if (!source) erro("al_register_event_source: NULL event source");
    if (!q || !source) return;
    // Registering the same source again adds no second entry, so one unregister is enough, but the
    // call is still logged.
    if (std::find(q->fontes.begin(), q->fontes.end(), source) == q->fontes.end()) q->fontes.push_back(source);
    Registro r = novo(Tipo::REGISTRA);
    r.alca = q;
    r.alvo = source;
    anota(r);
}

void al_unregister_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_unregister_event_source");
    if (!source) erro("al_unregister_event_source: NULL event source");
    if (!q || !source) return;
    q->fontes.erase(std::remove(q->fontes.begin(), q->fontes.end(), source), q->fontes.end());
    // The manual: its events already queued go too.
    auto& ev = q->eventos;
    ev.erase(std::remove_if(ev.begin(), ev.end(), [&](const ALLEGRO_EVENT& x) { return x.any.source == source; }),
             ev.end());
    Registro r = novo(Tipo::DESREGISTRA);
    r.alca = q;
    r.alvo = source;
    anota(r);
}

bool al_is_event_queue_empty(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    confere();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_is_event_queue_empty");
    // An unusable queue reads as empty, with the misuse recorded, so a loop that drains it ends.
    return !q || q->eventos.empty();
}

bool al_get_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* ret_event) {
    chegada();
    confere();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_get_next_event");
    if (!ret_event) erro("al_get_next_event: NULL event pointer");
    // An empty queue is an ordinary answer and not a misuse; ret_event is then left untouched.
    if (!q || !ret_event || q->eventos.empty()) return false;
    tira(q, ret_event);
    return true;
}

bool al_peek_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* ret_event) {
    chegada();
    confere();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_peek_next_event");
    if (!ret_event) erro("al_peek_next_event: NULL event pointer");
    if (!q || !ret_event || q->eventos.empty()) return false;
    *ret_event = q->eventos.front();
    return true;
}

bool al_drop_next_event(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_drop_next_event");
    if (!q || q->eventos.empty()) return false;
    q->eventos.pop_front();
    return true;
}

void al_flush_event_queue(ALLEGRO_EVENT_QUEUE* queue) {
    chegada();
    auto* q = valida<ALLEGRO_EVENT_QUEUE>(queue, Recurso::FILA, "al_flush_event_queue");
    if (q) q->eventos.clear();
}

void al_wait_for_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* ret_event) {
    chegada();
    confere();
    ALLEGRO_EVENT_QUEUE* q = filaParaEsperar(queue, "al_wait_for_event");
    Registro r = novo(Tipo::ESPERA);
    r.alca = q;
    // -1 marks a wait without a limit. The record is noted before waiting, so a wait that aborts
    // still shows in the log.
    r.segundos = -1;
    anota(r);
    // Jumps straight to the next event that can reach this queue. With the clock at 0.5 and a
    // click scripted at 2.0 the clock becomes 2.0, and events due for other queues on the way are
    // delivered too. If nothing can arrive, it aborts instead of hanging.
    if (q->eventos.empty()) {
        auto it = proximoPara(q);
        if (it == e().roteiro.end())
            aborta("simulated Allegro: al_wait_for_event at t=" + std::to_string(e().relogio) +
                   " on an empty queue that no scripted event will ever reach");
        avancaPara(it->first);
    }
    tira(q, ret_event);
}

bool al_wait_for_event_timed(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* ret_event, float secs) {
    chegada();
    confere();
    ALLEGRO_EVENT_QUEUE* q = filaParaEsperar(queue, "al_wait_for_event_timed");
    Registro r = novo(Tipo::ESPERA);
    r.alca = q;
    r.segundos = secs;
    if (q->eventos.empty()) {
        // The float is widened before the sum, and a negative wait counts as 0. A wait of 0 does
        // not move the clock, so polling with it still counts towards the limit in confere.
        double limite = e().relogio + std::max(0.0, static_cast<double>(secs));
        auto it = proximoPara(q);
        // From 1.0 with a wait of 0.5 the limit is 1.5. An event at 1.2 stops the clock there and
        // the wait succeeds; one at 1.7 stays in the script, the clock goes to 1.5 and the wait
        // fails.
        avancaPara(it != e().roteiro.end() && it->first <= limite ? it->first : limite);
    }
    r.sucesso = !q->eventos.empty();
    // Noted after the wait because the outcome is part of the record, while its time is still the
    // start of the wait.
    anota(r);
    if (r.sucesso) tira(q, ret_event);
    return r.sucesso;
}

// Native dialog -----------------------------------------------------------------

int al_show_native_message_box(ALLEGRO_DISPLAY* display, const char* title, const char* heading,
                               const char* text, const char* buttons, int flags) {
    chegada();
    confere();
    // NULL is accepted here as a box without a parent window. A bad display or text is recorded as
    // misuse, but the box is still logged and answered.
    if (display) valida<ALLEGRO_DISPLAY>(display, Recurso::TELA, "al_show_native_message_box");
    if (!title) erro("al_show_native_message_box: NULL title");
    if (!heading) erro("al_show_native_message_box: NULL heading");
    if (!text) erro("al_show_native_message_box: NULL text");
    Registro r = novo(Tipo::CAIXA);
    r.alvo = display;
    r.titulo = title ? title : "";
    r.cabecalho = heading ? heading : "";
    r.texto = text ? text : "";
    r.comBotoes = buttons != nullptr;
    r.botoes = buttons ? buttons : "";
    r.flags = flags;
    r.quantidade = e().caixaResposta;
    anota(r);
    // The time the box stays open passes on the virtual clock, so events due meanwhile are waiting
    // in their queues when it closes. The box is logged first, with the time it opened.
    avancaPara(e().relogio + e().caixaDemora);
    return e().caixaResposta;
}

}  // extern "C"

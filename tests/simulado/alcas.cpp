// The simulator's state and its handles: creation, validation, release, the
// misuse log, the guards against runaway screens, and what a test asks about
// handles still alive.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "interno.h"

using namespace sim::interno;
using sim::Recurso;
using sim::Registro;
using sim::Tipo;

namespace sim::interno {

namespace {

// Owns the handles; e().alcas holds plain pointers to them. The list is allocated and not deleted,
// so a static object that releases its handles at exit still finds it.
std::vector<std::unique_ptr<Alca>>& todas() {
    static auto* lista = new std::vector<std::unique_ptr<Alca>>;
    return *lista;
}
// Not reset by reinicia(), so handles from a later test get higher numbers.
long serie = 0;

}  // namespace

Estado& e() {
    static Estado* estado = new Estado;
    return *estado;
}

// Two passes: the first measures, the second writes. The measuring pass uses up its va_list, hence
// the copy. If measuring fails, the bare format is returned, so the message is not lost.
std::string formata(const char* fmt, va_list args) {
    va_list copia;
    va_copy(copia, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copia);
    va_end(copia);
    if (n < 0) return fmt;
    // One char more for the terminator vsnprintf writes: a 5-char message needs 6 here, and the
    // resize cuts it back to 5.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    (void)std::vsnprintf(&s[0], s.size(), fmt, args);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Variadic as printf is, so that its callers' formats are checked.
void erro(const char* fmt, ...) {  // NOLINT(cert-dcl50-cpp)
    va_list args;
    va_start(args, fmt);
    std::string msg = formata(fmt, args);
    va_end(args);
    char quando[40];
    (void)std::snprintf(quando, sizeof quando, "[t=%.3f] ", e().relogio);
    // Misuse is recorded and the call goes on; the test sees it through erros() or semErros().
    e().erros.push_back(quando + msg);
}

// The flag outlives the exception: if the game catches it, the next confere() throws again with
// the same reason, until reinicia() replaces the state.
void aborta(const std::string& motivo) {
    e().abortado = true;
    e().motivo = motivo;
    throw std::runtime_error(motivo);
}

Registro novo(Tipo tipo) {
    Registro r;
    r.t = e().relogio;
    r.tipo = tipo;
    return r;
}

void anota(const Registro& r) { e().registro.push_back(r); }

void confere() {
    Estado& s = e();
    if (s.abortado) throw std::runtime_error(s.motivo);
    // The count rises before the test, so with a limit of 3 the third call passes and the fourth
    // aborts.
    if (++s.chamadasParado > s.limiteChamadas)
        aborta("simulated Allegro: " + std::to_string(s.limiteChamadas) +
               " calls with the virtual clock stopped at t=" + std::to_string(s.relogio) +
               " (a loop that never waits, rests or flips?)");
    if (s.registro.size() > LIMITE_REGISTRO)
        aborta("simulated Allegro: the call log passed " + std::to_string(LIMITE_REGISTRO) +
               " records at t=" + std::to_string(s.relogio) + " (a screen that never ends?)");
}

// The back buffer is made on first use, whatever the order of static set-up.
void chegada() {
    Estado& s = e();
    ++s.chamadas;
    // A new Estado has no back buffer, so the first call after a reset makes one and sets it as
    // the target. The fundo mark keeps it out of vivos(), and so out of the leak report.
    if (!s.fundo) {
        s.fundo = cria<ALLEGRO_BITMAP>(Recurso::IMAGEM, "");
        s.fundo->fundo = true;
        s.fundo->opaca = true;
        s.alvo = s.fundo;
    }
    entregaAte(s.relogio);
}

long serieAtual() { return serie; }

// Takes ownership. The plain pointer is read before the move empties `alca`, and it stays good as
// the list grows, since the object itself does not move.
Alca* registra(std::unique_ptr<Alca> alca, Recurso recurso, const std::string& arquivo) {
    Alca* p = alca.get();
    p->recurso = recurso;
    p->arquivo = arquivo;
    p->serie = ++serie;
    todas().push_back(std::move(alca));
    e().alcas[p] = p;
    return p;
}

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

// Records the first check that fails: NULL, unknown address, wrong kind, already released. Until
// the lookup succeeds p serves only as a key, so a stale pointer is not dereferenced.
Alca* validaAlca(const void* p, Recurso recurso, const char* funcao) {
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
    return a;
}

// A double or unknown release is recorded as misuse.
Alca* liberaAlca(const void* p, Recurso recurso, const char* funcao) {
    Alca* a = validaAlca(p, recurso, funcao);
    if (!a) return nullptr;
    // Marked dead, not freed: a later use is then told as "used after release" with its file name,
    // and the pointers in the log stay good. descartaHistorico() or reinicia() frees it.
    a->vivo = false;
    Registro r = novo(Tipo::LIBERA);
    r.recurso = recurso;
    r.arquivo = a->arquivo;
    r.alca = a;
    anota(r);
    return a;
}

void instala(const char* nome, bool sucesso) {
    Registro r = novo(Tipo::INSTALA);
    r.arquivo = nome;
    r.sucesso = sucesso;
    anota(r);
}

}  // namespace sim::interno

// ---------------------------------------------------------------------------
// The test-facing side.
namespace sim {

// The order matters: the state, which points into the handles, goes before they are freed, and
// chegada() comes last so that the new back buffer is not freed with the old handles.
void reinicia() {
    e() = Estado{};
    todas().clear();
    chegada();
}

// Drops the log, the shown frames and the dead handles, and keeps what is alive. Plays and map
// entries go first because their tests read `vivo` through the handle, which the last step frees.
// Afterwards, using a dropped handle is reported as unknown, not as released.
void descartaHistorico() {
    Estado& s = e();
    s.registro = {};
    s.quadrosMostrados = {};
    s.toques.erase(std::remove_if(s.toques.begin(), s.toques.end(),
                                  [](const Toque& t) { return !t.som->vivo; }),
                   s.toques.end());
    for (auto it = s.alcas.begin(); it != s.alcas.end();)
        it = it->second->vivo ? std::next(it) : s.alcas.erase(it);
    auto& lista = todas();
    lista.erase(std::remove_if(lista.begin(), lista.end(),
                               [](const std::unique_ptr<Alca>& a) { return !a->vivo; }),
                lista.end());
}

// Counts released handles too, until they are dropped.
size_t guardadas() { return todas().size(); }

void limiteChamadas(long chamadas) { e().limiteChamadas = chamadas; }

const std::vector<std::string>& erros() { return e().erros; }

std::vector<Vivo> vivos(bool incluiTelaEQuadros) {
    std::vector<Alca*> lista;
    for (auto& [p, a] : e().alcas) {
        (void)p;
        if (!a->vivo) continue;
        // The cast is valid only for an image, so `recurso` is checked first.
        auto* b = a->recurso == Recurso::IMAGEM ? static_cast<ALLEGRO_BITMAP*>(a) : nullptr;
        if (b && b->fundo) continue;
        if (!incluiTelaEQuadros && (a->recurso == Recurso::TELA || (b && b->criada))) continue;
        lista.push_back(a);
    }
    // The map is keyed by address, which says nothing of age; the serial number gives creation
    // order.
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
    if (e().erros.empty()) return ::testing::AssertionSuccess();
    auto falha = ::testing::AssertionFailure();
    falha << e().erros.size() << " misuse(s) of Allegro:";
    for (const std::string& m : e().erros) falha << "\n  " << m;
    return falha;
}

::testing::AssertionResult semVazamentos(bool incluiTelaEQuadros) {
    std::vector<Vivo> lista = vivos(incluiTelaEQuadros);
    if (lista.empty()) return ::testing::AssertionSuccess();
    auto falha = ::testing::AssertionFailure();
    falha << lista.size() << " handle(s) never released:";
    for (const Vivo& v : lista) falha << "\n  " << nome(v.recurso) << " '" << v.arquivo << '\'';
    return falha;
}

}  // namespace sim

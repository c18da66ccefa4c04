// One whole game, Interface::novoJogo, on the simulated Allegro: the pace
// chosen, the loading bar, the countdown, rounds played back and answered,
// the record, and every way out.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Fila.h"
#include "Interface.h"
#include "Plataforma.h"
#include "Recursos.h"
#include "Tabuleiro.h"
#include "apoio.h"
#include "simulado.h"

namespace fs = std::filesystem;
using namespace tabuleiro;
using sim::Registro;
using sim::Tipo;

// The game seeds rand() with time(NULL) at every round, so the wall clock
// picks the colours. This binary is linked with -Wl,--wrap=time (see
// CMakeLists.txt): the game's calls to time reach __wrap_time below, the
// linker's name for the stand-in, while the game's code stays as it is.
// Each returns a second whose first rand() % 4 is the next colour of the
// plan, so a test decides the whole sequence.
namespace relogio {
std::vector<int>& plano() {
    static std::vector<int> cores{VERDE};
    return cores;
}
size_t leituras = 0;

time_t segundoDaCor(int cor) {
    static time_t achados[4] = {0, 0, 0, 0};
    if (!achados[cor]) {
        for (time_t s = 1;; ++s) {
            std::srand(static_cast<unsigned>(s));
            if (std::rand() % 4 == cor) {
                achados[cor] = s;
                break;
            }
        }
    }
    return achados[cor];
}
}  // namespace relogio

extern "C" time_t __wrap_time(time_t* t) {
    const std::vector<int>& p = relogio::plano();
    const int cor = p[std::min(relogio::leituras, p.size() - 1)];
    ++relogio::leituras;
    const time_t s = relogio::segundoDaCor(cor);
    if (t) *t = s;
    return s;
}

namespace {

constexpr int FACIL = 0, MEDIO = 1, DIFICIL = 2;
constexpr float RITMO[3] = {0.8f, 0.5f, 0.3f};  // seconds a colour stays lit, and then dark

struct Pixel {
    int x, y;
};
Pixel centro(const Retangulo& r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// Live colours of round r: one appended per round, the oldest dropped every
// fifth, so the plan's elements r/5 .. r-1.
int vivas(int rodada) { return rodada - rodada / 5; }
std::vector<int> janela(const std::vector<int>& plano, int rodada) {
    return std::vector<int>(plano.begin() + rodada / 5, plano.begin() + rodada);
}

// Timed effects rest until a deadline on the clock, so a rest is shorter
// than its effect by the flips made since the last deadline: this much at
// most, in these games.
constexpr double FOLGA = 10 * sim::PASSO_QUADRO;

// When the rest at index i of the log ends, on the virtual clock.
double fimDa(size_t i) {
    const Registro& r = sim::registro().at(i);
    return r.t + r.segundos;
}

// The index of the log's last record of a kind.
size_t doUltimo(Tipo tipo) {
    const std::vector<Registro>& log = sim::registro();
    size_t i = log.size();
    while (i > 0 && log[i - 1].tipo != tipo) --i;
    return i - 1;
}

// The next record of a kind after index i, or the log's size.
size_t seguinte(size_t i, Tipo tipo) {
    const std::vector<Registro>& log = sim::registro();
    for (size_t j = i + 1; j < log.size(); ++j)
        if (log[j].tipo == tipo) return j;
    return log.size();
}

// Each colour's light and tone, as the player must see and hear them
// (indexed by colour number: blue, yellow, green, red).
struct Aparencia {
    int x, y;
    const char* som;
    float ganho;
};
const Aparencia APARENCIA[4] = {{270, 250, "sounds/azul.wav", 1.0f},
                                {115, 250, "sounds/amarelo.wav", 1.0f},
                                {115, 103, "sounds/verde.wav", 2.0f},
                                {270, 103, "sounds/vermelho.wav", 1.0f}};

// The colour whose light went at the record's place, or -1.
int corDaLuz(const Registro& r) {
    for (int cor = 0; cor < 4; ++cor)
        if (APARENCIA[cor].x == r.x && APARENCIA[cor].y == r.y) return cor;
    return -1;
}

// The light drawn at log index `luz` sounds its own tone, once, at its gain.
void confereToque(size_t luz) {
    const std::vector<Registro>& log = sim::registro();
    const int cor = corDaLuz(log[luz]);
    ASSERT_GE(cor, 0) << log[luz];
    const size_t mostra = seguinte(luz, Tipo::MOSTRA), toque = seguinte(luz, Tipo::TOQUE);
    ASSERT_LT(toque, log.size());
    EXPECT_LT(mostra, toque) << "lit before it sounds";
    EXPECT_EQ(log[toque].arquivo, APARENCIA[cor].som);
    EXPECT_EQ(log[toque].ganho, APARENCIA[cor].ganho);
    EXPECT_EQ(log[toque].modo, ALLEGRO_PLAYMODE_ONCE);
}

// A wait for an event with none queued yet: the game sits idle.
bool esperaVazia(const Registro& r) { return r.tipo == Tipo::ESPERA && r.quantidade == 0; }

bool desenhoDe(const Registro& r, const char* arquivo) {
    return r.tipo == Tipo::DESENHO && r.arquivo == arquivo;
}

// What the log shows of one game.
struct Partida {
    std::vector<std::vector<int>> reproducoes;  // colours lit by each playback
    std::vector<size_t> luzesReproduzidas;      // log index of each of those lights
    std::vector<int> respostas;                 // pads lit in answer to a press
    std::vector<size_t> luzesRespondidas;       // log index of each of those lights
    int esperas = 0;         // times the game, once started, sat idle waiting for a click
    bool fimDeJogo = false;  // the game-over picture was drawn
    std::vector<std::pair<int, int>>
        placares;  // (points, record) as boards drew them, repeats merged
};

Partida le() {
    Partida p;
    const std::vector<Registro>& log = sim::registro();
    const void* claroDoJogo = nullptr;  // the game's own light; each playback loads one more
    const void* claroDaVez = nullptr;
    bool comecou = false;  // the loading picture is drawn: the choice of pace is over
    int pontos = -1;
    for (size_t i = 0; i < log.size(); ++i) {
        const Registro& r = log[i];
        if (r.tipo == Tipo::CARGA && r.arquivo == arquivo::CLARO && !claroDoJogo)
            claroDoJogo = r.alca;
        comecou = comecou || desenhoDe(r, arquivo::LOADING);
        if (comecou && esperaVazia(r)) ++p.esperas;
        if (desenhoDe(r, arquivo::GAMEOVER)) p.fimDeJogo = true;
        if (desenhoDe(r, arquivo::CLARO)) {
            if (r.alca == claroDoJogo) {
                p.respostas.push_back(corDaLuz(r));
                p.luzesRespondidas.push_back(i);
            } else {
                if (r.alca != claroDaVez) p.reproducoes.emplace_back();
                claroDaVez = r.alca;
                p.reproducoes.back().push_back(corDaLuz(r));
                p.luzesReproduzidas.push_back(i);
            }
        }
        if (r.tipo == Tipo::TEXTO && r.tamanho == TAMANHO_PLACAR) {
            const int valor = std::atoi(r.texto.c_str());
            if (r.x == VALOR_PONTOS.x && r.y == VALOR_PONTOS.y) pontos = valor;
            if (r.x == VALOR_RECORDE.x && r.y == VALOR_RECORDE.y &&
                (p.placares.empty() || p.placares.back() != std::make_pair(pontos, valor)))
                p.placares.emplace_back(pontos, valor);
        }
    }
    return p;
}

// Scripts a player who picks a pace, then answers round after round, each
// click at the moment in the game's flow a player would make it: the pace
// when the difficulty screen waits, an answer when the game waits for a
// press. Clicks come one after another, each counting from the one before.
class Jogador {
public:
    // For the game that starts next.
    Jogador(int nivel, std::vector<int> plano) : plano_(std::move(plano)), tempo_(RITMO[nivel]) {
        relogio::plano() = plano_;
        clica(sim::naEspera(), centro(DIFICULDADES[nivel].botao.alvo));
    }

    double tempo() const { return tempo_; }
    int rodada() const { return rodada_; }

    // Clicks pad `cor` as the next answer, right or wrong.
    void responde(int cor) {
        clica(sim::naEspera(), centro(PADS[cor].alvo));
        if (++feitos_ == vivas(rodada_)) {
            ++rodada_;
            feitos_ = 0;
        }
    }
    // Answers right this many times.
    void acerta(int quantas) {
        for (int i = 0; i < quantas; ++i) responde(plano_.at(rodada_ / 5 + feitos_));
    }
    // Clicks while the first colour of the next round's playback is lit.
    void clicaNaReproducao(Pixel onde) const {
        sim::deixaPassar(sim::naPausa(PAUSA_RODADA));
        clica(sim::naPausa(tempo_, FOLGA), onde);
    }

    // Ways out, on the back button: when the game next waits for a press;
    // in the pause before the next round's playback; while its first colour
    // is lit; at the game's first read after the last answer (after a
    // round's last point, the drain that ends the round).
    void voltaNaEspera() const { clica(sim::naEspera(), centro(VOLTAR.alvo)); }
    void voltaNaPausa() const { clica(sim::naPausa(PAUSA_RODADA), centro(VOLTAR.alvo)); }
    void voltaNaReproducao() const { clicaNaReproducao(centro(VOLTAR.alvo)); }
    void voltaNaLeituraSeguinte() const {
        clica(sim::naLeitura().emFilaNova(), centro(VOLTAR.alvo));
    }

private:
    static void clica(const sim::Momento& quando, Pixel onde) {
        sim::clique(quando, onde.x, onde.y);
    }

    std::vector<int> plano_;
    double tempo_;
    int rodada_ = 1;
    int feitos_ = 0;
};

// Each game runs in its own folder with an empty recordes/, on a fresh
// simulated Allegro with the mouse and one sample voice, as the menu leaves it.
class NovoJogo : public apoio::ComPastaDeRecordes<sim::Teste> {
protected:
    void SetUp() override {
        ComPastaDeRecordes::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_install_mouse());
        ASSERT_TRUE(al_install_audio());
        ASSERT_TRUE(al_reserve_samples(1));
        relogio::plano() = {VERDE};
    }

    bool joga() {
        relogio::leituras = 0;
        return Interface().novoJogo();
    }
    // Cuts the game off at that moment, as a crash would: what it shows and
    // stores is what it had done by then.
    void jogaAte(const sim::Momento& corte) {
        sim::interrompe(corte);
        EXPECT_THROW(joga(), std::runtime_error);
    }

    static void gravaRecorde(const std::string& texto) {
        apoio::escreveArquivo(arquivo::RECORDE, texto);
    }
    static std::optional<std::string> recorde() { return apoio::leArquivo(arquivo::RECORDE); }
};

// ---------------------------------------------------------------------------
// The difficulty screen.

TEST_F(NovoJogo, TelaDeDificuldadeCarregaEMostraFundoEBotoes) {
    Jogador j(FACIL, {VERDE});
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const std::vector<Registro>& log = sim::registro();
    std::vector<std::string> imagens;
    for (const Registro& r : log)
        if (r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::IMAGEM && imagens.size() < 6)
            imagens.push_back(r.arquivo);
    EXPECT_EQ(imagens,
              (std::vector<std::string>{arquivo::CLARO, arquivo::GAMEOVER, arquivo::FUNDO_MENU,
                                        DIFICULDADES[0].botao.imagem, DIFICULDADES[1].botao.imagem,
                                        DIFICULDADES[2].botao.imagem}));

    // What the first frame shows: the background, then the three buttons.
    std::vector<Registro> primeiroQuadro;
    for (size_t i = 0; i < seguinte(0, Tipo::MOSTRA); ++i)
        if (log[i].tipo == Tipo::DESENHO) primeiroQuadro.push_back(log[i]);
    ASSERT_EQ(primeiroQuadro.size(), 4u);
    const std::pair<const char*, Ponto> esperados[] = {{arquivo::FUNDO_MENU, ORIGEM},
                                                       {DIFICULDADES[0].botao.imagem, {150, 270}},
                                                       {DIFICULDADES[1].botao.imagem, {150, 340}},
                                                       {DIFICULDADES[2].botao.imagem, {150, 410}}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(primeiroQuadro[i].arquivo, esperados[i].first) << i;
        EXPECT_EQ(primeiroQuadro[i].x, esperados[i].second.x) << i;
        EXPECT_EQ(primeiroQuadro[i].y, esperados[i].second.y) << i;
        EXPECT_TRUE(primeiroQuadro[i].naTela) << i;
    }
}

// Mouse events on the difficulty screen and the pace they leave. Each comes
// at a moment of the screen: 0 while it is drawn, before it is shown; 1 in
// its first wait; 2 in the wait after that.
struct Evento {
    int momento;
    bool solta;  // release, else press
    int x, y;
    int botao = 1;
};
struct CasoDeRitmo {
    const char* nome;
    std::vector<Evento> eventos;
    int nivel;  // whose pace the playback keeps
};

void PrintTo(const CasoDeRitmo& c, std::ostream* os) { *os << c.nome; }

class Ritmo : public NovoJogo, public ::testing::WithParamInterface<CasoDeRitmo> {};

TEST_P(Ritmo, SoltarNumBotaoDaOPassoDaReproducao) {
    int anterior = -1;
    for (const Evento& e : GetParam().eventos) {
        const sim::Momento quando = e.momento == anterior ? sim::junto()
                                    : e.momento == 0 ? sim::noDesenho(DIFICULDADES[2].botao.imagem)
                                                     : sim::naEspera();
        anterior = e.momento;
        if (e.solta)
            sim::solta(quando, e.x, e.y, e.botao);
        else
            sim::pressiona(quando, e.x, e.y, e.botao);
    }
    // Back in the game's first wait for a press, after round 1's playback.
    const Pixel voltar = centro(VOLTAR.alvo);
    sim::clique(sim::naEspera(), voltar.x, voltar.y);
    EXPECT_FALSE(joga());

    // The first colour: lit for the pace, then dark for the pace.
    const Partida p = le();
    ASSERT_FALSE(p.luzesReproduzidas.empty());
    const size_t aceso = seguinte(p.luzesReproduzidas[0], Tipo::PAUSA);
    const size_t apagado = seguinte(aceso, Tipo::PAUSA);
    ASSERT_LT(apagado, sim::registro().size());
    const double esperado = RITMO[GetParam().nivel];
    EXPECT_NEAR(fimDa(aceso) - sim::registro()[p.luzesReproduzidas[0]].t, esperado, 1e-9);
    EXPECT_NEAR(fimDa(apagado) - fimDa(aceso), esperado, 1e-9);
}

// A second read comes only when the first chose nothing.
const CasoDeRitmo casosDeRitmo[] = {
    {"FacilCantoDeCima", {{1, true, 152, 273}}, FACIL},
    {"FacilCantoDeBaixo", {{1, true, 276, 297}}, FACIL},
    {"MedioCantoDeCima", {{1, true, 152, 340}}, MEDIO},
    {"MedioCantoDeBaixo", {{1, true, 276, 370}}, MEDIO},
    {"DificilCantoDeCima", {{1, true, 152, 410}}, DIFICIL},
    {"DificilCantoDeBaixo", {{1, true, 295, 450}}, DIFICIL},
    {"ForaDoFacilNadaEscolhe",
     {{1, true, 151, 285},
      {1, true, 277, 285},
      {1, true, 290, 285},
      {1, true, 200, 272},
      {1, true, 200, 298},
      {2, true, 200, 355}},
     MEDIO},
    {"ForaDoMedioNadaEscolhe",
     {{1, true, 151, 355},
      {1, true, 277, 355},
      {1, true, 200, 339},
      {1, true, 200, 371},
      {2, true, 200, 285}},
     FACIL},
    {"ForaDoDificilNadaEscolhe",
     {{1, true, 151, 430},
      {1, true, 296, 430},
      {1, true, 200, 409},
      {1, true, 200, 451},
      {2, true, 200, 285}},
     FACIL},
    {"QualquerBotaoDoMouse", {{1, true, 200, 430, 2}}, DIFICIL},
    {"UltimoNumaLeituraDecideFacilDepoisDificil",
     {{1, true, 200, 285}, {1, true, 200, 430}},
     DIFICIL},
    {"UltimoNumaLeituraDecideDificilDepoisFacil",
     {{1, true, 200, 430}, {1, true, 200, 285}},
     FACIL},
    {"ApertarSemSoltarNaoEscolhe", {{1, false, 200, 430}, {2, true, 200, 355}}, MEDIO},
    {"ApertarDepoisDeSoltarNaoMuda", {{1, true, 200, 285}, {1, false, 200, 430}}, FACIL},
    {"SoltarForaDepoisNaoDesfaz", {{1, true, 200, 285}, {1, true, 50, 50}}, FACIL},
    // Its queue is made after its first frame: a release before the screen shows is lost.
    {"SoltarAntesDaTelaAparecerSePerde", {{0, true, 200, 430}, {1, true, 200, 285}}, FACIL},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, Ritmo, ::testing::ValuesIn(casosDeRitmo),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// Loading bar and countdown.

TEST_F(NovoJogo, CarregamentoAcumula447BolasSemLimpar) {
    Jogador j(FACIL, {VERDE});
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const std::vector<Registro>& log = sim::registro();
    size_t tela = log.size();
    for (size_t i = 0; i < log.size() && tela == log.size(); ++i)
        if (desenhoDe(log[i], arquivo::LOADING)) tela = i;
    ASSERT_LT(tela, log.size()) << "no loading picture";
    EXPECT_EQ(log[tela].x, 0);
    EXPECT_EQ(log[tela].y, 0);

    // From the picture on, up to the board's clear: ball, rest, ball, rest...
    // x from 161 to 607 at y 280, a ball every step on the clock, nothing
    // else drawn, nothing cleared.
    int bolas = 0;
    double primeira = 0;
    bool falta = false;  // the rest after a ball
    for (size_t i = tela + 1; i < log.size() && log[i].tipo != Tipo::LIMPA; ++i) {
        const Registro& r = log[i];
        if (r.tipo == Tipo::DESENHO) {
            ASSERT_EQ(r.arquivo, arquivo::LOADING_BOLA) << r;
            EXPECT_FALSE(falta) << r;
            EXPECT_EQ(r.x, 161 + bolas) << r;
            EXPECT_EQ(r.y, 280) << r;
            if (bolas == 0) primeira = r.t;
            EXPECT_NEAR(r.t - primeira, bolas * PASSO_BOLA, 1e-9) << r;
            ++bolas;
            falta = true;
        } else if (r.tipo == Tipo::PAUSA) {
            EXPECT_TRUE(falta) << r;
            falta = false;
        }
    }
    EXPECT_EQ(bolas, 447);
    EXPECT_FALSE(falta);
}

TEST_F(NovoJogo, ContagemDeCincoAUmComToqueEPausaEDepoisTabuleiroLimpo) {
    Jogador j(MEDIO, {VERDE});
    // Stopped in the pause before round 1: the countdown is all done.
    jogaAte(sim::naPausa(PAUSA_RODADA));

    const std::vector<Registro>& log = sim::registro();
    std::vector<size_t> numeros;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].tipo == Tipo::TEXTO && log[i].tamanho == 250) numeros.push_back(i);
    ASSERT_EQ(numeros.size(), 5u);

    // The board (the game's first clear), then a rest of 0.5 before the first number.
    size_t tabuleiro = 0;
    while (log[tabuleiro].tipo != Tipo::LIMPA) ++tabuleiro;
    const size_t meioSegundo = seguinte(tabuleiro, Tipo::PAUSA);
    ASSERT_LT(meioSegundo, numeros[0]);
    EXPECT_NEAR(fimDa(meioSegundo) - log[tabuleiro].t, 0.5, 1e-9);

    for (size_t n = 0; n < numeros.size(); ++n) {
        SCOPED_TRACE(n);
        const Registro& texto = log[numeros[n]];
        EXPECT_EQ(texto.texto, std::to_string(5 - static_cast<int>(n)));
        EXPECT_EQ(texto.arquivo, arquivo::FONTE);
        EXPECT_EQ(texto.cor, (sim::Cor{0, 255, 0, 255}));
        EXPECT_EQ(texto.x, 400);
        EXPECT_EQ(texto.y, 150);
        EXPECT_EQ(texto.flags, ALLEGRO_ALIGN_CENTRE);
        // Over a board drawn afresh (not over the last number), then shown,
        // ticked once and held for 1.2 s: on the clock, 0.5 s after the
        // board and 1.2 s apart.
        size_t limpa = numeros[n];
        while (log[limpa].tipo != Tipo::LIMPA) --limpa;
        EXPECT_GT(limpa, n ? numeros[n - 1] : meioSegundo);
        const size_t mostra = seguinte(numeros[n], Tipo::MOSTRA);
        const size_t toque = seguinte(numeros[n], Tipo::TOQUE);
        const size_t pausa = seguinte(numeros[n], Tipo::PAUSA);
        ASSERT_LT(pausa, log.size());
        EXPECT_LT(mostra, toque);
        EXPECT_LT(toque, pausa);
        EXPECT_EQ(log[toque].arquivo, arquivo::SOM_CONTAGEM);
        EXPECT_EQ(log[toque].ganho, 1.0f);
        EXPECT_EQ(log[toque].modo, ALLEGRO_PLAYMODE_ONCE);
        EXPECT_NEAR(texto.t - log[tabuleiro].t, 0.5 + 1.2 * static_cast<double>(n), 1e-9);
        EXPECT_NEAR(fimDa(pausa) - texto.t, 1.2, 1e-9);
        if (n + 1 < numeros.size()) { EXPECT_LT(pausa, numeros[n + 1]); }
    }
    EXPECT_EQ(sim::doTipo(Tipo::TOQUE).size(), 5u) << "one tick per number, nothing else sounds";

    // What the player sees when round 1 starts: the board, no number.
    for (const std::vector<Registro>& tela : {sim::mostrado(), sim::quadro()}) {
        ASSERT_FALSE(tela.empty());
        EXPECT_EQ(sim::arquivos(tela).front(), arquivo::FUNDO_TABULEIRO);
        for (const Registro& r : tela) EXPECT_NE(r.tamanho, 250) << r;
        EXPECT_EQ(sim::escritos(tela), (std::vector<std::string>{"PONTOS:", "0", "RECORDE:", "0"}));
    }
}

// When what the flip at index i showed reached the screen: as its wait
// ends, at the next call.
double mostradoEm(size_t i) { return sim::registro().at(seguinte(i, Tipo::MOSTRA) + 1).t; }

TEST_F(NovoJogo, NumaTelaQueEsperaORefrescoOsTemposSeMantem) {
    // Each figure as the player sees it, from the frames shown, against its
    // time; a flip that waits for the refresh may show a frame up to one
    // refresh late, never more, and never add up.
    for (double periodo : {0.0, 1.0 / 60, 1.0 / 30}) {
        SCOPED_TRACE(periodo);
        sim::descartaHistorico();
        sim::refresco(periodo);
        const double folga = std::max(periodo, sim::PASSO_QUADRO) + 1e-9;
        Jogador j(DIFICIL, {VERDE, VERMELHO, AZUL});
        j.acerta(1 + 2);
        j.responde(AMARELO);  // wrong: the game over
        EXPECT_FALSE(joga());

        const std::vector<Registro>& log = sim::registro();
        std::vector<size_t> bolas, numeros;
        size_t fim = log.size();
        for (size_t i = 0; i < log.size(); ++i) {
            if (desenhoDe(log[i], arquivo::LOADING_BOLA)) bolas.push_back(i);
            if (log[i].tipo == Tipo::TEXTO && log[i].tamanho == TAMANHO_CONTAGEM)
                numeros.push_back(i);
            if (desenhoDe(log[i], arquivo::GAMEOVER)) fim = i;
        }
        ASSERT_EQ(bolas.size(), 447u);
        EXPECT_NEAR(mostradoEm(bolas.back()) - mostradoEm(bolas.front()), 446 * PASSO_BOLA, folga)
            << "the loading bar's length";
        ASSERT_EQ(numeros.size(), 5u);
        for (size_t n = 1; n < numeros.size(); ++n)
            EXPECT_NEAR(mostradoEm(numeros[n]) - mostradoEm(numeros[n - 1]), INTERVALO_CONTAGEM,
                        folga)
                << "countdown number " << n;

        const Partida p = le();
        ASSERT_EQ(p.reproducoes.size(), 3u);
        const std::vector<size_t> luzes(p.luzesReproduzidas.end() - 3, p.luzesReproduzidas.end());
        for (size_t k = 0; k < luzes.size(); ++k) {
            SCOPED_TRACE(k);
            const double acesa = mostradoEm(luzes[k]);
            EXPECT_NEAR(mostradoEm(seguinte(luzes[k], Tipo::LIMPA)) - acesa, j.tempo(), folga)
                << "lit for the pace";
            if (k) { EXPECT_NEAR(acesa - mostradoEm(luzes[k - 1]), 2 * j.tempo(), folga); }
        }
        ASSERT_LT(fim, log.size());
        EXPECT_NEAR(fimDa(doUltimo(Tipo::PAUSA)) - mostradoEm(fim), TEMPO_GAMEOVER, folga);
    }
}

TEST_F(NovoJogo, CliquesNoCarregamentoENaContagemNaoChegamARodada) {
    Jogador j(MEDIO, {VERDE});
    const Pixel verde = centro(PADS[VERDE].alvo), voltar = centro(VOLTAR.alvo);
    sim::solta(sim::noDesenho(arquivo::LOADING_BOLA), verde.x, verde.y);
    sim::solta(sim::naPausa(INTERVALO_CONTAGEM, FOLGA), verde.x, verde.y);    // while 5 is shown
    sim::solta(sim::naPausa(INTERVALO_CONTAGEM, FOLGA), voltar.x, voltar.y);  // while 4 is shown
    sim::solta(sim::naCriacaoDeFila(), verde.x, verde.y);  // just before the game listens
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.reproducoes, (std::vector<std::vector<int>>{{VERDE}}));
    EXPECT_TRUE(p.respostas.empty());
    EXPECT_EQ(sim::pendentes(), 0u) << "the game ended before the player's back click";
}

// ---------------------------------------------------------------------------
// Rounds.

TEST_F(NovoJogo, CadaRodadaAcrescentaUmaCorEACadaQuintaPerdeAMaisAntiga) {
    const std::vector<int> plano = {VERDE, VERMELHO, AMARELO, AZUL, VERDE, AMARELO, VERMELHO};
    Jogador j(MEDIO, plano);
    j.acerta(1 + 2 + 3 + 4 + 4 + 5);
    ASSERT_EQ(j.rodada(), 7);
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const Partida p = le();
    std::vector<std::vector<int>> esperadas;
    std::vector<int> respostas;
    for (int r = 1; r <= 7; ++r) {
        esperadas.push_back(janela(plano, r));
        if (r < 7)
            respostas.insert(respostas.end(), esperadas.back().begin(), esperadas.back().end());
    }
    ASSERT_EQ(p.reproducoes, esperadas);
    EXPECT_EQ(p.reproducoes[4].size(), 4u) << "round 5 drops the oldest";
    EXPECT_EQ(p.respostas, respostas);
    EXPECT_FALSE(p.fimDeJogo);

    // Each colour of a playback: lit, shown, its tone at its gain, the board
    // drawn again, a rest, the board shown, a rest.
    const std::vector<Registro>& log = sim::registro();
    for (size_t luz : p.luzesReproduzidas) {
        SCOPED_TRACE(log[luz]);
        confereToque(luz);
        const size_t toque = seguinte(luz, Tipo::TOQUE);
        const size_t limpa = seguinte(luz, Tipo::LIMPA), aceso = seguinte(limpa, Tipo::PAUSA);
        const size_t apagado = seguinte(aceso, Tipo::PAUSA);
        ASSERT_LT(apagado, log.size());
        EXPECT_LT(toque, limpa);
        EXPECT_NEAR(fimDa(aceso) - log[luz].t, j.tempo(), 1e-9);
        EXPECT_NEAR(fimDa(apagado) - fimDa(aceso), j.tempo(), 1e-9);
    }
}

TEST_F(NovoJogo, CadaReproducaoVemDepoisDeUmaPausaDeSeisDecimos) {
    const std::vector<int> plano = {VERMELHO, AZUL, VERDE};
    Jogador j(MEDIO, plano);
    j.acerta(1 + 2);
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    // The last rest before each playback's first light is the round's
    // pause, and it is the only rest of its length.
    const Partida p = le();
    ASSERT_EQ(p.reproducoes.size(), 3u);
    const std::vector<Registro>& log = sim::registro();
    size_t primeira = 0;  // index of the playback's first light in luzesReproduzidas
    for (const std::vector<int>& reproducao : p.reproducoes) {
        size_t i = p.luzesReproduzidas.at(primeira);
        while (i > 0 && log[i].tipo != Tipo::PAUSA) --i;
        EXPECT_NEAR(log[i].segundos, 0.6, 1e-9) << log[i];
        primeira += reproducao.size();
    }
    int pausasDeSeisDecimos = 0;
    for (const Registro& r : sim::pausas())
        pausasDeSeisDecimos += std::abs(r.segundos - 0.6) < 1e-9;
    EXPECT_EQ(pausasDeSeisDecimos, 3);
}

TEST_F(NovoJogo, CentesimaPrimeiraRodadaEncerraComoJogoCompleto) {
    std::vector<int> plano;
    for (int i = 0; i < Fila::CAPACIDADE; ++i) plano.push_back((i * 7 + i / 3) % 4);
    int pontos = 0;
    for (int r = 1; r <= 100; ++r) pontos += vivas(r);
    ASSERT_EQ(pontos, 4080);
    gravaRecorde(std::to_string(pontos - 3));
    sim::limiteTempo(20000);
    // 4080 answers make a long log; a silent game on a bare board (a run
    // the game supports: what is missing is skipped) keeps it short, and
    // none of it bears on how the rounds go.
    al_uninstall_audio();
    for (const char* falta : {arquivo::FONTE, arquivo::FUNDO_TABULEIRO, VOLTAR.imagem,
                              PADS[0].imagem, PADS[1].imagem, PADS[2].imagem, PADS[3].imagem})
        sim::falhaArquivo(falta);

    Jogador j(DIFICIL, plano);
    j.acerta(pontos);
    EXPECT_FALSE(joga());

    const Partida p = le();
    ASSERT_EQ(p.reproducoes.size(), 100u) << "no playback for a 101st round";
    EXPECT_EQ(p.reproducoes.back(), janela(plano, 100));
    EXPECT_EQ(p.respostas.size(), static_cast<size_t>(pontos));
    EXPECT_FALSE(p.fimDeJogo);
    EXPECT_EQ(recorde(), std::to_string(pontos));
    // It ends without the pause a round begins with.
    EXPECT_NEAR(sim::pausas().back().segundos, j.tempo(), FOLGA);
    EXPECT_TRUE(sim::semVazamentos(false));
}

// ---------------------------------------------------------------------------
// Answers.

struct CasoDeAlvo {
    const char* nome;
    int x, y;
    int pad;  // the pad it lights, -1 for none
    int botao = 1;
};

void PrintTo(const CasoDeAlvo& c, std::ostream* os) { *os << c.nome; }

class Alvo : public NovoJogo, public ::testing::WithParamInterface<CasoDeAlvo> {};

TEST_P(Alvo, SoltarAcendeOPadDoPontoENadaForaDeles) {
    const CasoDeAlvo& c = GetParam();
    Jogador j(MEDIO, {VERDE});
    sim::solta(sim::naEspera(), c.x, c.y, c.botao);
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const Partida p = le();
    if (c.pad < 0) {
        EXPECT_TRUE(p.respostas.empty());
        EXPECT_EQ(sim::pendentes(), 0u) << "the game did not wait for the next click";
        return;
    }
    ASSERT_EQ(p.respostas, std::vector<int>{c.pad});
    confereToque(p.luzesRespondidas[0]);
    EXPECT_EQ(p.fimDeJogo, c.pad != VERDE) << "round 1 is green";
}

const CasoDeAlvo casosDeAlvo[] = {
    {"VerdeCantoDeCima", 115, 103, VERDE},
    {"VerdeCantoDeBaixo", 247, 227, VERDE},
    {"AmareloCantoDeCima", 247, 250, AMARELO},
    {"AmareloCantoDeBaixo", 115, 374, AMARELO},
    {"VermelhoCantoDeCima", 270, 103, VERMELHO},
    {"VermelhoCantoDeBaixo", 402, 227, VERMELHO},
    {"AzulCantoDeCima", 402, 250, AZUL},
    {"AzulCantoDeBaixo", 270, 374, AZUL},
    {"VaoVerticalEsquerda", 248, 150, -1},
    {"VaoVerticalDireita", 269, 300, -1},
    {"VaoHorizontalDeCima", 180, 228, -1},
    {"VaoHorizontalDeBaixo", 350, 249, -1},
    {"CruzamentoDosVaos", 258, 238, -1},
    {"ForaAEsquerda", 114, 150, -1},
    {"ForaADireita", 403, 300, -1},
    {"ForaEmCima", 180, 102, -1},
    {"ForaEmBaixo", 300, 375, -1},
    // Any button's release presses, as on every other screen.
    {"BotaoDireitoNoVerde", 180, 160, VERDE, 2},
    {"BotaoDoMeioNoAzul", 330, 310, AZUL, 3},
    {"BotaoDireitoForaDosPads", 258, 238, -1, 2},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, Alvo, ::testing::ValuesIn(casosDeAlvo),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NovoJogo, SoltarNumPadDuranteAReproducaoEhAPrimeiraResposta) {
    Jogador j(MEDIO, {VERDE, AZUL});
    j.clicaNaReproducao(centro(PADS[VERDE].alvo));
    j.voltaNaEspera();  // in round 2's wait: round 1 needs none
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.reproducoes, (std::vector<std::vector<int>>{{VERDE}, {VERDE, AZUL}}));
    ASSERT_EQ(p.respostas, std::vector<int>{VERDE});
    EXPECT_EQ(recorde(), "1");
    // Answered as soon as the playback ended, never waiting with the click unread.
    const std::vector<Registro>& log = sim::registro();
    for (size_t i = p.luzesReproduzidas[0]; i < p.luzesRespondidas[0]; ++i)
        EXPECT_FALSE(esperaVazia(log[i])) << log[i];
}

// Two releases on two pads, both waiting when the game reads its queue: the
// first is the answer, and the queue goes with the rest. Round 2's first
// answer, so that a second release kept would answer its second colour.
struct CasoDeDuasSolturas {
    const char* nome;
    int primeiro, segundo;
    bool certo;  // the first is round 2's first colour, green
};

void PrintTo(const CasoDeDuasSolturas& c, std::ostream* os) { *os << c.nome; }

class DuasSolturas : public NovoJogo, public ::testing::WithParamInterface<CasoDeDuasSolturas> {};

TEST_P(DuasSolturas, NumaLeituraSoAPrimeiraConta) {
    const CasoDeDuasSolturas& c = GetParam();
    Jogador j(MEDIO, {VERDE, AZUL});
    j.acerta(1);
    const Pixel a = centro(PADS[c.primeiro].alvo), b = centro(PADS[c.segundo].alvo);
    sim::solta(sim::naEspera(), a.x, a.y);
    sim::solta(sim::junto(), b.x, b.y);
    if (c.certo) j.voltaNaEspera();  // where round 2 wants blue
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.respostas, (std::vector<int>{VERDE, c.primeiro}));
    EXPECT_EQ(p.fimDeJogo, !c.certo);
    EXPECT_EQ(recorde(), c.certo ? "2" : "1");
    EXPECT_EQ(sim::pendentes(), 0u);
}

const CasoDeDuasSolturas casosDeDuasSolturas[] = {
    {"CertoDepoisErrado", VERDE, VERMELHO, true},
    {"CertoDepoisOProximoCerto", VERDE, AZUL, true},
    {"ErradoDepoisCerto", AMARELO, VERDE, false},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, DuasSolturas, ::testing::ValuesIn(casosDeDuasSolturas),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NovoJogo, DoisCliquesRapidosNumPadContamUmaVez) {
    Jogador j(MEDIO, {VERDE, VERDE});
    j.acerta(1);
    j.responde(VERDE);
    const Pixel verde = centro(PADS[VERDE].alvo);
    sim::clique(sim::naPausa(j.tempo(), FOLGA), verde.x, verde.y);  // while the pad is still lit
    j.voltaNaEspera();
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.respostas, (std::vector<int>{VERDE, VERDE}));
    EXPECT_EQ(p.reproducoes.size(), 2u) << "round 2 was not completed";
    EXPECT_FALSE(p.fimDeJogo);
    EXPECT_EQ(recorde(), "2");
}

// A click made after a press, while the game compares it and shows the
// board with the new score, waits in the game's fresh queue: the next wait
// takes it as the next answer, or, after a round's last press, the drain
// that ends the round reads it, where only the back button counts and a
// release on a pad is dropped. Plan: green, then green and red.
struct CasoDeCliqueNaComparacao {
    const char* nome;
    int acertos;       // right presses made; the click comes during the last one's redraw
    int onde;          // where it is released: a pad, or NENHUM for the back button
    bool voltaDepois;  // back is released when the game next waits, to end it
    std::vector<int> respostas;
    size_t reproducoes;
    int esperas;
};

void PrintTo(const CasoDeCliqueNaComparacao& c, std::ostream* os) { *os << c.nome; }

class CliqueNaComparacao : public NovoJogo,
                           public ::testing::WithParamInterface<CasoDeCliqueNaComparacao> {};

TEST_P(CliqueNaComparacao, FicaParaALeituraSeguinte) {
    const CasoDeCliqueNaComparacao& c = GetParam();
    Jogador j(MEDIO, {VERDE, VERMELHO});
    j.acerta(c.acertos);
    sim::deixaPassar(sim::naCriacaoDeFila());  // the fresh queue after the last press
    const Pixel onde = centro(c.onde == NENHUM ? VOLTAR.alvo : PADS[c.onde].alvo);
    sim::clique(sim::noDesenho(arquivo::FUNDO_TABULEIRO), onde.x, onde.y);
    if (c.voltaDepois) j.voltaNaEspera();
    EXPECT_FALSE(joga());

    EXPECT_EQ(sim::pendentes(), 0u);
    const Partida p = le();
    EXPECT_EQ(p.respostas, c.respostas);
    EXPECT_EQ(p.reproducoes.size(), c.reproducoes);
    EXPECT_EQ(p.esperas, c.esperas) << "times the game sat waiting for a click";
}

const CasoDeCliqueNaComparacao casosDeCliqueNaComparacao[] = {
    {"NoMeioDaRodadaEhARespostaSeguinte", 1 + 1, VERMELHO, true, {VERDE, VERDE, VERMELHO}, 3, 3},
    {"DepoisDaRodadaVoltarEncerraNoDreno", 1, NENHUM, false, {VERDE}, 1, 1},
    {"DepoisDaRodadaUmPadSePerdeNoDreno", 1, VERDE, true, {VERDE}, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, CliqueNaComparacao,
                         ::testing::ValuesIn(casosDeCliqueNaComparacao),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(NovoJogo, VoltarNaPausaAntesDaReproducaoEncerraNaLeituraSeguinte) {
    const std::vector<int> plano = {VERDE, VERMELHO, AMARELO};
    Jogador j(MEDIO, plano);
    j.acerta(1 + 2);
    j.voltaNaPausa();  // round 3's pause: only the game's queue exists
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.reproducoes, (std::vector<std::vector<int>>{{VERDE}, {VERDE, VERMELHO}, plano}))
        << "the playback runs whole";
    EXPECT_EQ(p.respostas, (std::vector<int>{VERDE, VERDE, VERMELHO}));
    const std::vector<Registro>& log = sim::registro();
    for (size_t i = p.luzesReproduzidas.back(); i < log.size(); ++i)
        EXPECT_FALSE(esperaVazia(log[i])) << "ended at the first read, never waiting: " << log[i];
}

TEST_F(NovoJogo, PadErradoAcendeESoaAntesDoFimDeJogo) {
    Jogador j(MEDIO, {VERDE, VERMELHO});
    j.acerta(1 + 1);
    j.responde(AMARELO);  // round 2 wants red now
    // A tone that outlasts the pace still leaves the one sample instance
    // to the game-over tone.
    sim::duracao(PADS[AMARELO].som, 10 * j.tempo());
    EXPECT_FALSE(joga());

    const Partida p = le();
    ASSERT_EQ(p.respostas, (std::vector<int>{VERDE, VERDE, AMARELO}));
    ASSERT_TRUE(p.fimDeJogo);
    EXPECT_EQ(recorde(), "2");

    // Lit and sounded like a right one, then the board, then the end.
    const std::vector<Registro>& log = sim::registro();
    const size_t luz = p.luzesRespondidas.back();
    confereToque(luz);
    const size_t toque = seguinte(luz, Tipo::TOQUE);
    const size_t limpa = seguinte(luz, Tipo::LIMPA), aceso = seguinte(limpa, Tipo::PAUSA);
    size_t fim = aceso;
    while (fim < log.size() && !desenhoDe(log[fim], arquivo::GAMEOVER)) ++fim;
    const size_t mostraFim = seguinte(fim, Tipo::MOSTRA), toqueFim = seguinte(fim, Tipo::TOQUE);
    const size_t pausaFim = seguinte(fim, Tipo::PAUSA);
    ASSERT_LT(pausaFim, log.size());
    EXPECT_LT(toque, limpa);
    EXPECT_LT(limpa, aceso);
    EXPECT_LT(aceso, fim);
    EXPECT_LT(mostraFim, toqueFim);
    EXPECT_LT(toqueFim, pausaFim);
    EXPECT_NEAR(fimDa(aceso) - log[luz].t, j.tempo(), 1e-9);
    EXPECT_EQ(log[fim].x, 100);
    EXPECT_EQ(log[fim].y, 200);
    EXPECT_EQ(log[toqueFim].arquivo, arquivo::SOM_GAMEOVER);
    EXPECT_EQ(log[toqueFim].ganho, 1.0f);
    EXPECT_EQ(log[toqueFim].modo, ALLEGRO_PLAYMODE_ONCE);
    EXPECT_TRUE(log[toqueFim].sucesso) << "the pad's tone still held the sample instance";
    EXPECT_NEAR(fimDa(pausaFim) - log[fim].t, 12.5, 1e-9);
    for (size_t i = pausaFim + 1; i < log.size(); ++i)
        EXPECT_TRUE(log[i].tipo == Tipo::LIBERA || log[i].tipo == Tipo::DESREGISTRA)
            << "after the end: " << log[i];

    // Left on screen: the picture over the board that still shows 2 points.
    const std::vector<Registro> tela = sim::mostrado();
    ASSERT_FALSE(tela.empty());
    EXPECT_TRUE(desenhoDe(tela.back(), arquivo::GAMEOVER));
    EXPECT_EQ(p.placares.back(), std::make_pair(2, 2));
}

// Back from a lost game: the menu comes back with its music from the start,
// and what was clicked while the game-over picture held is not its input.
TEST_F(NovoJogo, DepoisDoFimDeJogoOMenuVoltaComAMusicaEIgnoraOsCliquesDaEspera) {
    const Pixel novoJogo{250, 304}, sair{200, 460};
    sim::clique(sim::naEspera(), novoJogo.x, novoJogo.y);
    Jogador j(FACIL, {VERDE});
    j.responde(VERMELHO);
    // While the picture holds: Leave, then New game, on the menu's spots.
    sim::clique(sim::naPausa(12.5, FOLGA), sair.x, sair.y);
    sim::clique(sim::junto(), novoJogo.x, novoJogo.y);
    // Then, in the menu, Leave.
    sim::clique(sim::naEspera(), sair.x, sair.y);
    relogio::leituras = 0;
    Interface().inicio();

    EXPECT_EQ(sim::pendentes(), 0u) << "the menu left before its own Leave";
    int jogos = 0;  // difficulty screens drawn
    for (const Registro& r : sim::desenhos()) jogos += r.arquivo == DIFICULDADES[0].botao.imagem;
    EXPECT_EQ(jogos, 1);

    // The music: looping, stopped for the game, the game's end heard whole,
    // the menu drawn again, and the music played afresh from its start.
    std::vector<std::string> passos;
    const void* musica = nullptr;
    for (const Registro& r : sim::registro()) {
        if (r.tipo == Tipo::TOQUE && r.arquivo == "sounds/fundo1.wav") {
            if (!musica) musica = r.alca;
            const bool mesma = r.alca == musica && r.modo == ALLEGRO_PLAYMODE_LOOP && r.comId;
            passos.push_back(mesma && r.sucesso ? "music" : "music?");
        }
        if (r.tipo == Tipo::PARA) passos.push_back("stop");
        if (r.tipo == Tipo::TOQUE && r.arquivo == "sounds/gameover.wav") passos.push_back("end");
        if (r.tipo == Tipo::PAUSA && std::abs(r.segundos - 12.5) < FOLGA) passos.push_back("hold");
        if (desenhoDe(r, "images/sair.png")) passos.push_back("menu");
    }
    EXPECT_EQ(passos,
              (std::vector<std::string>{"music", "menu", "stop", "end", "hold", "menu", "music"}));
}

// ---------------------------------------------------------------------------
// The sound server gone during a game, and back: no sound is played while
// it is gone (it would wait, and sound long after its moment, holding the
// one instance meanwhile); the first sound after its return is heard.

TEST_F(NovoJogo, ServidorDeSomPerdidoNoJogoCalaEOProximoSomSeOuve) {
    const struct {
        const char* nome;
        sim::Momento perde, volta;
        bool depoisDaResposta;          // back only after round 1 is answered
        std::vector<std::string> sons;  // each play, and what the watch told
    } casos[] = {
        {"lost in the countdown, back before round 1's playback",
         sim::naPausa(INTERVALO_CONTAGEM, FOLGA),
         sim::naPausa(PAUSA_RODADA),
         false,
         {"sounds/contagem.wav", "perdeu", "voltou", "sounds/verde.wav", "sounds/verde.wav",
          "sounds/verde.wav", "sounds/azul.wav"}},
        {"lost while round 1's colour is lit, back after its answer",
         sim::naPausa(RITMO[FACIL], FOLGA),
         sim::naPausa(PAUSA_RODADA),
         true,
         {"sounds/contagem.wav", "sounds/contagem.wav", "sounds/contagem.wav",
          "sounds/contagem.wav", "sounds/contagem.wav", "sounds/verde.wav", "perdeu", "voltou",
          "sounds/verde.wav", "sounds/azul.wav"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sim::reinicia();
        ASSERT_TRUE(al_init());
        ASSERT_TRUE(al_install_mouse());
        ASSERT_TRUE(al_install_audio());
        ASSERT_TRUE(al_reserve_samples(1));
        plataforma::vigiaOSom(calaOSom, devolveOSom);  // as the menu's sound start-up does
        Jogador j(FACIL, {VERDE, AZUL});
        sim::perdeServidor(c.perde);
        if (!c.depoisDaResposta) sim::voltaServidor(c.volta);
        j.acerta(1);
        if (c.depoisDaResposta) sim::voltaServidor(c.volta);
        j.voltaNaEspera();  // after round 2's playback
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(joga());
        (void)::testing::internal::GetCapturedStderr();

        std::vector<std::string> sons;
        bool comVoz = true;
        for (const Registro& r : sim::registro()) {
            if (r.tipo == Tipo::VOZ) comVoz = r.alca != nullptr;
            if (r.tipo == Tipo::SERVIDOR && r.arquivo != "vigia") sons.push_back(r.arquivo);
            if (r.tipo == Tipo::TOQUE)
                sons.push_back(r.sucesso && comVoz ? r.arquivo : r.arquivo + " (unheard)");
        }
        EXPECT_EQ(sons, c.sons);
        EXPECT_EQ(sim::pendentes(), 0u);
        EXPECT_TRUE(sim::semVazamentos());
    }
}

// ---------------------------------------------------------------------------
// The record.

struct CasoDeRecorde {
    const char* nome;
    const char* arquivoInicial;  // nullptr: no record file yet
    int pontos;                  // scored before the game is cut off
};

void PrintTo(const CasoDeRecorde& c, std::ostream* os) { *os << c.nome; }

class Recorde : public NovoJogo, public ::testing::WithParamInterface<CasoDeRecorde> {};

TEST_P(Recorde, PontoAcimaDoRecordeEhGuardadoNaHora) {
    const CasoDeRecorde& c = GetParam();
    const int inicial = c.arquivoInicial ? std::atoi(c.arquivoInicial) : 0;
    const time_t antigo =
        1000000000;  // a record file's time from long ago: changed only by a write
    if (c.arquivoInicial) {
        gravaRecorde(c.arquivoInicial);
        const utimbuf tempos{antigo, antigo};
        ASSERT_EQ(utime(arquivo::RECORDE, &tempos), 0);
    }
    Jogador j(DIFICIL, {VERDE, AZUL, VERMELHO});
    j.acerta(c.pontos);
    // Cut off once the last point is stored and its board shown, at the
    // game's next read (with no point, in the pause before round 1): only
    // what was stored at once is kept.
    jogaAte(c.pontos ? sim::naLeitura().emFilaNova() : sim::naPausa(PAUSA_RODADA));

    EXPECT_EQ(recorde(), std::to_string(std::max(inicial, c.pontos)));
    if (c.arquivoInicial) {
        struct stat s {};
        ASSERT_EQ(stat(arquivo::RECORDE, &s), 0);
        EXPECT_EQ(s.st_mtime != antigo, c.pontos > inicial)
            << "written when the record was not beaten, or not written";
    }
    std::vector<std::pair<int, int>> placares;
    for (int k = 0; k <= c.pontos; ++k) placares.emplace_back(k, std::max(inicial, k));
    EXPECT_EQ(le().placares, placares);
}

const CasoDeRecorde casosDeRecorde[] = {
    {"EmpatarNaoGuarda", "3", 3},
    {"QuartoPontoSuperaTres", "3", 4},
    {"QuintoPontoTambemEhGuardado", "3", 5},
    {"SextoPontoTambemEhGuardado", "3", 6},
    {"SemArquivoOPlacarMostraZero", nullptr, 0},
    {"SemArquivoOPrimeiroPontoEhGuardado", nullptr, 1},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, Recorde, ::testing::ValuesIn(casosDeRecorde),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// Ways out, all in round 2 (green, then green and red).

struct CasoDeSaida {
    const char* nome;
    std::function<void(Jogador&)> roteiro;  // after round 1 is answered
    std::vector<std::vector<int>> reproducoes;
    std::vector<int> respostas;
    int esperas;
    bool fimDeJogo;
};

void PrintTo(const CasoDeSaida& c, std::ostream* os) { *os << c.nome; }

class Saida : public NovoJogo, public ::testing::WithParamInterface<CasoDeSaida> {};

TEST_P(Saida, DevolveFalsoSemDeixarNadaVivo) {
    const CasoDeSaida& c = GetParam();
    Jogador j(MEDIO, {VERDE, VERMELHO});
    j.acerta(1);
    c.roteiro(j);
    EXPECT_FALSE(joga());

    const Partida p = le();
    EXPECT_EQ(p.reproducoes, c.reproducoes);
    EXPECT_EQ(p.respostas, c.respostas);
    EXPECT_EQ(p.esperas, c.esperas);
    EXPECT_EQ(p.fimDeJogo, c.fimDeJogo);
    EXPECT_TRUE(sim::semVazamentos(false));
}

const CasoDeSaida casosDeSaida[] = {
    {"VoltarNaReproducao",
     [](Jogador& j) { j.voltaNaReproducao(); },
     {{VERDE}, {VERDE}},
     {VERDE},
     1,
     false},
    {"VoltarNaEspera",
     [](Jogador& j) { j.voltaNaEspera(); },
     {{VERDE}, {VERDE, VERMELHO}},
     {VERDE},
     2,
     false},
    {"VoltarNaLeituraDepoisDaRodada",
     [](Jogador& j) {
         j.acerta(2);
         j.voltaNaLeituraSeguinte();
     },
     {{VERDE}, {VERDE, VERMELHO}},
     {VERDE, VERDE, VERMELHO},
     3,
     false},
    {"PadErrado",
     [](Jogador& j) {
         j.acerta(1);
         j.responde(AZUL);
     },
     {{VERDE}, {VERDE, VERMELHO}},
     {VERDE, VERDE, AZUL},
     3,
     true},
};

INSTANTIATE_TEST_SUITE_P(NovoJogo, Saida, ::testing::ValuesIn(casosDeSaida),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------------------
// Long sessions and faults.

// Game after game on one simulated library, as in a long evening at the
// menu: paces, lengths and endings vary. After each game nothing it loaded
// is alive and nothing was misused; the simulator then drops its own
// bookkeeping, so what it keeps stays the same from game to game.
TEST_F(NovoJogo, QuinhentasPartidasSeguidasNaoDeixamNadaVivo) {
    constexpr int PARTIDAS = 500;
    enum Fim { PAD_ERRADO, VOLTAR_NA_ESPERA, VOLTAR_NA_REPRODUCAO, VOLTAR_NA_PAUSA, FINS };
    std::mt19937 sorteio(20261215);
    size_t guardadasDepoisDaPrimeira = 0;
    for (int partida = 0; partida < PARTIDAS; ++partida) {
        SCOPED_TRACE("game " + std::to_string(partida));
        const int rodadas = static_cast<int>(sorteio() % 7);  // answered in full before the end
        std::vector<int> plano(static_cast<size_t>(rodadas) + 1);
        for (int& cor : plano) cor = static_cast<int>(sorteio() % 4);
        sim::limiteTempo(sim::agora() + sim::LIMITE_TEMPO_PADRAO);

        Jogador j(partida % 3, plano);
        for (int r = 1; r <= rodadas; ++r) j.acerta(vivas(r));
        const int fim = static_cast<int>(sorteio() % FINS);
        switch (fim) {
            case PAD_ERRADO:
                j.responde((plano.at(static_cast<size_t>(j.rodada()) / 5) + 1) % 4);
                break;
            case VOLTAR_NA_ESPERA: j.voltaNaEspera(); break;
            case VOLTAR_NA_REPRODUCAO: j.voltaNaReproducao(); break;
            case VOLTAR_NA_PAUSA: j.voltaNaPausa(); break;
        }
        EXPECT_FALSE(joga());
        ASSERT_EQ(sim::pendentes(), 0u) << "a click the game never took";
        const Partida p = le();
        ASSERT_EQ(p.fimDeJogo, fim == PAD_ERRADO) << "rounds " << rodadas << ", end " << fim;
        int acertos = 0;
        for (int r = 1; r <= rodadas; ++r) acertos += vivas(r);
        ASSERT_EQ(static_cast<int>(p.respostas.size()), acertos + (fim == PAD_ERRADO ? 1 : 0));
        // Back in the pause is read by the wait after the playback.
        ASSERT_EQ(static_cast<int>(p.reproducoes.size()), rodadas + 1)
            << "rounds " << rodadas << ", end " << fim;
        ASSERT_TRUE(sim::semVazamentos(false));
        ASSERT_TRUE(sim::semErros());

        sim::descartaHistorico();
        if (partida == 0) guardadasDepoisDaPrimeira = sim::guardadas();
        ASSERT_EQ(sim::guardadas(), guardadasDepoisDaPrimeira);
    }
}

// A queue that cannot be made in the middle of a game ends it, telling the
// menu to end the program; the point already scored is in the record file,
// whole, and nothing the game made is left alive.
TEST_F(NovoJogo, SemFilaNoMeioDoJogoTerminaComErroEORecordeGuardadoFica) {
    Jogador j(FACIL, {VERDE, VERDE});
    j.acerta(1);
    // Made: the difficulty screen's queue, the game's, round 1's playback's
    // and the one after the press. Round 2's playback gets none.
    sim::falhaFila(true, 4);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(joga());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "cromavel: erro: não foi possível criar uma fila de eventos\n");
    EXPECT_EQ(recorde(), "1");
    const Partida p = le();
    EXPECT_EQ(p.reproducoes.size(), 1u) << "round 2 was not played back";
    EXPECT_TRUE(sim::semVazamentos(false));
}

}  // namespace

// The board's fixed data: every position, hit rectangle, sound setting and
// asset path of the game lives here once, so screens never repeat geometry.
// Positions and rectangles are in window pixels; all times are in seconds.
#ifndef CROMAVEL_TABULEIRO_H
#define CROMAVEL_TABULEIRO_H

#include <iterator>

namespace tabuleiro {

constexpr int LARGURA = 800;
constexpr int ALTURA = 600;
constexpr const char* TITULO = "CROMAVEL";

struct Ponto {
    float x, y;
};

// Bounds are inclusive on all four sides.
struct Retangulo {
    int x0, y0, x1, y1;
    constexpr bool contem(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
    constexpr int largura() const { return x1 - x0 + 1; }
    constexpr int altura() const { return y1 - y0 + 1; }
};

// Colour numbers: the index into PADS.
enum Cor { AZUL = 0, AMARELO = 1, VERDE = 2, VERMELHO = 3 };

struct Pad {
    int cor;
    const char* imagem;
    Ponto desenho;
    Ponto luz;  // where the light overlay goes
    Retangulo alvo;
    const char* som;
    float ganho;
    float tom;  // Hz: the pitch the generator gives `som`, and what checks listen for
};

// One row per pad, as the table it is.
// clang-format off
constexpr Pad PADS[] = {
    {AZUL, "images/azul.png", {270, 250}, {270, 250}, {270, 250, 402, 374}, "sounds/azul.wav", 1.0f, 209.0f},
    {AMARELO, "images/amarelo.png", {115, 250}, {115, 250}, {115, 250, 247, 374}, "sounds/amarelo.wav", 1.0f, 252.0f},
    {VERDE, "images/verde.png", {115, 103}, {115, 103}, {115, 103, 247, 227}, "sounds/verde.wav", 2.0f, 415.0f},
    {VERMELHO, "images/vermelho.png", {270, 103}, {270, 103}, {270, 103, 402, 227}, "sounds/vermelho.wav", 1.0f, 310.0f},
};
// clang-format on
constexpr int NUMERO_DE_CORES = static_cast<int>(std::size(PADS));
static_assert(PADS[AZUL].cor == AZUL && PADS[AMARELO].cor == AMARELO && PADS[VERDE].cor == VERDE &&
                  PADS[VERMELHO].cor == VERMELHO,
              "a colour number is its pad's row");

// The board draws, and a press tests, the pads in this order.
constexpr int ORDEM_PADS[NUMERO_DE_CORES] = {VERDE, AMARELO, VERMELHO, AZUL};
// Pad sounds load in their files' alphabetical order; only the stderr naming of
// unreadable ones follows it.
constexpr int ORDEM_SONS[NUMERO_DE_CORES] = {AMARELO, AZUL, VERDE, VERMELHO};

// What a hit test finds where no pad (or level) is.
constexpr int NENHUM = -1;

// The pad a release at (x, y) presses, or NENHUM. The rectangles never
// overlap; the first in ORDEM_PADS that holds the point wins.
constexpr int padEm(int x, int y) {
    for (int cor : ORDEM_PADS)
        if (PADS[cor].alvo.contem(x, y)) return cor;
    return NENHUM;
}

// A picture with a place on screen and, for buttons, the spot that takes clicks.
struct Botao {
    const char* imagem;
    Ponto desenho;
    Retangulo alvo;
};

constexpr Botao VOLTAR = {"images/voltar.png", {600, 540}, {605, 547, 787, 590}};
constexpr bool noVoltar(int x, int y) { return VOLTAR.alvo.contem(x, y); }

// Menu buttons.
constexpr Botao NOVO_JOGO = {"images/novoJogo.png", {150, 280}, {155, 288, 346, 320}};
constexpr Botao REGRAS = {"images/regras.png", {150, 350}, {155, 365, 320, 402}};
constexpr Botao SAIR = {"images/sair.png", {150, 437}, {155, 441, 247, 479}};
constexpr Botao REINICIAR_RECORDE = {"images/reiniciarrecorde.png", {5, 560}, {7, 563, 160, 596}};

// Difficulty levels, easy to hard: the button and the pace it sets.
struct Dificuldade {
    Botao botao;
    float tempo;
};
constexpr Dificuldade DIFICULDADES[] = {
    {{"images/facil.png", {150, 270}, {152, 273, 276, 297}}, 0.8f},
    {{"images/medio.png", {150, 340}, {152, 340, 276, 370}}, 0.5f},
    {{"images/dificil.png", {150, 410}, {152, 410, 295, 450}}, 0.3f},
};
constexpr int NUMERO_DE_NIVEIS = static_cast<int>(std::size(DIFICULDADES));

// The level a release at (x, y) chooses, easiest first, or NENHUM.
constexpr int nivelEm(int x, int y) {
    for (int nivel = 0; nivel < NUMERO_DE_NIVEIS; ++nivel)
        if (DIFICULDADES[nivel].botao.alvo.contem(x, y)) return nivel;
    return NENHUM;
}

constexpr Ponto ORIGEM = {0, 0};
constexpr Ponto GAMEOVER = {100, 200};

// Loading animation: the ball runs from just right of X_INICIAL to X_FINAL.
constexpr int BOLA_X_INICIAL = 160;
constexpr int BOLA_X_FINAL = 607;
constexpr int BOLA_Y = 280;
constexpr double PASSO_BOLA = 0.009999;

// Countdown.
constexpr int CONTAGEM_INICIAL = 5;
constexpr int TAMANHO_CONTAGEM = 250;
constexpr Ponto POSICAO_CONTAGEM = {400, 150};
constexpr double PAUSA_CONTAGEM = 0.5;
constexpr double INTERVALO_CONTAGEM = 1.2;

// Score panel: label and number, right-aligned.
constexpr int TAMANHO_PLACAR = 25;
constexpr Ponto ROTULO_PONTOS = {790, 80};
constexpr Ponto VALOR_PONTOS = {750, 108};
constexpr Ponto ROTULO_RECORDE = {790, 10};
constexpr Ponto VALOR_RECORDE = {750, 38};

// Every round adds a colour; every this many rounds the oldest one leaves.
constexpr int RODADAS_POR_RETIRADA = 5;
constexpr double PAUSA_RODADA = 0.6;
constexpr double TEMPO_GAMEOVER = 12.5;
// Hz: the game-over buzz's pitch, well below every pad's tone.
constexpr float TOM_GAMEOVER = 42.0f;

namespace arquivo {
constexpr const char* ICONE = "images/icon.png";
constexpr const char* FUNDO_MENU = "images/fundo1.jpg";
constexpr const char* FUNDO_TABULEIRO = "images/fundoNovoJogo.jpg";
constexpr const char* FUNDO_REGRAS = "images/regras_fundo.jpg";
constexpr const char* CLARO = "images/claro.png";
constexpr const char* GAMEOVER = "images/gameover.jpg";
constexpr const char* LOADING = "images/loading.jpg";
constexpr const char* LOADING_BOLA = "images/loading_ball.png";
constexpr const char* FONTE = "fonts/times.ttf";
constexpr const char* MUSICA = "sounds/fundo1.wav";
constexpr const char* SOM_CONTAGEM = "sounds/contagem.wav";
constexpr const char* SOM_GAMEOVER = "sounds/gameover.wav";
constexpr const char* RECORDE = "recordes/recordes.txt";
}  // namespace arquivo

// Every data file the game reads; start-up warns about the missing ones.
constexpr const char* TODOS_OS_ARQUIVOS[] = {arquivo::ICONE,
                                             arquivo::FUNDO_MENU,
                                             NOVO_JOGO.imagem,
                                             REGRAS.imagem,
                                             SAIR.imagem,
                                             REINICIAR_RECORDE.imagem,
                                             arquivo::FUNDO_REGRAS,
                                             VOLTAR.imagem,
                                             arquivo::FUNDO_TABULEIRO,
                                             PADS[VERDE].imagem,
                                             PADS[AMARELO].imagem,
                                             PADS[VERMELHO].imagem,
                                             PADS[AZUL].imagem,
                                             arquivo::CLARO,
                                             arquivo::GAMEOVER,
                                             DIFICULDADES[0].botao.imagem,
                                             DIFICULDADES[1].botao.imagem,
                                             DIFICULDADES[2].botao.imagem,
                                             arquivo::LOADING,
                                             arquivo::LOADING_BOLA,
                                             arquivo::FONTE,
                                             arquivo::MUSICA,
                                             arquivo::SOM_CONTAGEM,
                                             arquivo::SOM_GAMEOVER,
                                             PADS[AZUL].som,
                                             PADS[AMARELO].som,
                                             PADS[VERDE].som,
                                             PADS[VERMELHO].som};

}  // namespace tabuleiro

#endif

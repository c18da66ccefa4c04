// Start-up, the board, the playback, the menu and the rules screen, on the
// simulated Allegro.
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_native_dialog.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Fila.h"
#include "Interface.h"
#include "Tabuleiro.h"
#include "simulado.h"

namespace fs = std::filesystem;
using namespace tabuleiro;
using sim::Tipo;

namespace {

// Fresh simulated library with the mouse up, run in a private folder that
// holds an empty recordes/.
class Tela : public sim::Teste {
protected:
    void SetUp() override {
        sim::Teste::SetUp();
        char modelo[] = "/tmp/telas_test.XXXXXX";
        pasta = mkdtemp(modelo);
        anterior = fs::current_path();
        fs::current_path(pasta);
        fs::create_directory("recordes");
        al_install_mouse();
    }
    void TearDown() override {
        EXPECT_TRUE(sim::semVazamentos(false));
        fs::current_path(anterior);
        fs::remove_all(pasta);
        sim::Teste::TearDown();
    }
    // The sound system as the menu leaves it.
    static void ligaSom() {
        al_install_audio();
        al_init_acodec_addon();
        al_reserve_samples(1);
    }
    static std::optional<std::string> recorde() {
        std::ifstream f(arquivo::RECORDE, std::ios::binary);
        if (!f) return std::nullopt;
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static std::vector<sim::Registro> desenhosDe(const std::vector<sim::Registro>& lista,
                                                 const std::string& arquivo) {
        std::vector<sim::Registro> r;
        for (const auto& item : lista)
            if (item.tipo == Tipo::DESENHO && item.arquivo == arquivo) r.push_back(item);
        return r;
    }
    static int contaCargas(const std::string& arquivo) {
        int n = 0;
        for (const auto& r : sim::doTipo(Tipo::CARGA)) n += r.arquivo == arquivo;
        return n;
    }

    fs::path pasta, anterior;
};

// ---------------------------------------------------------------- hit test

// What a release at (x, y) hits on the board: a colour number, 'V' for the
// back button, or -1.
int alvoNoTabuleiro(int x, int y) {
    if (VOLTAR.alvo.contem(x, y)) return 'V';
    for (int cor : ORDEM_PADS)
        if (PADS[cor].alvo.contem(x, y)) return cor;
    return -1;
}

TEST(Alvo, BordasDosPadsEDoVoltar) {
    const struct {
        int x, y, esperado;
    } casos[] = {
        {115, 103, VERDE},    {114, 103, -1},       {115, 102, -1},   {247, 227, VERDE},
        {248, 227, -1},       {300, 240, -1},       {255, 300, -1},   {270, 103, VERMELHO},
        {402, 227, VERMELHO}, {269, 150, -1},       {115, 250, AMARELO}, {247, 374, AMARELO},
        {115, 249, -1},       {270, 250, AZUL},     {402, 374, AZUL}, {403, 374, -1},
        {402, 375, -1},       {605, 547, 'V'},      {787, 590, 'V'},  {604, 547, -1},
        {788, 590, -1},       {605, 546, -1},       {605, 591, -1},
    };
    for (const auto& c : casos)
        EXPECT_EQ(alvoNoTabuleiro(c.x, c.y), c.esperado) << "(" << c.x << ", " << c.y << ")";
}

// ----------------------------------------------------------- board drawing

TEST_F(Tela, TabuleiroDesenhaTudoNoLugarEMostra) {
    Interface go;
    go.desenhaNovoJogo(3, 1234);

    const auto itens = sim::mostrado();
    ASSERT_FALSE(itens.empty());
    EXPECT_EQ(itens.front().tipo, Tipo::LIMPA);
    EXPECT_EQ(itens.front().cor, (sim::Cor{0, 0, 0, 255}));
    const std::vector<std::string> imagens = {arquivo::FUNDO_TABULEIRO, VOLTAR.imagem,
                                              PADS[VERDE].imagem,        PADS[AMARELO].imagem,
                                              PADS[VERMELHO].imagem,     PADS[AZUL].imagem};
    EXPECT_EQ(sim::arquivos(itens), imagens);
    const Ponto onde[] = {{0, 0},        {600, 540}, {115, 103},
                          {115, 250},    {270, 103}, {270, 250}};
    const auto desenhos = sim::doTipo(itens, Tipo::DESENHO);
    ASSERT_EQ(desenhos.size(), 6u);
    for (size_t i = 0; i < desenhos.size(); ++i) {
        EXPECT_EQ(desenhos[i].x, onde[i].x) << imagens[i];
        EXPECT_EQ(desenhos[i].y, onde[i].y) << imagens[i];
        EXPECT_EQ(desenhos[i].flags, 0);
    }

    const struct {
        const char* texto;
        Ponto onde;
    } textos[] = {{"PONTOS:", {790, 80}}, {"3", {750, 108}}, {"RECORDE:", {790, 10}}, {"1234", {750, 38}}};
    const auto escritos = sim::doTipo(itens, Tipo::TEXTO);
    ASSERT_EQ(escritos.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(textos[i].texto);
        EXPECT_EQ(escritos[i].texto, textos[i].texto);
        EXPECT_EQ(escritos[i].x, textos[i].onde.x);
        EXPECT_EQ(escritos[i].y, textos[i].onde.y);
        EXPECT_EQ(escritos[i].flags, ALLEGRO_ALIGN_RIGHT);
        EXPECT_EQ(escritos[i].cor, (sim::Cor{255, 255, 255, 255}));
        EXPECT_EQ(escritos[i].arquivo, arquivo::FONTE);
        EXPECT_EQ(escritos[i].tamanho, 25);
    }
    // Labels and numbers come from two separate fonts.
    EXPECT_EQ(escritos[0].alca, escritos[2].alca);
    EXPECT_EQ(escritos[1].alca, escritos[3].alca);
    EXPECT_NE(escritos[0].alca, escritos[1].alca);
    EXPECT_EQ(sim::doTipo(Tipo::MOSTRA).size(), 1u);
}

TEST_F(Tela, TabuleiroCarregaESoltaTudoACadaVez) {
    Interface go;
    for (int i = 0; i < 3; ++i) go.desenhaNovoJogo(0, 0);
    EXPECT_EQ(contaCargas(arquivo::FONTE), 6);
    EXPECT_EQ(contaCargas(arquivo::FUNDO_TABULEIRO), 3);
    EXPECT_EQ(sim::doTipo(Tipo::LIBERA).size(), 3u * 8u);
    EXPECT_EQ(sim::escritos(sim::mostrado()), (std::vector<std::string>{"PONTOS:", "0", "RECORDE:", "0"}));
}

TEST_F(Tela, RedesenhoApagaALuz) {
    Interface go;
    go.desenhaNovoJogo(0, 0);
    ALLEGRO_BITMAP* claro = al_load_bitmap(arquivo::CLARO);
    al_draw_bitmap(claro, 115, 103, 0);
    al_flip_display();
    EXPECT_EQ(desenhosDe(sim::mostrado(), arquivo::CLARO).size(), 1u);
    go.desenhaNovoJogo(0, 0);
    EXPECT_TRUE(desenhosDe(sim::mostrado(), arquivo::CLARO).empty());
    al_destroy_bitmap(claro);
}

TEST_F(Tela, TabuleiroSemArquivosNaoUsaAlcaNula) {
    for (const char* f : TODOS_OS_ARQUIVOS) sim::falhaArquivo(f);
    Interface go;
    go.desenhaNovoJogo(5, 9);
    EXPECT_TRUE(sim::desenhos().empty());
    EXPECT_TRUE(sim::textos().empty());
    EXPECT_EQ(sim::doTipo(Tipo::MOSTRA).size(), 1u);
}

// ---------------------------------------------------------------- playback

class Reproducao : public Tela {
protected:
    void SetUp() override {
        Tela::SetUp();
        ligaSom();
    }
    void recomeca() {
        sim::reinicia();
        al_install_mouse();
        ligaSom();
        fila = Fila();
    }
    // Plays `cores` back from a plain board; returns the playback's result.
    bool toca(const std::vector<int>& cores, int retiradas = 0) {
        for (int c : cores) fila.insereElemento(c);
        for (int i = 0; i < retiradas; ++i) fila.retiraElemento();
        Interface().desenhaNovoJogo(0, 0);
        sim::limpaRegistro();
        return fila.imprime(2, 7, TEMPO);
    }
    // The pads lit, in order, as colour numbers.
    static std::vector<int> acesos() {
        std::vector<int> r;
        for (const auto& d : sim::desenhos())
            if (d.arquivo == arquivo::CLARO)
                for (int cor = 0; cor < 4; ++cor)
                    if (d.x == PADS[cor].luz.x && d.y == PADS[cor].luz.y) r.push_back(cor);
        return r;
    }
    static constexpr float TEMPO = 0.5f;
    Fila fila;
};

TEST_F(Reproducao, CadaCorAcendeSoaEApaga) {
    const std::vector<int> cores = {2, 3, 3, 0, 1};
    EXPECT_TRUE(toca(cores));
    EXPECT_EQ(acesos(), cores);

    const auto toques = sim::toques();
    ASSERT_EQ(toques.size(), cores.size());
    for (size_t i = 0; i < toques.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toques[i].arquivo, PADS[cores[i]].som);
        EXPECT_FLOAT_EQ(toques[i].ganho, cores[i] == VERDE ? 2.0f : 1.0f);
        EXPECT_FLOAT_EQ(toques[i].pan, 0.0f);
        EXPECT_FLOAT_EQ(toques[i].velocidade, 1.0f);
        EXPECT_EQ(toques[i].modo, ALLEGRO_PLAYMODE_ONCE);
        EXPECT_FALSE(toques[i].comId);
    }
    // Each element: lit for the pace, then dark for the pace.
    const auto pausas = sim::pausas();
    ASSERT_EQ(pausas.size(), 2 * cores.size());
    for (const auto& p : pausas) EXPECT_FLOAT_EQ(p.segundos, TEMPO);
}

TEST_F(Reproducao, UmElementoSoUmaLuzUmRedesenhoDuasPausas) {
    EXPECT_TRUE(toca({0}));
    std::vector<Tipo> passos;
    for (const auto& r : sim::registro())
        if (r.tipo == Tipo::MOSTRA || r.tipo == Tipo::PAUSA || r.tipo == Tipo::TOQUE ||
            r.tipo == Tipo::LIMPA || (r.tipo == Tipo::DESENHO && r.arquivo == arquivo::CLARO))
            passos.push_back(r.tipo);
    EXPECT_EQ(passos, (std::vector<Tipo>{Tipo::MOSTRA, Tipo::DESENHO, Tipo::MOSTRA, Tipo::TOQUE,
                                         Tipo::PAUSA, Tipo::LIMPA, Tipo::MOSTRA, Tipo::PAUSA}));
}

TEST_F(Reproducao, SemElementosVivosNadaAconteceMasTudoESolto) {
    const struct {
        const char* nome;
        std::vector<int> cores;
        int retiradas;
    } casos[] = {{"never filled", {}, 0}, {"all dropped", {1}, 1}, {"dropped past the end", {1, 2}, 4}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fila = Fila();
        EXPECT_TRUE(toca(caso.cores, caso.retiradas));
        EXPECT_TRUE(sim::doTipo(Tipo::MOSTRA).empty());
        EXPECT_TRUE(sim::toques().empty());
        EXPECT_TRUE(sim::pausas().empty());
        EXPECT_EQ(contaCargas(arquivo::CLARO), 1);
        EXPECT_EQ(sim::doTipo(Tipo::LIBERA).size(), 6u);  // overlay, four sounds, queue
        EXPECT_TRUE(sim::semVazamentos(false));
    }
}

TEST_F(Reproducao, CorForaDaFaixaSoTemOFlipEODreno) {
    EXPECT_TRUE(toca({7, -1}));
    EXPECT_EQ(sim::doTipo(Tipo::MOSTRA).size(), 2u);
    EXPECT_TRUE(acesos().empty());
    EXPECT_TRUE(sim::toques().empty());
    EXPECT_TRUE(sim::pausas().empty());
}

TEST_F(Reproducao, VoltarSoltoDuranteOPrimeiroTerminaEleEPara) {
    // A release of any mouse button, while the first of three is lit.
    for (int botao : {1, 2, 3}) {
        SCOPED_TRACE(botao);
        recomeca();
        sim::clique(sim::agora() + 0.2, 700, 570, botao);
        EXPECT_FALSE(toca({1, 2, 3}));
        EXPECT_EQ(acesos(), std::vector<int>{1});
        EXPECT_EQ(sim::pausas().size(), 2u) << "the first element finishes";
        EXPECT_EQ(sim::doTipo(Tipo::LIMPA).size(), 1u) << "and so does its redraw";
        EXPECT_TRUE(sim::semVazamentos(false));
    }
}

TEST_F(Reproducao, SoVoltarSoltoContaEntreElementos) {
    const double t = sim::agora();
    sim::clique(t + 0.2, 180, 160);     // on green: dropped
    sim::clique(t + 0.3, 350, 300);     // on blue: dropped
    sim::move(t + 0.35, 700, 570);      // a move over the back button
    sim::pressiona(t + 0.4, 700, 570);  // back pressed, released elsewhere
    sim::solta(t + 0.45, 500, 500);
    sim::pressiona(t + 1.5, 700, 570);  // pressed, released only after the last drain
    sim::solta(t + 100, 700, 570);
    EXPECT_TRUE(toca({2, 0}));
    EXPECT_EQ(acesos(), (std::vector<int>{2, 0}));
}

TEST_F(Reproducao, NaoVeCliquesDeAntesDeComecar) {
    sim::clique(sim::agora(), 700, 570);  // due before the playback's queue exists
    al_rest(0.1);
    EXPECT_TRUE(toca({3}));
}

TEST_F(Reproducao, UmaLuzSoNumPadEmCadaQuadroMostrado) {
    // Also on a display that swaps buffers, with the game's own frame.
    for (bool troca : {false, true}) {
        SCOPED_TRACE(troca ? "swapping display" : "keeping display");
        recomeca();
        sim::trocaBuffers(troca);
        ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
        ALLEGRO_BITMAP* quadro = al_create_bitmap(800, 600);
        if (troca) al_set_target_bitmap(quadro);
        sim::guardaQuadros();
        EXPECT_TRUE(toca({2, 0, 0, 3}));

        std::vector<int> luzesPorQuadro;
        const auto& quadros = sim::quadrosMostrados();
        // Skip the frame of the plain board shown before the playback.
        for (size_t i = 1; i < quadros.size(); ++i) {
            EXPECT_EQ(desenhosDe(quadros[i], arquivo::FUNDO_TABULEIRO).size(), 1u) << i;
            EXPECT_EQ(desenhosDe(quadros[i], PADS[AZUL].imagem).size(), 1u) << i;
            luzesPorQuadro.push_back(static_cast<int>(desenhosDe(quadros[i], arquivo::CLARO).size()));
        }
        // Per element: the flip before it, lit, the redraw.
        EXPECT_EQ(luzesPorQuadro, (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}));
        al_set_target_backbuffer(tela);
        al_destroy_bitmap(quadro);
        al_destroy_display(tela);
    }
}

}  // namespace

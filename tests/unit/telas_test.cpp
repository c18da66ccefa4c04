// Start-up, the board, the playback, the menu and the rules screen, on the
// simulated Allegro.
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_native_dialog.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Fila.h"
#include "Interface.h"
#include "Janela.h"
#include "Recursos.h"
#include "Tabuleiro.h"
#include "apoio.h"
#include "simulado.h"

namespace fs = std::filesystem;
using namespace tabuleiro;
using sim::Tipo;

namespace {

// Fresh simulated library with the mouse up, run in a private folder that
// holds an empty recordes/.
class Tela : public apoio::ComPastaDeRecordes<sim::Teste> {
protected:
    void SetUp() override {
        ComPastaDeRecordes::SetUp();
        prepara();
    }
    // Full-screen pictures cover what was under them, as real ones do.
    static void prepara() {
        for (const char* f : {arquivo::FUNDO_MENU, arquivo::FUNDO_TABULEIRO, arquivo::FUNDO_REGRAS,
                              arquivo::LOADING})
            sim::tamanho(f, LARGURA, ALTURA);
        al_install_mouse();
    }
    static void recomeca() {
        sim::reinicia();
        prepara();
    }
    void TearDown() override {
        EXPECT_TRUE(sim::semVazamentos(false));
        ComPastaDeRecordes::TearDown();
    }
    // The sound system as the menu leaves it.
    static void ligaSom() {
        al_install_audio();
        al_init_acodec_addon();
        al_reserve_samples(1);
    }
    static std::optional<std::string> recorde() { return apoio::leArquivo(arquivo::RECORDE); }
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
    static int contaDesenhos(const std::string& arquivo) {
        return static_cast<int>(desenhosDe(sim::registro(), arquivo).size());
    }
};

// ---------------------------------------------------------------- hit test

// The board's hit test at the edges of the pads, of the gaps between them
// and of the back button: the pad a release presses (or NENHUM) and whether
// it is on the back button.
TEST(Alvo, BordasDosPadsEDoVoltar) {
    const struct {
        int x, y, pad;
        bool voltar;
    } casos[] = {
        {115, 103, VERDE, false},  {114, 103, NENHUM, false},   {115, 102, NENHUM, false},
        {247, 227, VERDE, false},  {248, 227, NENHUM, false},   {300, 240, NENHUM, false},
        {255, 300, NENHUM, false}, {270, 103, VERMELHO, false}, {402, 227, VERMELHO, false},
        {269, 150, NENHUM, false}, {115, 250, AMARELO, false},  {247, 374, AMARELO, false},
        {115, 249, NENHUM, false}, {270, 250, AZUL, false},     {402, 374, AZUL, false},
        {403, 374, NENHUM, false}, {402, 375, NENHUM, false},   {605, 547, NENHUM, true},
        {787, 590, NENHUM, true},  {604, 547, NENHUM, false},   {788, 590, NENHUM, false},
        {605, 546, NENHUM, false}, {605, 591, NENHUM, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        EXPECT_EQ(padEm(c.x, c.y), c.pad);
        EXPECT_EQ(noVoltar(c.x, c.y), c.voltar);
    }
}

// -------------------------------------------------------------- data files

// Every data file the game reads, spelt out here as the game's description
// spells it: a misspelt path in Tabuleiro.h passes the generator and the
// data check, which read the same constants, but not this table.
TEST(Arquivos, OsCaminhosDeCadaPapelEALista) {
    const struct {
        const char* caminho;
        const char* esperado;
    } casos[] = {
        {arquivo::ICONE, "images/icon.png"},
        {arquivo::FUNDO_MENU, "images/fundo1.jpg"},
        {NOVO_JOGO.imagem, "images/novoJogo.png"},
        {REGRAS.imagem, "images/regras.png"},
        {SAIR.imagem, "images/sair.png"},
        {REINICIAR_RECORDE.imagem, "images/reiniciarrecorde.png"},
        {arquivo::FUNDO_REGRAS, "images/regras_fundo.jpg"},
        {VOLTAR.imagem, "images/voltar.png"},
        {arquivo::FUNDO_TABULEIRO, "images/fundoNovoJogo.jpg"},
        {PADS[VERDE].imagem, "images/verde.png"},
        {PADS[AMARELO].imagem, "images/amarelo.png"},
        {PADS[VERMELHO].imagem, "images/vermelho.png"},
        {PADS[AZUL].imagem, "images/azul.png"},
        {arquivo::CLARO, "images/claro.png"},
        {arquivo::GAMEOVER, "images/gameover.jpg"},
        {DIFICULDADES[0].botao.imagem, "images/facil.png"},
        {DIFICULDADES[1].botao.imagem, "images/medio.png"},
        {DIFICULDADES[2].botao.imagem, "images/dificil.png"},
        {arquivo::LOADING, "images/loading.jpg"},
        {arquivo::LOADING_BOLA, "images/loading_ball.png"},
        {arquivo::FONTE, "fonts/times.ttf"},
        {arquivo::MUSICA, "sounds/fundo1.wav"},
        {arquivo::SOM_CONTAGEM, "sounds/contagem.wav"},
        {arquivo::SOM_GAMEOVER, "sounds/gameover.wav"},
        {PADS[AZUL].som, "sounds/azul.wav"},
        {PADS[AMARELO].som, "sounds/amarelo.wav"},
        {PADS[VERDE].som, "sounds/verde.wav"},
        {PADS[VERMELHO].som, "sounds/vermelho.wav"},
    };
    std::multiset<std::string> esperados;
    for (const auto& c : casos) {
        EXPECT_STREQ(c.caminho, c.esperado);
        esperados.insert(c.esperado);
    }
    EXPECT_STREQ(arquivo::RECORDE, "recordes/recordes.txt");
    // What start-up checks for: these 28, each once, and not the record.
    EXPECT_EQ(
        std::multiset<std::string>(std::begin(TODOS_OS_ARQUIVOS), std::end(TODOS_OS_ARQUIVOS)),
        esperados);
}

// ----------------------------------------------------------- board drawing

TEST_F(Tela, TabuleiroDesenhaTudoNoLugarEMostra) {
    Interface go;
    go.desenhaNovoJogo(3, 1234);

    const auto limpezas = sim::doTipo(Tipo::LIMPA);
    ASSERT_EQ(limpezas.size(), 1u);
    EXPECT_EQ(limpezas[0].cor, (sim::Cor{0, 0, 0, 255}));
    const auto itens = sim::mostrado();
    const std::vector<std::string> imagens = {arquivo::FUNDO_TABULEIRO, VOLTAR.imagem,
                                              PADS[VERDE].imagem,       PADS[AMARELO].imagem,
                                              PADS[VERMELHO].imagem,    PADS[AZUL].imagem};
    EXPECT_EQ(sim::arquivos(itens), imagens);
    const Ponto onde[] = {{0, 0}, {600, 540}, {115, 103}, {115, 250}, {270, 103}, {270, 250}};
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
    } textos[] = {
        {"PONTOS:", {790, 80}}, {"3", {750, 108}}, {"RECORDE:", {790, 10}}, {"1234", {750, 38}}};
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

// Each drawing shows the whole board with the numbers it is given, reads
// its files afresh (nothing is cached) and leaves nothing loaded.
TEST_F(Tela, TabuleiroCarregaESoltaTudoACadaVez) {
    const struct { int pontos, recorde; } placares[] = {{0, 0}, {1, 5}, {2, 5}};
    for (const auto& placar : placares) {
        SCOPED_TRACE(placar.pontos);
        sim::limpaRegistro();
        Interface().desenhaNovoJogo(placar.pontos, placar.recorde);
        EXPECT_EQ(sim::escritos(sim::mostrado()),
                  (std::vector<std::string>{"PONTOS:", std::to_string(placar.pontos),
                                            "RECORDE:", std::to_string(placar.recorde)}));
        EXPECT_EQ(sim::arquivos(sim::mostrado()).size(), 6u);
        EXPECT_EQ(contaCargas(arquivo::FUNDO_TABULEIRO), 1);
        EXPECT_TRUE(sim::semVazamentos(false));
    }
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
        Tela::recomeca();
        ligaSom();
        fila = Fila();
    }
    // Plays `cores` back from a plain board; true when it played them all,
    // false when the back button stopped it.
    bool toca(const std::vector<int>& cores, int retiradas = 0) {
        for (int c : cores) fila.insereElemento(c);
        for (int i = 0; i < retiradas; ++i) fila.retiraElemento();
        Interface().desenhaNovoJogo(0, 0);
        sim::limpaRegistro();
        const Rumo rumo = fila.imprime(2, 7, TEMPO);
        EXPECT_NE(rumo, Rumo::SEM_FILA);
        return rumo == Rumo::SEGUE;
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
    // Each element: lit for the pace, then dark for the pace, on the clock
    // from the first light: the flips' time comes out of the rests.
    const auto pausas = sim::pausas();
    ASSERT_EQ(pausas.size(), 2 * cores.size());
    const double inicio = sim::desenhos().at(0).t;
    for (size_t i = 0; i < pausas.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pausas[i].t + pausas[i].segundos - inicio, static_cast<double>(i + 1) * TEMPO,
                    1e-9);
        EXPECT_LT(pausas[i].segundos, TEMPO);
    }
}

TEST_F(Reproducao, UmElementoSoUmaLuzUmRedesenhoDuasPausas) {
    EXPECT_TRUE(toca({0}));
    std::vector<Tipo> passos;
    for (const auto& r : sim::registro())
        if (r.tipo == Tipo::MOSTRA || r.tipo == Tipo::PAUSA || r.tipo == Tipo::TOQUE ||
            r.tipo == Tipo::LIMPA || (r.tipo == Tipo::DESENHO && r.arquivo == arquivo::CLARO))
            passos.push_back(r.tipo);
    // No flip before the light: the board is already shown. The plain board
    // is drawn while the light is up, and shown when its time is.
    EXPECT_EQ(passos, (std::vector<Tipo>{Tipo::DESENHO, Tipo::MOSTRA, Tipo::TOQUE, Tipo::LIMPA,
                                         Tipo::PAUSA, Tipo::MOSTRA, Tipo::PAUSA}));
}

TEST_F(Reproducao, SemElementosVivosNadaAconteceMasTudoESolto) {
    const struct {
        const char* nome;
        std::vector<int> cores;
        int retiradas;
    } casos[] = {
        {"never filled", {}, 0}, {"all dropped", {1}, 1}, {"dropped past the end", {1, 2}, 4}};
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

TEST_F(Reproducao, CorForaDaFaixaSoTemODreno) {
    EXPECT_TRUE(toca({7, -1}));
    EXPECT_TRUE(sim::doTipo(Tipo::MOSTRA).empty());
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

// Displays differ in what a flip leaves in the back buffer; the game's own
// frame makes them all look alike.
const struct {
    const char* nome;
    sim::Flip modo;
} DISPLAYS[] = {{"keeping display", sim::Flip::MANTEM},
                {"swapping display", sim::Flip::TROCA},
                {"discarding display", sim::Flip::DESCARTA}};

TEST_F(Reproducao, UmaLuzSoNumPadEmCadaQuadroMostrado) {
    for (const auto& display : DISPLAYS) {
        SCOPED_TRACE(display.nome);
        recomeca();
        sim::aposFlip(display.modo);
        ALLEGRO_DISPLAY* tela = al_create_display(800, 600);
        {
            Imagem quadro = abreQuadro();
            sim::guardaQuadros();
            EXPECT_TRUE(toca({2, 0, 0, 3}));

            std::vector<int> luzesPorQuadro;
            const auto& quadros = sim::quadrosMostrados();
            // Skip the frame of the plain board shown before the playback.
            for (size_t i = 1; i < quadros.size(); ++i) {
                EXPECT_EQ(desenhosDe(quadros[i], arquivo::FUNDO_TABULEIRO).size(), 1u) << i;
                EXPECT_EQ(desenhosDe(quadros[i], PADS[AZUL].imagem).size(), 1u) << i;
                luzesPorQuadro.push_back(
                    static_cast<int>(desenhosDe(quadros[i], arquivo::CLARO).size()));
            }
            // Per element: lit, the redraw.
            EXPECT_EQ(luzesPorQuadro, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));
            al_set_target_backbuffer(tela);
        }
        al_destroy_display(tela);
    }
}

// ---------------------------------------------------------------- start-up

// A release on Leave once the menu listens.
void saiDoMenu(double t = 1.0) { sim::clique(t, 200, 460); }

class Inicio : public Tela {
protected:
    void SetUp() override {
        Tela::SetUp();
        limpo();
    }
    // Nothing started: janela starts everything itself.
    static void limpo() {
        sim::reinicia();
        for (const char* f : {arquivo::FUNDO_MENU, arquivo::FUNDO_REGRAS})
            sim::tamanho(f, LARGURA, ALTURA);
    }
    // A run the simulator stops (a wait that would never end) still ends
    // the capture, so the next run can capture again.
    bool roda() {
        ::testing::internal::CaptureStderr();
        try {
            const bool ok = Interface().janela();
            erro = ::testing::internal::GetCapturedStderr();
            return ok;
        } catch (...) {
            erro = ::testing::internal::GetCapturedStderr();
            throw;
        }
    }
    std::string erro;
};

TEST_F(Inicio, AbreAJanelaRodaOMenuEFechaTudo) {
    saiDoMenu();
    EXPECT_TRUE(roda());

    const auto telas = sim::doTipo(Tipo::CARGA);
    const auto tela = std::find_if(telas.begin(), telas.end(), [](const sim::Registro& r) {
        return r.recurso == sim::Recurso::TELA;
    });
    ASSERT_NE(tela, telas.end());
    EXPECT_EQ(tela->largura, 800);
    EXPECT_EQ(tela->altura, 600);
    ASSERT_EQ(sim::doTipo(Tipo::TITULO).size(), 1u);
    EXPECT_EQ(sim::doTipo(Tipo::TITULO)[0].texto, "CROMAVEL");
    ASSERT_EQ(sim::doTipo(Tipo::CURSOR).size(), 1u);
    EXPECT_EQ(sim::doTipo(Tipo::CURSOR)[0].quantidade, ALLEGRO_SYSTEM_MOUSE_CURSOR_DEFAULT);
    ASSERT_EQ(sim::doTipo(Tipo::ICONE).size(), 1u);
    EXPECT_EQ(sim::doTipo(Tipo::ICONE)[0].arquivo, arquivo::ICONE);
    ASSERT_EQ(sim::doTipo(Tipo::RESERVA).size(), 1u);
    EXPECT_EQ(sim::doTipo(Tipo::RESERVA)[0].quantidade, 1);
    EXPECT_EQ(sim::arquivos(sim::mostrado()).front(), arquivo::FUNDO_MENU);
    EXPECT_TRUE(sim::semVazamentos(true)) << "the window and everything in it are released";
}

TEST_F(Inicio, SemBibliotecaSemMouseOuSemJanelaSaiComErroSemMenu) {
    const struct {
        const char* nome;
        void (*falha)(bool);
        const char* mensagem;
    } casos[] = {{"library", sim::falhaSistema, "biblioteca"},
                 {"mouse", sim::falhaMouse, "mouse"},
                 {"display", sim::falhaTela, "janela"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpo();
        caso.falha(true);
        if (caso.falha == sim::falhaTela) sim::falhaMouse();  // as without an X server
        EXPECT_FALSE(roda());
        EXPECT_NE(erro.find(std::string("cromavel: erro: ")), std::string::npos) << erro;
        EXPECT_NE(erro.find(caso.mensagem), std::string::npos) << erro;
        EXPECT_EQ(erro.find("erro:"), erro.rfind("erro:")) << "one error line: " << erro;
        EXPECT_EQ(contaCargas(arquivo::FUNDO_MENU), 0) << "the menu never runs";
        EXPECT_TRUE(sim::semVazamentos(true));
    }
}

TEST_F(Inicio, SemSomOJogoSegueMudo) {
    for (void (*falha)(bool) : {sim::falhaAudio, sim::falhaReserva}) {
        limpo();
        falha(true);
        saiDoMenu();
        EXPECT_TRUE(roda());
        EXPECT_NE(erro.find("mudo"), std::string::npos) << erro;
        EXPECT_FALSE(al_is_audio_installed());
        EXPECT_TRUE(sim::toques().empty());
        EXPECT_TRUE(sim::doTipo(Tipo::SERVIDOR).empty()) << "no sound server to watch";
        EXPECT_EQ(contaCargas(arquivo::MUSICA), 0);
        EXPECT_EQ(sim::arquivos(sim::mostrado()).front(), arquivo::FUNDO_MENU);
    }
}

TEST_F(Inicio, AvisaOsArquivosQueFaltamESegue) {
    for (const char* d : {"images", "sounds", "fonts"}) fs::create_directory(d);
    for (const char* f : TODOS_OS_ARQUIVOS)
        if (std::string(f) != arquivo::FUNDO_REGRAS && std::string(f) != SAIR.imagem)
            apoio::escreveArquivo(f, std::string(f).rfind("images/", 0) == 0 ? apoio::png() : "x");
    sim::falhaArquivo(SAIR.imagem);
    saiDoMenu();
    EXPECT_TRUE(roda());
    EXPECT_NE(
        erro.find(std::string("ausentes: ") + SAIR.imagem + " " + arquivo::FUNDO_REGRAS + "\n"),
        std::string::npos)
        << erro;
    EXPECT_TRUE(desenhosDe(sim::mostrado(), SAIR.imagem).empty());
    EXPECT_EQ(desenhosDe(sim::mostrado(), NOVO_JOGO.imagem).size(), 1u);
}

TEST_F(Inicio, AvisaUmaVezQuandoORecordeNaoFica) {
    const struct {
        const char* nome;
        bool pasta;
        bool lancador;  // the launcher has said it already
        bool aviso;
    } casos[] = {{"folder present", true, false, false},
                 {"no folder", false, false, true},
                 {"no folder, told by the launcher", false, true, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpo();
        fs::remove_all("recordes");
        if (caso.pasta) fs::create_directory("recordes");
        if (caso.lancador) setenv(RECORDE_JA_AVISADO, "1", 1);
        saiDoMenu();
        EXPECT_TRUE(roda());
        unsetenv(RECORDE_JA_AVISADO);
        const std::string aviso =
            "cromavel: aviso: o recorde não será guardado: a pasta recordes/ não existe\n";
        EXPECT_EQ(erro.find(aviso) != std::string::npos, caso.aviso) << erro;
        EXPECT_EQ(erro.find("não será guardado"), erro.rfind("não será guardado"))
            << "one line: " << erro;
        EXPECT_EQ(sim::arquivos(sim::mostrado()).front(), arquivo::FUNDO_MENU)
            << "the game goes on";
    }
}

TEST_F(Inicio, ArquivoPresenteMasIlegivelEhNomeadoUmaVez) {
    // The menu's button is loaded at every drawing of the menu: here twice,
    // around a visit to the rules. Whole, but Allegro cannot read it.
    fs::create_directory("images");
    apoio::escreveArquivo(NOVO_JOGO.imagem, apoio::png());
    sim::falhaArquivo(NOVO_JOGO.imagem);
    sim::clique(1.0, 200, 380);  // rules
    sim::clique(2.0, 700, 570);  // back
    saiDoMenu(3.0);
    EXPECT_TRUE(roda());
    EXPECT_EQ(contaCargas(NOVO_JOGO.imagem), 2);
    const std::string linha =
        std::string("cromavel: aviso: arquivo de dados ilegível: ") + NOVO_JOGO.imagem + "\n";
    const std::size_t primeira = erro.find(linha);
    EXPECT_NE(primeira, std::string::npos) << erro;
    EXPECT_EQ(primeira, erro.rfind(linha)) << erro;
    const std::string ausentes = erro.substr(erro.find("ausentes"));
    EXPECT_EQ(ausentes.substr(0, ausentes.find('\n')).find(NOVO_JOGO.imagem), std::string::npos)
        << "the file is there: " << erro;
    EXPECT_TRUE(desenhosDe(sim::mostrado(), NOVO_JOGO.imagem).empty());
}

// A picture damaged on disk (cut short, garbled) never reaches Allegro,
// whose PNG loader would leave a locked picture behind at every load: it is
// named once and the screen goes on without it.
TEST_F(Inicio, FiguraDanificadaNaoChegaAoAllegro) {
    const std::string inteira = apoio::png(40, 30);
    // A file each: a name is told once a run.
    const struct {
        const char* nome;
        const char* arquivo;
        std::string conteudo;
    } casos[] = {
        {"PNG cut to half", arquivo::FUNDO_REGRAS, inteira.substr(0, inteira.size() / 2)},
        {"PNG without its end", REGRAS.imagem, inteira.substr(0, inteira.size() - 12)},
        {"garbage", SAIR.imagem, std::string("\0garbled\0", 9)},
        {"empty", REINICIAR_RECORDE.imagem, ""},
        {"JPEG cut short", arquivo::FUNDO_MENU, std::string("\xff\xd8\xff\xda\x00\x02\x12\x34", 8)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        limpo();
        fs::create_directories("images");
        apoio::escreveArquivo(c.arquivo, c.conteudo);
        sim::clique(1.0, 200, 380);  // rules
        sim::clique(2.0, 700, 570);  // back: the menu drawn twice
        saiDoMenu(3.0);
        EXPECT_TRUE(roda());
        EXPECT_EQ(contaCargas(c.arquivo), 0);
        const std::string linha =
            std::string("cromavel: aviso: arquivo de dados ilegível: ") + c.arquivo + "\n";
        EXPECT_NE(erro.find(linha), std::string::npos) << erro;
        EXPECT_EQ(erro.find(linha), erro.rfind(linha)) << erro;
        EXPECT_TRUE(desenhosDe(sim::mostrado(), c.arquivo).empty());
        const bool doMenu = c.arquivo != std::string(arquivo::FUNDO_REGRAS);
        EXPECT_EQ(sim::doTipo(sim::mostrado(), Tipo::DESENHO).size(), doMenu ? 4u : 5u)
            << "the menu's other pictures";
        fs::remove(c.arquivo);
    }
}

// A screen whose event queue cannot be made could never be left: it ends at
// once, so does every screen it was opened from, and janela returns false
// (the program's status 1) with everything released, the window and the
// music too. Nothing is shown or played after the failure.
TEST_F(Inicio, SemFilaDeEventosTudoTerminaSoltandoTudo) {
    const Retangulo pad = PADS[VERDE].alvo;
    const struct {
        const char* nome;
        int filasAntes;                  // queues made before the failing one
        std::vector<Retangulo> cliques;  // released in turn, each when the game waits
        int menus;                       // times the menu was drawn
    } casos[] = {
        {"menu", 0, {}, 1},
        {"rules", 1, {REGRAS.alvo}, 1},
        {"menu after the rules", 2, {REGRAS.alvo, VOLTAR.alvo}, 2},
        {"difficulty", 1, {NOVO_JOGO.alvo}, 1},
        {"game, after the countdown", 2, {NOVO_JOGO.alvo, DIFICULDADES[0].botao.alvo}, 1},
        {"playback", 3, {NOVO_JOGO.alvo, DIFICULDADES[0].botao.alvo}, 1},
        {"after a press", 4, {NOVO_JOGO.alvo, DIFICULDADES[0].botao.alvo, pad}, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpo();
        sim::falhaFila(true, caso.filasAntes);
        for (const Retangulo& r : caso.cliques)
            sim::clique(sim::naEspera(), (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        EXPECT_FALSE(roda());
        EXPECT_EQ(sim::pendentes(), 0u);
        const std::string linha = "cromavel: erro: não foi possível criar uma fila de eventos\n";
        EXPECT_NE(erro.find(linha), std::string::npos) << erro;
        EXPECT_EQ(erro.find("erro:"), erro.rfind("erro:")) << "one error line: " << erro;
        EXPECT_EQ(desenhosDe(sim::registro(), REINICIAR_RECORDE.imagem).size(),
                  static_cast<size_t>(caso.menus));

        const auto& log = sim::registro();
        const auto falha = std::find_if(log.begin(), log.end(), [](const sim::Registro& r) {
            return r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::FILA && !r.sucesso;
        });
        ASSERT_NE(falha, log.end());
        for (auto r = falha + 1; r != log.end(); ++r)
            EXPECT_TRUE(r->tipo == Tipo::LIBERA || r->tipo == Tipo::DESREGISTRA ||
                        r->tipo == Tipo::ALVO)
                << "after the failure: " << *r;
        EXPECT_TRUE(sim::semVazamentos(true));
        EXPECT_TRUE(sim::soando().empty());
    }
}

// Frames shown that hold what the display left after a flip: the garbage of
// a discarding one, or, after the first picture, a frame without a picture
// (the black of the frame before last, where buffers swap).
std::vector<size_t> sobras() {
    std::vector<size_t> r;
    const auto& quadros = sim::quadrosMostrados();
    bool figura = false;
    for (size_t i = 0; i < quadros.size(); ++i) {
        const bool vazio = sim::arquivos(quadros[i]).empty();
        const bool lixo = std::any_of(quadros[i].begin(), quadros[i].end(), [](const auto& item) {
            return item.tipo == Tipo::LIMPA && item.cor == sim::LIXO;
        });
        if (lixo || (figura && vazio)) r.push_back(i);
        figura = figura || !vazio;
    }
    return r;
}

// Whether a flip keeps the back buffer is learnt from the menu's own first
// picture, read back from the back buffer itself: nothing but black is shown
// before it, and the picture stays right whatever the display does.
TEST_F(Inicio, SoPretoAntesDoMenuEQuadroProprioSoOndeOFlipPerdeOBuffer) {
    const struct {
        const char* nome;
        sim::Flip modo;
        bool semFiguras;   // the menu's pictures are missing: it is all black
        bool quadroSolto;  // the frame is released right after the menu's first picture
    } casos[] = {{"keeping display", sim::Flip::MANTEM, false, true},
                 {"swapping display", sim::Flip::TROCA, false, false},
                 {"discarding display", sim::Flip::DESCARTA, false, false},
                 {"keeping display, black menu: it cannot tell", sim::Flip::MANTEM, true, false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpo();
        sim::aposFlip(caso.modo);
        if (caso.semFiguras) {
            sim::falhaArquivo(arquivo::FUNDO_MENU);
            for (const Botao* b : {&NOVO_JOGO, &REGRAS, &SAIR, &REINICIAR_RECORDE})
                sim::falhaArquivo(b->imagem);
        }
        sim::guardaQuadros();
        sim::clique(0.5, 160, 580);  // a reset: its box opens over the menu
        saiDoMenu();
        EXPECT_TRUE(roda());

        // Up to the menu's first picture, every frame shown is black.
        const auto& quadros = sim::quadrosMostrados();
        size_t primeiro = 0;
        while (primeiro < quadros.size() && sim::arquivos(quadros[primeiro]).empty()) {
            for (const auto& item : quadros[primeiro]) {
                EXPECT_EQ(item.tipo, Tipo::LIMPA) << "frame " << primeiro << ": " << item;
                EXPECT_EQ(item.cor, (sim::Cor{0, 0, 0, 255})) << "frame " << primeiro;
            }
            ++primeiro;
        }
        EXPECT_GE(primeiro, 1u) << "the window is shown black before the menu is ready";
        if (!caso.semFiguras) {
            ASSERT_LT(primeiro, quadros.size());
            EXPECT_EQ(sim::arquivos(quadros[primeiro]).front(), arquivo::FUNDO_MENU);
        }
        EXPECT_EQ(sobras(), std::vector<size_t>{}) << "frames that show the display's leftovers";

        // One frame of our own, from the start; released right after the
        // menu's first flip (before its queue is made) where the back buffer,
        // read as the target, still held the picture; at the very end elsewhere.
        const auto& log = sim::registro();
        std::optional<size_t> criado, solto, menu, flipDoMenu, leitura, filaDoMenu, caixa;
        for (size_t i = 0; i < log.size(); ++i) {
            const auto& r = log[i];
            if (r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::IMAGEM && r.arquivo.empty()) {
                EXPECT_FALSE(criado) << "a second frame";
                criado = i;
            }
            if (criado && r.tipo == Tipo::LIBERA && r.alca == log[*criado].alca) solto = i;
            if (!menu && r.tipo == Tipo::CARGA && r.arquivo == arquivo::FUNDO_MENU) menu = i;
            if (menu && !flipDoMenu && r.tipo == Tipo::MOSTRA) flipDoMenu = i;
            if (flipDoMenu && !leitura && r.tipo == Tipo::TRAVA && r.naTela) leitura = i;
            if (flipDoMenu && !filaDoMenu && r.tipo == Tipo::CARGA &&
                r.recurso == sim::Recurso::FILA)
                filaDoMenu = i;
            if (r.tipo == Tipo::CAIXA) caixa = i;
        }
        ASSERT_TRUE(criado && solto && flipDoMenu && leitura && filaDoMenu && caixa);
        EXPECT_LT(*criado, *flipDoMenu);
        EXPECT_LT(*leitura, *filaDoMenu);
        EXPECT_EQ(log[*leitura].alvo, log[*leitura].alca) << "the back buffer read as the target";
        if (caso.quadroSolto) {
            EXPECT_GT(*solto, *leitura);
            EXPECT_LT(*solto, *filaDoMenu);
        } else {
            EXPECT_GT(*solto, *caixa) << "kept while the menu waits";
        }

        // While the frame lives, each flip comes right after the frame was
        // drawn over the whole back buffer.
        for (size_t i = *criado; i < *solto; ++i) {
            if (log[i].tipo != Tipo::MOSTRA) continue;
            size_t antes = i;
            while (antes > 0 && log[antes - 1].tipo == Tipo::ALVO) --antes;
            ASSERT_GT(antes, 0u);
            const auto& copia = log[antes - 1];
            EXPECT_TRUE(copia.tipo == Tipo::DESENHO && copia.alca == log[*criado].alca &&
                        copia.naTela && copia.x == 0 && copia.y == 0)
                << "flip at " << i << " after " << copia;
        }

        // Whatever the display does, the waiting menu stays on screen, also
        // once the box over it has closed.
        if (!caso.semFiguras) {
            const auto visto = sim::arquivos(sim::mostrado());
            EXPECT_FALSE(visto.empty()) << "lost when the box closed";
            if (!visto.empty()) { EXPECT_EQ(visto.front(), arquivo::FUNDO_MENU); }
        }
        ASSERT_EQ(sim::doTipo(Tipo::CAIXA).size(), 1u);
        EXPECT_NE(sim::doTipo(Tipo::CAIXA)[0].alvo, nullptr) << "the box belongs to the window";
    }
}

// ------------------------------------------------------ high-density screens

// At the desktop's scale 2 the window is twice the board each way; the game
// draws its 800 x 600 board into a frame of that size, and every flip shows
// the whole frame scaled up. A release at window pixel 2x or 2x + 1 is one
// at board pixel x.
class Escala : public Inicio {
protected:
    static constexpr int N = 2;
    static void clica(double t, int x, int y) { sim::clique(t, x, y); }
    static void saiNaEscala(double t) { clica(t, N * 200, N * 460); }
};

TEST_F(Escala, AJanelaDobraEMostraSempreOQuadroTodoAmpliado) {
    sim::escalaDaTela(N);
    sim::guardaQuadros();
    clica(0.5, N * 200, N * 380);  // the rules
    clica(2.0, N * 700, N * 570);  // back
    saiNaEscala(3.0);
    EXPECT_TRUE(roda());

    const auto& log = sim::registro();
    const void* quadro = nullptr;
    for (const auto& r : log) {
        if (r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::TELA) {
            EXPECT_EQ(r.largura, N * LARGURA);
            EXPECT_EQ(r.altura, N * ALTURA);
        }
        if (r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::IMAGEM && r.arquivo.empty()) {
            EXPECT_EQ(quadro, nullptr) << "a second frame";
            quadro = r.alca;
            EXPECT_EQ(r.largura, LARGURA);
            EXPECT_EQ(r.altura, ALTURA);
            EXPECT_EQ(r.flags & (ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR),
                      ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR)
                << "scaled up smoothly";
        }
    }
    ASSERT_NE(quadro, nullptr);
    // Every flip from the first: right after the whole frame was drawn over
    // the whole window, twice its size.
    size_t flips = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].tipo != Tipo::MOSTRA) continue;
        size_t antes = i;
        while (antes > 0 && log[antes - 1].tipo == Tipo::ALVO) --antes;
        if (antes == 0 || log[antes - 1].alca != quadro) continue;  // the black window's first
        ++flips;
        const auto& copia = log[antes - 1];
        EXPECT_TRUE(copia.naTela && copia.x == 0 && copia.y == 0 && copia.escala == N &&
                    copia.largura == N * LARGURA && copia.altura == N * ALTURA)
            << copia;
    }
    EXPECT_EQ(flips, sim::doTipo(Tipo::MOSTRA).size() - 1) << "only the black window's own flip";

    // The menu and the rules as shown: each picture at twice its place and size.
    const auto& quadros = sim::quadrosMostrados();
    const auto regras = std::find_if(quadros.begin(), quadros.end(), [&](const auto& q) {
        return !desenhosDe(q, arquivo::FUNDO_REGRAS).empty();
    });
    ASSERT_NE(regras, quadros.end()) << "the rules were shown";
    const auto voltar = desenhosDe(*regras, VOLTAR.imagem);
    ASSERT_EQ(voltar.size(), 1u);
    EXPECT_EQ(voltar[0].x, N * VOLTAR.desenho.x);
    EXPECT_EQ(voltar[0].y, N * VOLTAR.desenho.y);
    EXPECT_EQ(voltar[0].escala, N);
    const auto fundo = desenhosDe(sim::mostrado(), arquivo::FUNDO_MENU);
    ASSERT_EQ(fundo.size(), 1u) << "the menu again, at the end";
    EXPECT_EQ(fundo[0].largura, N * LARGURA);
    const auto sair = desenhosDe(sim::mostrado(), SAIR.imagem);
    ASSERT_EQ(sair.size(), 1u);
    EXPECT_EQ(sair[0].x, N * SAIR.desenho.x);
    EXPECT_EQ(sair[0].y, N * SAIR.desenho.y);
}

TEST_F(Escala, CadaSolturaVaiAoPixelDoTabuleiroAntesDoTeste) {
    // The rules button's rectangle, 155..320 x 365..402 on the board, at
    // its edges in window pixels.
    const struct {
        const char* nome;
        int x, y;
        bool regras;
    } casos[] = {
        {"top left corner", N * 155, N * 365, true},
        {"its second pixel", N * 155 + 1, N * 365 + 1, true},
        {"bottom right, last pixel", N * 320 + 1, N * 402 + 1, true},
        {"left of it", N * 155 - 1, N * 365, false},
        {"above it", N * 155, N * 365 - 1, false},
        {"right of it", N * 321, N * 380, false},
        {"below it", N * 200, N * 403, false},
        {"where the board's own pixels would hit", 200, 380, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        limpo();
        sim::escalaDaTela(N);
        clica(0.5, caso.x, caso.y);
        clica(2.0, N * 700, N * 570);  // back, if the rules opened
        saiNaEscala(3.0);
        EXPECT_TRUE(roda());
        EXPECT_EQ(contaDesenhos(arquivo::FUNDO_REGRAS) > 0, caso.regras);
        EXPECT_TRUE(sim::semVazamentos(false));
    }
}

// ------------------------------------------------------- waiting screens

// Each screen that waits for a click, reached from the menu and left back to
// it and out, every release made when the game waits for one.
struct TelaQueEspera {
    const char* nome;
    std::vector<Retangulo> ida, volta;  // releases to reach it, and then to leave
    std::vector<std::string> figuras;   // some of what it shows, in drawing order
};

const TelaQueEspera TELAS_QUE_ESPERAM[] = {
    {"menu", {}, {SAIR.alvo}, {arquivo::FUNDO_MENU, NOVO_JOGO.imagem}},
    {"rules", {REGRAS.alvo}, {VOLTAR.alvo, SAIR.alvo}, {arquivo::FUNDO_REGRAS, VOLTAR.imagem}},
    {"difficulty",
     {NOVO_JOGO.alvo},
     {DIFICULDADES[0].botao.alvo, VOLTAR.alvo, SAIR.alvo},
     {arquivo::FUNDO_MENU, DIFICULDADES[0].botao.imagem}},
    {"waiting for a press",
     {NOVO_JOGO.alvo, DIFICULDADES[0].botao.alvo},
     {VOLTAR.alvo, SAIR.alvo},
     {arquivo::FUNDO_TABULEIRO, PADS[VERDE].imagem}},
};

class Espera : public Inicio {
protected:
    static void solta(const Retangulo& r) {
        sim::clique(sim::naEspera(), (r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    }
    // Runs the game through `tela`, with `la` scripted while it waits there.
    void passaPor(const TelaQueEspera& tela, const std::function<void()>& la) {
        for (const Retangulo& r : tela.ida) solta(r);
        la();
        for (const Retangulo& r : tela.volta) solta(r);
        EXPECT_TRUE(roda());
        EXPECT_EQ(sim::pendentes(), 0u) << "the game ended before the script did";
    }
    // The next wait, after log index i, that found the queue empty: the
    // screen went to sleep.
    static size_t proximoSono(size_t i) {
        const auto& log = sim::registro();
        while (++i < log.size())
            if (log[i].tipo == Tipo::ESPERA && log[i].quantidade == 0) break;
        return i;
    }
    static std::vector<size_t> doTipoNoRegistro(Tipo tipo) {
        std::vector<size_t> r;
        for (size_t i = 0; i < sim::registro().size(); ++i)
            if (sim::registro()[i].tipo == tipo) r.push_back(i);
        return r;
    }
};

// A window uncovered while a screen waits shows that screen's picture again
// before the screen goes back to sleep, whatever a flip leaves in the back
// buffer; and on the way there (the loading bar, the countdown, the first
// playback) no flip shows what the display left.
TEST_F(Espera, JanelaDescobertaMostraATelaDeNovoNaHora) {
    for (const TelaQueEspera& tela : TELAS_QUE_ESPERAM) {
        for (const auto& display : DISPLAYS) {
            SCOPED_TRACE(std::string(tela.nome) + ", " + display.nome);
            limpo();
            sim::aposFlip(display.modo);
            sim::guardaQuadros();
            passaPor(tela,
                     [] { sim::eventoDaTela(sim::naEspera(), ALLEGRO_EVENT_DISPLAY_EXPOSE); });

            const auto& log = sim::registro();
            const auto janela = doTipoNoRegistro(Tipo::JANELA);
            ASSERT_EQ(janela.size(), 1u);
            ASSERT_TRUE(log[janela[0]].sucesso) << "the window was made to send exposes";
            // The wait the expose woke, then the next sleep: a flip between.
            const size_t sono = proximoSono(proximoSono(janela[0]));
            const auto mostras = doTipoNoRegistro(Tipo::MOSTRA);
            const auto flip = std::find_if(mostras.begin(), mostras.end(),
                                           [&](size_t i) { return i > janela[0]; });
            ASSERT_NE(flip, mostras.end());
            EXPECT_LT(*flip, sono) << "still not shown again when the screen slept";
            const auto& visto =
                sim::quadrosMostrados().at(static_cast<size_t>(flip - mostras.begin()));
            std::vector<std::string> figuras;
            for (const std::string& f : sim::arquivos(visto))
                if (std::find(tela.figuras.begin(), tela.figuras.end(), f) != tela.figuras.end())
                    figuras.push_back(f);
            EXPECT_EQ(figuras, tela.figuras);
            EXPECT_EQ(sobras(), std::vector<size_t>{})
                << "frames that show the display's leftovers";
        }
    }
}

// The mouse moving over a waiting screen wakes it once per move, to drain
// the move: no flip, no timed wait; and the window's close button does
// nothing.
TEST_F(Espera, MouseAndandoNaoFazATelaGirarEFecharNaoFazNada) {
    constexpr int MOVIMENTOS = 50;
    for (const TelaQueEspera& tela : TELAS_QUE_ESPERAM) {
        SCOPED_TRACE(tela.nome);
        limpo();
        passaPor(tela, [] {
            sim::eventoDaTela(sim::naEspera(), ALLEGRO_EVENT_DISPLAY_SWITCH_IN);
            for (int i = 0; i < MOVIMENTOS; ++i) sim::move(sim::naEspera(), 300 + i, 200);
            sim::eventoDaTela(sim::naEspera(), ALLEGRO_EVENT_DISPLAY_CLOSE);
        });

        const auto& log = sim::registro();
        const auto janela = doTipoNoRegistro(Tipo::JANELA);
        ASSERT_EQ(janela.size(), 2u);
        int sonos = 0;
        for (size_t i = janela[0] + 1; i < janela[1]; ++i) {
            EXPECT_NE(log[i].tipo, Tipo::MOSTRA) << "a flip while the mouse moved";
            if (log[i].tipo != Tipo::ESPERA) continue;
            EXPECT_EQ(log[i].segundos, -1) << "a wait that wakes by itself";
            sonos += log[i].quantidade == 0;
        }
        EXPECT_EQ(sonos, MOVIMENTOS + 1) << "woken by the switch, then once by each move";
        // After the close request the same screen sleeps on, on its own queue.
        const size_t depois = proximoSono(proximoSono(janela[1]));
        ASSERT_LT(depois, log.size());
        EXPECT_EQ(log[depois].alca, log[proximoSono(janela[0])].alca) << "the screen was left";
    }
}

// -------------------------------------------------------------------- menu

class Menu : public Tela {
protected:
    // What the menu did: 'N' ran a game, 'R' the rules, 'Z' reset the
    // record, 'S' left at once; '-' nothing.
    char acao() const {
        if (contaDesenhos(DIFICULDADES[0].botao.imagem) > 0) return 'N';
        if (contaDesenhos(arquivo::FUNDO_REGRAS) > 0) return 'R';
        if (!sim::doTipo(Tipo::CAIXA).empty()) return 'Z';
        return saiuEm < 10 ? 'S' : '-';
    }
    // Runs the menu with the given clicks scripted, then whatever it takes
    // to leave a game or the rules, then Leave.
    void roda() {
        sim::clique(2.0, 200, 285);   // easy, if a game started
        sim::clique(40.0, 700, 570);  // back, from the rules or the game's first wait
        saiDoMenu(60.0);
        Interface().inicio();
        saiuEm = sim::agora();
    }
    double saiuEm = 0;
};

TEST_F(Menu, DesenhaFundoEBotoesNosLugaresEMostra) {
    Interface().desenhaInicio();
    // The background first, covering what was there, then each button at
    // its place; one flip shows them; nothing stays loaded.
    const struct {
        const char* arquivo;
        float x, y;
    } esperados[] = {
        {"images/fundo1.jpg", 0, 0},
        {"images/novoJogo.png", 150, 280},
        {"images/regras.png", 150, 350},
        {"images/sair.png", 150, 437},
        {"images/reiniciarrecorde.png", 5, 560},
    };
    const auto d = sim::doTipo(sim::mostrado(), Tipo::DESENHO);
    ASSERT_EQ(d.size(), std::size(esperados));
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].arquivo, esperados[i].arquivo) << i;
        EXPECT_EQ(d[i].x, esperados[i].x) << esperados[i].arquivo;
        EXPECT_EQ(d[i].y, esperados[i].y) << esperados[i].arquivo;
        EXPECT_EQ(d[i].flags, 0) << esperados[i].arquivo;
    }
    EXPECT_EQ(sim::doTipo(Tipo::MOSTRA).size(), 1u);
    EXPECT_TRUE(sim::doTipo(Tipo::LIMPA).empty())
        << "the background is what covers the last picture";
    EXPECT_EQ(sim::vivosDe(sim::Recurso::IMAGEM), 0);
}

TEST_F(Menu, BotoesNasBordas) {
    const struct {
        int x, y;
        char acao;
    } casos[] = {
        {155, 288, 'N'}, {346, 320, 'N'}, {154, 288, '-'}, {155, 287, '-'}, {347, 320, '-'},
        {155, 365, 'R'}, {320, 402, 'R'}, {321, 402, '-'}, {155, 364, '-'}, {155, 441, 'S'},
        {247, 479, 'S'}, {248, 479, '-'}, {247, 480, '-'}, {7, 563, 'Z'},   {160, 596, 'Z'},
        {6, 563, '-'},   {160, 597, '-'},
    };
    for (const auto& c : casos) {
        recomeca();
        sim::clique(1.0, c.x, c.y);
        roda();
        EXPECT_EQ(acao(), c.acao) << "(" << c.x << ", " << c.y << ")";
        EXPECT_TRUE(sim::semVazamentos(false));
    }
}

TEST_F(Menu, SoASolturaConta) {
    const struct {
        const char* nome;
        int xPressiona, yPressiona, xSolta, ySolta, botao;
        char acao;
    } casos[] = {
        {"pressed outside, released on Rules", 50, 50, 200, 380, 1, 'R'},
        {"pressed on Rules, released outside", 200, 380, 50, 50, 1, '-'},
        {"right button", 200, 380, 200, 380, 2, 'R'},
        {"middle button", 200, 380, 200, 380, 3, 'R'},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        recomeca();
        sim::pressiona(1.0, c.xPressiona, c.yPressiona, c.botao);
        sim::solta(1.05, c.xSolta, c.ySolta, c.botao);
        roda();
        EXPECT_EQ(acao(), c.acao);
    }
}

TEST_F(Menu, MusicaEmLacoParaNasTelasEVoltaDoComeco) {
    ligaSom();
    sim::clique(1.0, 200, 380);   // rules
    sim::clique(3.0, 700, 570);   // back
    sim::clique(5.0, 200, 300);   // new game
    sim::clique(7.0, 200, 285);   // easy
    sim::clique(40.0, 700, 570);  // back, in the first wait
    sim::clique(45.0, 200, 380);  // rules again
    sim::clique(47.0, 700, 570);  // back
    sim::clique(50.0, 100, 580);  // reset, box over the menu
    saiDoMenu(55.0);
    Interface().inicio();

    std::vector<std::string> sons;
    int vivas = 0;
    std::optional<int> vivasNaCaixa;
    for (const auto& r : sim::registro()) {
        if (r.tipo == Tipo::TOQUE && r.arquivo == arquivo::MUSICA)
            sons.push_back(r.modo == ALLEGRO_PLAYMODE_LOOP && r.comId && r.sucesso ? "loop" : "?");
        if (r.tipo == Tipo::PARA) sons.push_back("stop");
        if (r.tipo == Tipo::TOQUE && r.arquivo == arquivo::SOM_CONTAGEM) sons.push_back("tick");
        if (r.tipo == Tipo::CARGA && r.recurso == sim::Recurso::FILA) ++vivas;
        if (r.tipo == Tipo::LIBERA && r.recurso == sim::Recurso::FILA) --vivas;
        if (r.tipo == Tipo::CAIXA) vivasNaCaixa = vivas;
    }
    // The game's ticks sound only because the music stopped first.
    EXPECT_EQ(sons, (std::vector<std::string>{"loop", "stop", "loop", "stop", "tick", "tick",
                                              "tick", "tick", "tick", "loop", "stop", "loop"}));
    EXPECT_EQ(vivasNaCaixa, 1) << "exactly one menu queue while the menu is shown";
    EXPECT_EQ(contaCargas(arquivo::MUSICA), 1);
    EXPECT_EQ(sim::soando(), std::vector<std::string>{}) << "leaving releases the music";
}

// A screen whose background is missing starts from a black back buffer
// wherever it is drawn, not over the screen before it: New game and Rules
// after the menu (the difficulty screen's background is the menu's), the
// menu after the rules or a game, the loading bar after the difficulty
// choice.
TEST_F(Menu, TelaSemFundoNaoMostraATelaAnterior) {
    const std::vector<std::string> menu = {NOVO_JOGO.imagem, REGRAS.imagem, SAIR.imagem,
                                           REINICIAR_RECORDE.imagem};
    const struct {
        const char* nome;
        Retangulo botao;
        const char* fundo;                 // missing here
        const char* propria;               // a picture of the screen's own
        std::vector<std::string> alheias;  // pictures of the screen before
        int vezes;                         // how often the screen is shown at least
    } casos[] = {
        {"new game", NOVO_JOGO.alvo, arquivo::FUNDO_MENU, DIFICULDADES[0].botao.imagem, menu, 1},
        {"rules", REGRAS.alvo, arquivo::FUNDO_REGRAS, VOLTAR.imagem, menu, 1},
        {"menu after the rules",
         REGRAS.alvo,
         arquivo::FUNDO_MENU,
         NOVO_JOGO.imagem,
         {arquivo::FUNDO_REGRAS, VOLTAR.imagem},
         2},
        {"menu after a game",
         NOVO_JOGO.alvo,
         arquivo::FUNDO_MENU,
         NOVO_JOGO.imagem,
         {arquivo::FUNDO_TABULEIRO, PADS[VERDE].imagem, VOLTAR.imagem},
         2},
        {"loading after the difficulty choice",
         NOVO_JOGO.alvo,
         arquivo::LOADING,
         arquivo::LOADING_BOLA,
         {DIFICULDADES[0].botao.imagem},
         2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        recomeca();
        sim::falhaArquivo(c.fundo);
        sim::guardaQuadros();
        sim::clique(1.0, (c.botao.x0 + c.botao.x1) / 2, (c.botao.y0 + c.botao.y1) / 2);
        roda();

        int vistos = 0;
        for (const auto& quadro : sim::quadrosMostrados()) {
            if (desenhosDe(quadro, c.propria).empty()) continue;
            ++vistos;
            ASSERT_FALSE(quadro.empty());
            EXPECT_EQ(quadro.front().tipo, Tipo::LIMPA) << quadro.front();
            EXPECT_EQ(quadro.front().cor, (sim::Cor{0, 0, 0, 255}));
            for (const std::string& alheia : c.alheias)
                EXPECT_TRUE(desenhosDe(quadro, alheia).empty()) << alheia << " shows through";
        }
        EXPECT_GE(vistos, c.vezes) << "the screen was not shown (before and after the other)";
    }
}

TEST_F(Menu, AoVoltarRedesenhaEIgnoraCliquesFeitosFora) {
    sim::clique(1.0, 200, 380);  // rules
    sim::clique(2.0, 200, 460);  // on Leave's spot, in the rules screen
    sim::clique(3.0, 700, 570);  // back
    saiDoMenu(5.0);
    Interface().inicio();
    EXPECT_GE(sim::agora(), 5.0) << "the click made in the rules screen did not leave the menu";
    EXPECT_EQ(contaDesenhos(arquivo::FUNDO_MENU), 2);
    EXPECT_EQ(sim::arquivos(sim::mostrado()).front(), arquivo::FUNDO_MENU);
}

TEST_F(Menu, SairSeguidoDeNovoJogoNoMesmoDrenoAindaJoga) {
    sim::solta(1.0, 200, 460);   // leave
    sim::solta(1.0, 200, 300);   // new game, waiting behind it
    sim::clique(2.0, 200, 285);  // easy
    sim::clique(40.0, 700, 570);
    Interface().inicio();
    EXPECT_EQ(contaDesenhos(DIFICULDADES[0].botao.imagem), 1) << "one game";
    EXPECT_EQ(contaDesenhos(arquivo::FUNDO_MENU), 3) << "menu, difficulty, menu again";
    EXPECT_EQ(sim::pendentes(), 0u);
}

// Reset record, then Leave.
// The sound server goes away and answers again while the menu waits. The
// platform's watch, started once the sound is up, tells the game: its voice
// goes, the game says so once and runs silent, and with a new voice the
// music plays on by itself. A voice that cannot be made leaves it silent.
TEST_F(Tela, ServidorDeSomPerdidoNoMenuCalaEAMusicaVoltaSozinha) {
    const struct {
        const char* nome;
        bool semVoz;  // no voice can be made when the server is back
        std::vector<std::string> fim;
    } casos[] = {
        {"a voice again", false, {"voltou", "voice: sounds/fundo1.wav"}},
        {"no voice to be had", true, {"voltou?", "voltou?"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        recomeca();
        sim::falhaVoz(c.semVoz);
        sim::duracao(arquivo::MUSICA, 16.0);
        sim::perdeServidor(sim::naEspera());
        sim::move(sim::agora() + 5.0, 10, 10);  // the menu wakes, and waits again
        sim::voltaServidor(sim::naEspera());
        sim::move(sim::agora() + 6.0, 10, 10);
        sim::voltaServidor(sim::naEspera());  // told only while still silent
        saiDoMenu(sim::agora() + 10.0);
        ::testing::internal::CaptureStderr();
        Interface().inicio();
        const std::string erro = ::testing::internal::GetCapturedStderr();

        std::vector<std::string> passos;
        for (const auto& r : sim::registro()) {
            if (r.tipo == Tipo::RESERVA) passos.push_back("reserve");
            if (r.tipo == Tipo::SERVIDOR) passos.push_back(r.arquivo + (r.sucesso ? "" : "?"));
            if (r.tipo == Tipo::VOZ) passos.push_back(r.alca ? "voice: " + r.texto : "no voice");
            if (r.tipo == Tipo::TOQUE) passos.push_back("play " + r.arquivo);
        }
        std::vector<std::string> esperados = {
            "reserve", "voice: ", "vigia", "play sounds/fundo1.wav", "perdeu", "no voice"};
        esperados.insert(esperados.end(), c.fim.begin(), c.fim.end());
        EXPECT_EQ(passos, esperados);
        const std::string linha = "servidor de som";
        EXPECT_NE(erro.find(linha), std::string::npos) << erro;
        EXPECT_EQ(erro.find(linha), erro.rfind(linha)) << "said once: " << erro;
        EXPECT_EQ(sim::pendentes(), 0u);
        EXPECT_TRUE(sim::semErros());
    }
}

class Reiniciar : public Menu {
protected:
    void SetUp() override {
        Menu::SetUp();
        ligaSom();
    }
    // Runs the menu; gives back what it wrote on stderr.
    static std::string reinicia() {
        sim::clique(1.0, 80, 580);
        saiDoMenu(2.0);
        ::testing::internal::CaptureStderr();
        try {
            Interface().inicio();
        } catch (...) {
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        return ::testing::internal::GetCapturedStderr();
    }
    // The one box: the warning when the record now reads 0, otherwise one
    // that says it was not reset. The music plays on and the menu is not
    // redrawn either way.
    static void confereCaixa(bool zerado) {
        const auto caixas = sim::doTipo(Tipo::CAIXA);
        ASSERT_EQ(caixas.size(), 1u);
        if (zerado) {
            EXPECT_EQ(caixas[0].titulo, "Recorde Zerado");
            EXPECT_EQ(caixas[0].cabecalho, "Novo Recorde!");
            EXPECT_EQ(caixas[0].texto, "Atencao seu recorde foi zerado.");
            EXPECT_EQ(caixas[0].flags, ALLEGRO_MESSAGEBOX_WARN);
        } else {
            EXPECT_EQ(caixas[0].titulo, "Recorde Mantido");
            EXPECT_EQ(caixas[0].cabecalho, "Recorde não zerado");
            EXPECT_EQ(caixas[0].texto, "Não foi possível zerar o recorde.");
            EXPECT_EQ(caixas[0].flags, ALLEGRO_MESSAGEBOX_ERROR);
        }
        EXPECT_FALSE(caixas[0].comBotoes);
        EXPECT_TRUE(sim::doTipo(Tipo::PARA).empty()) << "the music plays on";
        EXPECT_EQ(contaDesenhos(arquivo::FUNDO_MENU), 1) << "the menu is not redrawn";
    }
};

TEST_F(Reiniciar, ZeraOuDizQueNaoZerou) {
    const struct {
        const char* nome;
        std::optional<std::string> antes;
        bool pasta;
        std::optional<std::string> depois;
        const char* erro;  // what stderr says
    } casos[] = {
        {"a record", "42", true, "0", ""},
        {"no file yet", std::nullopt, true, "0", ""},
        {"no folder", std::nullopt, false, std::nullopt,
         "cromavel: aviso: o recorde não pôde ser zerado: a pasta recordes/ não existe\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        recomeca();
        ligaSom();
        fs::remove_all("recordes");
        if (c.pasta) fs::create_directory("recordes");
        if (c.antes) apoio::escreveArquivo(arquivo::RECORDE, *c.antes);
        EXPECT_EQ(reinicia(), c.erro);
        EXPECT_EQ(recorde(), c.depois);
        confereCaixa(c.depois == "0");
    }
}

TEST_F(Reiniciar, UmRecordeQueOJogoNaoPodeEscreverFicaComoEstaEODiz) {
    apoio::escreveArquivo(arquivo::RECORDE, "42");
    fs::permissions(arquivo::RECORDE,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root writes any file: the menu runs as nobody, whose the file is not.
    const bool root = geteuid() == 0;
    if (root && (setegid(65534) != 0 || seteuid(65534) != 0)) {
        if (setegid(0) != 0) ADD_FAILURE() << "root's group not taken back";
        GTEST_SKIP() << "run as root, this test plays as nobody (uid 65534), whom this user "
                        "namespace does not map";
    }
    const std::string erro = reinicia();
    if (root && (seteuid(0) != 0 || setegid(0) != 0)) ADD_FAILURE() << "root not taken back";
    EXPECT_EQ(recorde(), "42");
    confereCaixa(false);
    EXPECT_EQ(erro,
              "cromavel: aviso: o recorde não pôde ser zerado: recordes/recordes.txt não pode ser "
              "escrito\n");
}

// ------------------------------------------------------------------- rules

TEST_F(Tela, RegrasMostraAFiguraEOVoltar) {
    sim::clique(0.5, 700, 570);  // before the screen listens: not seen
    al_rest(1.0);
    sim::clique(5.0, 700, 570);
    Interface().regras();
    EXPECT_GE(sim::agora(), 5.0);
    std::vector<std::string> passos;
    for (const auto& r : sim::registro()) {
        if (r.tipo == Tipo::CARGA) passos.push_back("load " + r.arquivo);
        if (r.tipo == Tipo::DESENHO) passos.push_back("draw " + r.arquivo);
        if (r.tipo == Tipo::MOSTRA && passos.back() != "flip") passos.push_back("flip");
    }
    EXPECT_EQ(passos, (std::vector<std::string>{"load " + std::string(arquivo::FUNDO_REGRAS),
                                                "load " + std::string(VOLTAR.imagem),
                                                "draw " + std::string(arquivo::FUNDO_REGRAS),
                                                "draw " + std::string(VOLTAR.imagem), "flip",
                                                "load ", "flip"}));
    const auto d = sim::doTipo(sim::mostrado(), Tipo::DESENHO);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].x, 600);
    EXPECT_EQ(d[1].y, 540);
}

TEST_F(Tela, RegrasSoSaiPeloVoltar) {
    const struct {
        int x, y;
        bool sai;
    } casos[] = {
        {605, 547, true},  {787, 590, true},  {604, 547, false}, {788, 590, false},
        {605, 546, false}, {605, 591, false}, {200, 460, false}, {200, 300, false},
    };
    for (const auto& c : casos) {
        recomeca();
        sim::clique(1.0, c.x, c.y);
        sim::pressiona(2.0, 700, 570);  // a press alone does nothing
        sim::solta(2.05, 50, 50);
        sim::clique(10.0, 700, 570);
        Interface().regras();
        EXPECT_EQ(sim::agora() < 10.0, c.sai) << "(" << c.x << ", " << c.y << ")";
    }
}

}  // namespace

// The player's language: which catalog gettext chooses for each kind of
// environment, among the build's catalogs; where the game looks for them;
// and the screens' texts and pictures in the language chosen, on the
// simulated Allegro.
#include <allegro5/allegro_native_dialog.h>
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Idioma.h"
#include "Interface.h"
#include "Tabuleiro.h"
#include "apoio.h"
#include "simulado.h"

namespace fs = std::filesystem;
using namespace tabuleiro;
using sim::Tipo;

namespace {

// The variables gettext and setlocale read.
const char* const VARIAVEIS[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "LC_CTYPE"};

// The environment holding just `valores` of those variables while it lives;
// then the one before, and the C locale the program started in.
class Ambiente {
public:
    explicit Ambiente(const std::map<std::string, std::string>& valores) {
        for (const char* nome : VARIAVEIS) {
            if (const char* v = getenv(nome)) antes[nome] = v;
            unsetenv(nome);
        }
        for (const auto& [nome, valor] : valores) setenv(nome.c_str(), valor.c_str(), 1);
    }
    ~Ambiente() {
        for (const char* nome : VARIAVEIS) unsetenv(nome);
        for (const auto& [nome, valor] : antes) setenv(nome.c_str(), valor.c_str(), 1);
        setlocale(LC_ALL, "C");
        textdomain(idioma::DOMINIO);
    }
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

    // The locale that names the messages' language, when it is not
    // installed here ("" when it is, or when it is C or POSIX).
    static std::string localeAusente() {
        std::string nome;
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* valor = getenv(v);
            if (valor && *valor) {
                nome = valor;
                break;
            }
        }
        if (nome.empty() || nome == "C" || nome == "POSIX") return "";
        locale_t l = newlocale(LC_MESSAGES_MASK, nome.c_str(), static_cast<locale_t>(nullptr));
        if (!l) return nome;
        freelocale(l);
        return "";
    }

private:
    std::map<std::string, std::string> antes;
};

struct Escolha {
    const char* nome;
    std::map<std::string, std::string> ambiente;
    const char* lingua;  // "": the game's own, Portuguese
    const char* regras;  // the rules' title in it
};

TEST(Idioma, GettextEscolheOCatalogoPeloAmbiente) {
    const Escolha casos[] = {
        {"nothing set", {}, "", "Regras"},
        {"C", {{"LANG", "C"}}, "", "Regras"},
        {"LANGUAGE ignored under POSIX", {{"LANG", "POSIX"}, {"LANGUAGE", "de"}}, "", "Regras"},
        {"LANGUAGE ignored under LC_ALL=C",
         {{"LC_ALL", "C"}, {"LANGUAGE", "de"}, {"LANG", "en_US.UTF-8"}},
         "",
         "Regras"},
        {"LANGUAGE over LC_ALL", {{"LC_ALL", "es_ES.UTF-8"}, {"LANGUAGE", "fr"}}, "fr", "Règles"},
        {"LANG English", {{"LANG", "en_US.UTF-8"}}, "en", "Rules"},
        {"LANG German", {{"LANG", "de_DE.UTF-8"}}, "de", "Regeln"},
        {"LANGUAGE first", {{"LANGUAGE", "de:en"}, {"LANG", "en_US.UTF-8"}}, "de", "Regeln"},
        {"LANGUAGE falls through a language without a catalog",
         {{"LANGUAGE", "it:en"}, {"LC_ALL", "es_ES.UTF-8"}},
         "en",
         "Rules"},
        {"a language without a catalog",
         {{"LANGUAGE", "it"}, {"LC_ALL", "de_DE.UTF-8"}},
         "",
         "Regras"},
        {"a country's variant takes its language",
         {{"LANGUAGE", "en_GB:de"}, {"LC_ALL", "fr_FR.UTF-8"}},
         "en",
         "Rules"},
        {"LC_ALL over LANG", {{"LC_ALL", "es_ES.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "es", "Reglas"},
        {"LC_MESSAGES over LANG",
         {{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
         "fr",
         "Règles"},
        {"LC_ALL=C over LC_MESSAGES",
         {{"LC_ALL", "C"}, {"LC_MESSAGES", "de_DE.UTF-8"}},
         "",
         "Regras"},
        {"Brazilian Portuguese", {{"LANG", "pt_BR.UTF-8"}}, "", "Regras"},
        // As some desktops set it: Portuguese first is the game's own
        // language, not the English after it.
        {"Portuguese before English",
         {{"LANGUAGE", "pt_BR:pt:en"}, {"LANG", "pt_BR.UTF-8"}},
         "",
         "Regras"},
    };
    for (const Escolha& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente ambiente(c.ambiente);
        const std::string ausente = Ambiente::localeAusente();
        if (!ausente.empty()) {
            // A package build need not have the locales a player would.
            std::cout << "[  SKIPPED ] " << c.nome << ": the locale " << ausente
                      << " is not installed (localedef makes it)\n";
            continue;
        }
        idioma::inicia(PASTA_CATALOGOS);
        EXPECT_EQ(idioma::atual(), c.lingua);
        EXPECT_EQ(std::string(traduz("Regras")), c.regras);
        // Numbers are still read and written the C way.
        EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
    }
}

// The game's own choice of folder: locale/ where it starts, when there,
// even one without catalogs.
TEST(Idioma, CatalogosDaPastaDoJogoQuandoHa) {
    const struct {
        const char* nome;
        bool comCatalogos;
        const char* lingua;
    } casos[] = {{"the build's catalogs", true, "de"}, {"an empty locale/", false, ""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A folder of its own each: gettext keeps a catalog it has read.
        apoio::PastaTemporaria pasta("idioma_test");
        ASSERT_FALSE(pasta.caminho().empty());
        apoio::NaPasta naPasta(pasta.caminho());
        Ambiente ambiente({{"LANGUAGE", "de"}, {"LC_ALL", "en_US.UTF-8"}});
        if (!Ambiente::localeAusente().empty()) GTEST_SKIP() << "en_US.UTF-8 is not installed";
        if (c.comCatalogos)
            fs::create_directory_symlink(PASTA_CATALOGOS, idioma::PASTA_LOCAL);
        else
            fs::create_directory(idioma::PASTA_LOCAL);
        idioma::inicia();
        EXPECT_EQ(idioma::atual(), c.lingua);
    }
}

// ------------------------------------------------ screens in the language

class Tela : public apoio::ComPastaDeRecordes<sim::Teste> {
protected:
    void SetUp() override {
        ComPastaDeRecordes::SetUp();
        sim::tamanho(arquivo::FUNDO_MENU, LARGURA, ALTURA);
    }
    // The game's start-up, in the language of `valores`, on the build's
    // catalogs; false when the locale they name is not installed here.
    static bool emIdioma(std::optional<Ambiente>& ambiente,
                         const std::map<std::string, std::string>& valores) {
        ambiente.emplace(valores);
        if (!Ambiente::localeAusente().empty()) return false;
        idioma::inicia(PASTA_CATALOGOS);
        return true;
    }
};

// A picture is taken from the language's folder when it is there, from
// images/ otherwise; the game's own language never looks elsewhere.
TEST_F(Tela, FigurasDoIdiomaQuandoHa) {
    fs::create_directories("images/en");
    apoio::escreveArquivo(idioma::noIdioma(NOVO_JOGO.imagem, "en"), apoio::png());
    const struct {
        const char* nome;
        std::map<std::string, std::string> ambiente;
        std::vector<std::string> menu;
    } casos[] = {
        {"English",
         {{"LANGUAGE", "en"}, {"LC_ALL", "en_US.UTF-8"}},
         {arquivo::FUNDO_MENU, "images/en/novoJogo.png", REGRAS.imagem, SAIR.imagem,
          REINICIAR_RECORDE.imagem}},
        {"Portuguese",
         {{"LC_ALL", "C"}},
         {arquivo::FUNDO_MENU, NOVO_JOGO.imagem, REGRAS.imagem, SAIR.imagem,
          REINICIAR_RECORDE.imagem}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sim::reinicia();
        std::optional<Ambiente> ambiente;
        if (!emIdioma(ambiente, c.ambiente)) continue;  // a locale not installed
        Interface().desenhaInicio();
        std::vector<std::string> carregadas;
        for (const auto& r : sim::doTipo(Tipo::CARGA)) carregadas.push_back(r.arquivo);
        EXPECT_EQ(carregadas, c.menu);
    }
}

TEST_F(Tela, RotulosDoPlacarNoIdioma) {
    std::optional<Ambiente> ambiente;
    if (!emIdioma(ambiente, {{"LANGUAGE", "en"}, {"LC_ALL", "en_US.UTF-8"}}))
        GTEST_SKIP() << "en_US.UTF-8 is not installed";
    Interface().desenhaNovoJogo(3, 12);
    EXPECT_EQ(sim::escritos(sim::mostrado()),
              (std::vector<std::string>{"SCORE:", "3", "BEST:", "12"}));
}

// The reset boxes and the warnings, through the whole game: with a record
// folder the record is reset; without one it cannot be, and the start-up
// said so.
TEST_F(Tela, CaixasEAvisosNoIdioma) {
    const struct {
        const char* nome;
        bool pasta;
        std::vector<std::string> caixa;  // title, heading, text
        std::vector<std::string> linhas;
    } casos[] = {
        {"reset",
         true,
         {"Rekord gelöscht", "Alles auf Anfang!", "Dein Rekord steht wieder auf null."},
         {}},
        {"no record folder",
         false,
         {"Rekord behalten", "Rekord nicht gelöscht", "Der Rekord konnte nicht gelöscht werden."},
         {"cromavel: Warnung: der Rekord wird nicht gespeichert: der Ordner recordes/ existiert "
          "nicht\n",
          "cromavel: Warnung: der Rekord konnte nicht gelöscht werden: der Ordner recordes/ "
          "existiert nicht\n"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::optional<Ambiente> ambiente;
        if (!emIdioma(ambiente, {{"LANGUAGE", "de"}, {"LC_ALL", "de_DE.UTF-8"}}))
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        fs::remove_all("recordes");
        if (c.pasta) fs::create_directory("recordes");
        sim::reinicia();
        sim::tamanho(arquivo::FUNDO_MENU, LARGURA, ALTURA);
        sim::clique(1.0, REINICIAR_RECORDE.alvo.x0, REINICIAR_RECORDE.alvo.y0);
        sim::clique(2.0, SAIR.alvo.x0, SAIR.alvo.y0);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(Interface().janela());
        const std::string erro = ::testing::internal::GetCapturedStderr();

        const auto caixas = sim::doTipo(Tipo::CAIXA);
        ASSERT_EQ(caixas.size(), 1u);
        EXPECT_EQ(
            (std::vector<std::string>{caixas[0].titulo, caixas[0].cabecalho, caixas[0].texto}),
            c.caixa);
        for (const std::string& linha : c.linhas)
            EXPECT_NE(erro.find(linha), std::string::npos) << erro;
    }
}

}  // namespace

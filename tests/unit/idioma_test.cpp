// The player's language: which catalog gettext chooses for each kind of
// environment, among the build's catalogs; where the game looks for them;
// and the screens' texts and pictures in the language chosen, on the
// simulated Allegro.
#include <allegro5/allegro_native_dialog.h>
#include <locale.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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

// A language is a short code, as the game's catalogs are named; never a
// path, a codeset or a modifier.
TEST(Idioma, CodigoDeIdioma) {
    for (const char* sim : {"de", "en", "pt_BR", "ast", "es_ES"})
        EXPECT_TRUE(idioma::codigo(sim)) << sim;
    for (const char* nao : {"", "d", "dddd", "DE", "de_", "de_de", "de_DEU", "de.UTF-8", "de@euro",
                            "../evil", "../../pwn", "en/../de", "C", "é"})
        EXPECT_FALSE(idioma::codigo(nao)) << nao;
}

// Catalogs laid out as gettext's, in a folder of their own per case (gettext
// keeps a catalog it has read): the build's German and English, or in
// place of English the bytes given.
class Catalogos {
public:
    Catalogos() : catalogos(raiz / "locale") {
        for (const char* lingua : {"de", "en"}) {
            fs::create_directories(catalogos / lingua / "LC_MESSAGES");
            fs::copy_file(fs::path(PASTA_CATALOGOS) / lingua / "LC_MESSAGES/cromavel.mo",
                          mo(lingua));
        }
    }
    fs::path mo(const std::string& pasta) const {
        return idioma::catalogo(catalogos.string(), pasta);
    }
    void escreve(const std::string& pasta, const std::string& dados) const {
        fs::create_directories(mo(pasta).parent_path());
        apoio::escreveArquivo(mo(pasta), dados);
    }
    static std::string ingles() {
        return apoio::leArquivo(fs::path(PASTA_CATALOGOS) / "en/LC_MESSAGES/cromavel.mo").value();
    }
    // inicia on these catalogs; what it wrote on stderr.
    std::string inicia() const {
        ::testing::internal::CaptureStderr();
        idioma::inicia(catalogos.string());
        return ::testing::internal::GetCapturedStderr();
    }

    apoio::PastaTemporaria raiz{"idioma_test"};
    const fs::path catalogos;
};

// A sound catalog of a header naming `lingua` and one translation; without
// a hash table, so gettext searches the sorted texts.
std::string catalogoDe(const std::string& lingua, const std::string& regras) {
    return apoio::catalogo(
        {{"", "Content-Type: text/plain; charset=UTF-8\nLanguage: " + lingua + "\n"},
         {"Regras", regras}},
        false, 0);
}

// A damaged catalog, where gettext would read it, is named once and the
// game is in Portuguese: texts and pictures. gettext itself would crash on
// some (offsets past the end) and pass over others without a word.
TEST(Idioma, CatalogoDanificadoEhNomeadoEOJogoSegueEmPortugues) {
    const std::string en = Catalogos::ingles();
    std::string garbled = en, foraDoArquivo = en;
    for (std::size_t i = 28; i < garbled.size(); ++i) garbled[i] ^= 0x5a;
    // Every translation's offset past the end (little-endian, as msgfmt
    // writes here).
    std::uint32_t n, traducoes;
    std::memcpy(&n, en.data() + 8, 4);
    std::memcpy(&traducoes, en.data() + 16, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t longe = 0x7fff0000;
        std::memcpy(&foraDoArquivo[traducoes + 8 * i + 4], &longe, 4);
    }
    std::string magico = en;
    magico[0] ^= 1;
    const struct {
        const char* nome;
        std::string dados;
    } casos[] = {
        {"zero length", ""},
        {"truncated", en.substr(0, en.size() / 2)},
        {"bad magic", magico},
        {"garbled body, header kept", garbled},
        {"offsets out of range", foraDoArquivo},
        {"a header naming a path", catalogoDe("../../pwn", "Rules")},
        {"a header naming a language the game has not", catalogoDe("xx", "Rules")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente ambiente({{"LANGUAGE", "en:de"}, {"LC_ALL", "en_US.UTF-8"}});
        if (!Ambiente::localeAusente().empty()) GTEST_SKIP() << "en_US.UTF-8 is not installed";
        Catalogos catalogos;
        catalogos.escreve("en", c.dados);
        const std::string erro = catalogos.inicia();
        EXPECT_EQ(idioma::atual(), "");
        EXPECT_STREQ(traduz("Regras"), "Regras");
        EXPECT_EQ(idioma::arquivo(NOVO_JOGO.imagem), NOVO_JOGO.imagem);
        EXPECT_EQ(erro, "cromavel: aviso: catálogo danificado, o jogo segue em português: " +
                            catalogos.mo("en").string() + "\n");
    }
}

// Only one of the game's own catalogs is ever read: a language asked for
// as a path, or found under a name that is no short code, is Portuguese,
// even where a catalog lies there. The first case shows the fixture can
// tell a catalog read.
TEST(Idioma, SoOsCatalogosDoJogo) {
    const struct {
        const char* nome;
        std::map<std::string, std::string> ambiente;
        const char* pasta;  // where the stray catalog lies, under locale/
        const char* lingua;
        const char* regras;
    } casos[] = {
        {"a catalog of the game's",
         {{"LANGUAGE", "en"}, {"LC_ALL", "en_US.UTF-8"}},
         "en",
         "en",
         "Evil"},
        {"LANGUAGE a path",
         {{"LANGUAGE", "../evil"}, {"LC_ALL", "en_US.UTF-8"}},
         "../evil",
         "",
         "Regras"},
        {"a path before a language",
         {{"LANGUAGE", "../evil:de"}, {"LC_ALL", "en_US.UTF-8"}},
         "../evil",
         "",
         "Regras"},
        {"a folder named with a codeset", {{"LC_ALL", "de_DE.UTF-8"}}, "de_DE.UTF-8", "", "Regras"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente ambiente(c.ambiente);
        if (!Ambiente::localeAusente().empty()) {
            std::cout << "[  SKIPPED ] " << c.nome << ": a locale is not installed\n";
            continue;
        }
        Catalogos catalogos;
        catalogos.escreve(c.pasta, catalogoDe("en", "Evil"));
        EXPECT_EQ(catalogos.inicia(), "");
        EXPECT_EQ(idioma::atual(), c.lingua);
        EXPECT_STREQ(traduz("Regras"), c.regras);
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

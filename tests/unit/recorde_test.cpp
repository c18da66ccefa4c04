// The record file, on real files in a private folder.
#include "Recorde.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ArquivoRecorde : public ::testing::Test {
protected:
    void SetUp() override {
        char modelo[] = "/tmp/recorde_test.XXXXXX";
        raiz = mkdtemp(modelo);
        fs::permissions(raiz, fs::perms::all);  // reachable by the unprivileged child
        pasta = raiz / "recordes";
        fs::create_directory(pasta);
        fs::permissions(pasta, fs::perms::all);
        caminho = (pasta / "recordes.txt").string();
    }
    void TearDown() override { fs::remove_all(raiz); }

    void escreve(const std::string& conteudo) {
        std::ofstream(caminho, std::ios::binary) << conteudo;
    }
    std::optional<std::string> conteudo() const {
        std::ifstream f(caminho, std::ios::binary);
        if (!f) return std::nullopt;
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // Only the record file itself may be left in the folder.
    int arquivosNaPasta() const {
        int n = 0;
        for (auto& e : fs::directory_iterator(pasta)) n += e.exists();
        return n;
    }
    // Runs `acao` in a child process as an unprivileged user, so that file
    // permissions bind even when the tests run as root.
    void comoOutroUsuario(const std::function<void()>& acao, const std::function<void()>& antes = {}) {
        const pid_t filho = fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            if (antes) antes();
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            acao();
            _exit(0);
        }
        int estado = 0;
        waitpid(filho, &estado, 0);
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << "child failed";
    }

    fs::path raiz, pasta;
    std::string caminho;
};

struct CasoLeitura {
    const char* nome;
    std::optional<std::string> antes;  // nullopt: no file
    int recorde;
    std::string depois;  // the file after the load
};

TEST_F(ArquivoRecorde, CarregaLeComoLeituraFormatadaECriaOArquivoQueFalta) {
    const CasoLeitura casos[] = {
        {"missing file", std::nullopt, 0, "0"},
        {"plain number", "17", 17, "17"},
        {"blanks around", "  42\n", 42, "  42\n"},
        {"number then text", "42abc", 42, "42abc"},
        {"only letters", "abc", 0, "abc"},
        {"empty", "", 0, ""},
        {"only blanks", " \n\t", 0, " \n\t"},
        {"negative", "-3", -3, "-3"},
        {"plus sign", "+5", 5, "+5"},
        {"eleven nines", "99999999999", INT_MAX, "99999999999"},
        {"just past the top", "2147483648", INT_MAX, "2147483648"},
        {"far below the bottom", "-99999999999", INT_MIN, "-99999999999"},
    };
    for (const CasoLeitura& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(caminho);
        if (caso.antes) escreve(*caso.antes);
        EXPECT_EQ(carregaRecorde(caminho.c_str()), caso.recorde);
        EXPECT_EQ(conteudo(), caso.depois);
    }
}

TEST_F(ArquivoRecorde, GravaEZeraEscrevemSoONumero) {
    const struct {
        std::optional<std::string> antes;
        int novo;
        const char* esperado;
    } casos[] = {
        {"17", 18, "18"},       {"  42\n", 43, "43"},  {"abc", 1, "1"},
        {"", 1, "1"},           {"-3", 1, "1"},         {std::nullopt, 7, "7"},
        {"5", INT_MAX, "2147483647"}, {"5", -12, "-12"}, {"123456", 0, "0"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.esperado);
        fs::remove(caminho);
        if (caso.antes) escreve(*caso.antes);
        salvaRecorde(caso.novo, caminho.c_str());
        EXPECT_EQ(conteudo(), caso.esperado);
        EXPECT_EQ(arquivosNaPasta(), 1);
    }
    for (const char* antes : {"987", "  42\n", ""}) {
        escreve(antes);
        zeraRecorde(caminho.c_str());
        EXPECT_EQ(conteudo(), "0");
    }
    fs::remove(caminho);
    zeraRecorde(caminho.c_str());
    EXPECT_EQ(conteudo(), "0");
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 0);
}

TEST_F(ArquivoRecorde, SemPastaNadaECriadoENadaSeGuarda) {
    fs::remove(pasta);
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 0);
    salvaRecorde(9, caminho.c_str());
    zeraRecorde(caminho.c_str());
    EXPECT_FALSE(fs::exists(pasta));
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 0);
}

TEST_F(ArquivoRecorde, GravarMantemAsPermissoesDoArquivo) {
    escreve("3");
    fs::permissions(caminho, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    salvaRecorde(4, caminho.c_str());
    EXPECT_EQ(conteudo(), "4");
    EXPECT_EQ(fs::status(caminho).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(ArquivoRecorde, ArquivoSomenteLeituraNaoMuda) {
    escreve("17");
    fs::permissions(caminho, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    comoOutroUsuario([&] {
        if (carregaRecorde(caminho.c_str()) != 17) _exit(4);
        salvaRecorde(18, caminho.c_str());
        zeraRecorde(caminho.c_str());
    });
    EXPECT_EQ(conteudo(), "17");
    EXPECT_EQ(arquivosNaPasta(), 1);
}

TEST_F(ArquivoRecorde, PastaQueRecusaArquivosNovosGravaNoProprioArquivo) {
    escreve("17");
    fs::permissions(caminho, fs::perms::all);
    fs::permissions(pasta, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    comoOutroUsuario([&] { salvaRecorde(18, caminho.c_str()); });
    EXPECT_EQ(conteudo(), "18");
    comoOutroUsuario([&] { zeraRecorde(caminho.c_str()); });
    EXPECT_EQ(conteudo(), "0");
}

TEST_F(ArquivoRecorde, EscritaQueFalhaDeixaORecordeAntigoInteiro) {
    // A file size limit of one byte makes every longer write fail midway,
    // as a full disk would.
    escreve("17");
    fs::permissions(caminho, fs::perms::all);
    const auto discoCheio = [] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limite = {1, 1};
        setrlimit(RLIMIT_FSIZE, &limite);
    };
    comoOutroUsuario([&] { salvaRecorde(1234, caminho.c_str()); }, discoCheio);
    EXPECT_EQ(conteudo(), "17");
    EXPECT_EQ(arquivosNaPasta(), 1) << "the unfinished copy must be removed";
}

}  // namespace

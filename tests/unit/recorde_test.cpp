// The record file, on real files in a private folder: the number read and
// written, the faults a player's disk can have, stores cut short by a kill,
// and two copies of the game storing at once.
#include "Recorde.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "apoio.h"

namespace fs = std::filesystem;
using apoio::escreveArquivo;
using apoio::leArquivo;

namespace {

// When the tests run as root, the record's code runs as `nobody` in a child
// process, so that permissions bind as they do for a player.
constexpr uid_t NINGUEM = 65534;
constexpr gid_t NENHUM_GRUPO = 65534;

uid_t usuarioJogador() { return geteuid() == 0 ? NINGUEM : geteuid(); }
gid_t grupoJogador() { return geteuid() == 0 ? NENHUM_GRUPO : getegid(); }

// Only in a child: gives up root for good.
void tornaSeJogador() {
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NENHUM_GRUPO) != 0 || setuid(NINGUEM) != 0) _exit(3);
}

// Hands `caminho` and all below it to the player.
void doaAoJogador(const fs::path& caminho) {
    if (lchown(caminho.c_str(), usuarioJogador(), grupoJogador()) != 0) return;
    std::error_code erro;
    if (fs::is_directory(fs::symlink_status(caminho)))
        for (auto& e : fs::recursive_directory_iterator(caminho, erro))
            if (lchown(e.path().c_str(), usuarioJogador(), grupoJogador()) != 0) return;
}

// A file size limit of one byte makes every write that grows a file fail,
// as a full disk does.
void encheODisco() {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limite = {1, 1};
    setrlimit(RLIMIT_FSIZE, &limite);
}

// Runs `acao` in a child process as the player and gives back what it
// returned; "bloqueou" when it had not ended after `segundos`.
std::string comoJogador(const std::function<std::string()>& acao, bool discoCheio = false,
                        int segundos = 10) {
    int cano[2];
    if (pipe(cano) != 0) return "sem cano";
    const pid_t filho = fork();
    if (filho < 0) return "sem fork";
    if (filho == 0) {
        close(cano[0]);
        if (discoCheio) encheODisco();
        tornaSeJogador();
        const std::string resposta = acao();
        const bool escrito = write(cano[1], resposta.data(), resposta.size()) ==
                             static_cast<ssize_t>(resposta.size());
        _exit(escrito ? 0 : 4);
    }
    close(cano[1]);
    std::string resposta;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            fim - std::chrono::steady_clock::now());
        pollfd p = {cano[0], POLLIN, 0};
        if (resta.count() <= 0 || poll(&p, 1, static_cast<int>(resta.count())) <= 0) {
            kill(filho, SIGKILL);
            waitpid(filho, nullptr, 0);
            close(cano[0]);
            return "bloqueou";
        }
        char pedaco[256];
        const ssize_t n = read(cano[0], pedaco, sizeof pedaco);
        if (n <= 0) break;
        resposta.append(pedaco, static_cast<std::size_t>(n));
    }
    close(cano[0]);
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return "o processo falhou";
    return resposta;
}

// What stands at `caminho`, for comparing with a table.
std::string descreve(const fs::path& caminho) {
    std::error_code erro;
    const fs::file_status st = fs::symlink_status(caminho, erro);
    if (!fs::exists(st)) return "ausente";
    if (fs::is_symlink(st)) return "link para " + fs::read_symlink(caminho).string();
    if (fs::is_fifo(st)) return "fifo";
    if (fs::is_directory(st)) return "pasta";
    return "\"" + leArquivo(caminho).value_or("?") + "\"";
}

// Files beside the record: what a store cut short may leave behind.
std::vector<std::string> sobras(const fs::path& pasta, const std::string& exceto) {
    std::vector<std::string> nomes;
    std::error_code erro;
    for (auto& e : fs::directory_iterator(pasta, erro))
        if (e.path().filename() != exceto) nomes.push_back(e.path().filename().string());
    return nomes;
}

// A private folder holding recordes/, whose record file is `caminho`.
class ArquivoRecorde : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(raiz.caminho().empty());
        fs::create_directory(pasta);
        fs::permissions(pasta, fs::perms::all);
    }

    void escreve(const std::string& conteudo) { escreveArquivo(caminho, conteudo); }
    std::optional<std::string> conteudo() const { return leArquivo(caminho); }

    apoio::PastaTemporaria raiz{"recorde_test"};
    const fs::path pasta = raiz / "recordes";
    const std::string caminho = (pasta / "recordes.txt").string();
};

TEST_F(ArquivoRecorde, CarregaLeComoLeituraFormatadaECriaOArquivoQueFalta) {
    const struct {
        const char* nome;
        std::optional<std::string> antes;  // nullopt: no file
        int recorde;
        std::string depois;  // the file after the load
    } casos[] = {
        {"missing file", std::nullopt, 0, "0"},
        {"plain number", "17", 17, "17"},
        {"blanks around", "  42\n", 42, "  42\n"},
        {"number then text", "42abc", 42, "42abc"},
        {"only letters", "abc", 0, "abc"},
        {"empty", "", 0, ""},
        {"only blanks", " \n\t\v\f\r", 0, " \n\t\v\f\r"},
        {"negative", "-3", -3, "-3"},
        {"plus sign", "+5", 5, "+5"},
        {"lone sign", "-", 0, "-"},
        {"sign then blank", "- 3", 0, "- 3"},
        {"eleven nines", "99999999999", INT_MAX, "99999999999"},
        {"just past the top", "2147483648", INT_MAX, "2147483648"},
        {"the bottom", "-2147483648", INT_MIN, "-2147483648"},
        {"far below the bottom", "-99999999999", INT_MIN, "-99999999999"},
        {"a hundred digits", std::string(100, '9'), INT_MAX, std::string(100, '9')},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(caminho);
        if (caso.antes) escreve(*caso.antes);
        EXPECT_EQ(carregaRecorde(caminho.c_str()), caso.recorde);
        EXPECT_EQ(conteudo(), caso.depois);
    }
}

TEST_F(ArquivoRecorde, GuardarSoSobeOZerarSempreEscreveZero) {
    const struct {
        std::optional<std::string> antes;
        int novo;
        const char* esperado;
    } casos[] = {
        {"17", 18, "18"},
        {"  42\n", 43, "43"},
        {"abc", 1, "1"},
        {"", 1, "1"},
        {"-3", 1, "1"},
        {std::nullopt, 7, "7"},
        {"5", INT_MAX, "2147483647"},
        // Another copy of the game stored a higher record meanwhile.
        {"10", 6, "10"},
        {"10", 10, "10"},
        {"5", -12, "5"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.antes.value_or("(none)")) + " <- " +
                     std::to_string(caso.novo));
        fs::remove(caminho);
        if (caso.antes) escreve(*caso.antes);
        salvaRecorde(caso.novo, caminho.c_str());
        EXPECT_EQ(conteudo(), caso.esperado);
        EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
    }
    for (const std::optional<std::string>& antes :
         {std::optional<std::string>("987"), std::optional<std::string>("  42\n"),
          std::optional<std::string>(""), std::optional<std::string>()}) {
        SCOPED_TRACE(antes.value_or("(none)"));
        fs::remove(caminho);
        if (antes) escreve(*antes);
        zeraRecorde(caminho.c_str());
        EXPECT_EQ(conteudo(), "0");
        EXPECT_EQ(carregaRecorde(caminho.c_str()), 0);
    }
}

TEST_F(ArquivoRecorde, GuardarMantemAsPermissoesDoArquivo) {
    escreve("3");
    const fs::perms modo = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(caminho, modo);
    salvaRecorde(4, caminho.c_str());
    EXPECT_EQ(conteudo(), "4");
    EXPECT_EQ(fs::status(caminho).permissions(), modo);
}

// Each case builds a situation in the record's folder, then, as the player,
// loads the record and stores `guardado` (on a full disk when asked). The
// record's path and, for a link, the file behind it, are described after.
struct CasoDeFalha {
    const char* nome;
    std::function<void(const fs::path& raiz)> prepara;
    bool discoCheio;
    int lido;
    int guardado;
    std::string depois;            // what stands at recordes/recordes.txt
    const char* atras = nullptr;   // a file the record's link leads to
    std::string atrasDepois = "";  // what stands there
};

void PrintTo(const CasoDeFalha& c, std::ostream* os) { *os << c.nome; }

void escreveEm(const fs::path& raiz, const std::string& conteudo) {
    escreveArquivo(raiz / "recordes/recordes.txt", conteudo);
}
void somenteLeitura(const fs::path& caminho) {
    fs::permissions(caminho, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
}

const CasoDeFalha casosDeFalha[] = {
    {"SemPasta", [](const fs::path& r) { fs::remove(r / "recordes"); }, false, 0, 5, "ausente"},
    {"PastaSomenteLeituraSemArquivo", [](const fs::path& r) { somenteLeitura(r / "recordes"); },
     false, 0, 5, "ausente"},
    // The folder takes no new file but the record is writable: rewritten in place.
    {"PastaSomenteLeitura",
     [](const fs::path& r) {
         escreveEm(r, "17");
         somenteLeitura(r / "recordes");
     },
     false, 17, 18, "\"18\""},
    {"PastaSomenteLeituraNumeroMaisCurto",
     [](const fs::path& r) {
         escreveEm(r, "-123456");
         somenteLeitura(r / "recordes");
     },
     false, -123456, 7, "\"7\""},
    {"ArquivoSomenteLeitura",
     [](const fs::path& r) {
         escreveEm(r, "17");
         fs::permissions(r / "recordes/recordes.txt",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     false, 17, 18, "\"17\""},
    {"LinkVivo",
     [](const fs::path& r) {
         fs::create_directory(r / "sincronizada");
         escreveArquivo(r / "sincronizada/meu.txt", "17");
         fs::create_symlink("../sincronizada/meu.txt", r / "recordes/recordes.txt");
     },
     false, 17, 18, "link para ../sincronizada/meu.txt", "sincronizada/meu.txt", "\"18\""},
    {"LinkSolto",
     [](const fs::path& r) {
         fs::create_directory(r / "sincronizada");
         fs::create_symlink("../sincronizada/meu.txt", r / "recordes/recordes.txt");
     },
     false, 0, 5, "link para ../sincronizada/meu.txt", "sincronizada/meu.txt", "\"5\""},
    {"LinkParaPastaQueFalta",
     [](const fs::path& r) { fs::create_symlink("../sumiu/meu.txt", r / "recordes/recordes.txt"); },
     false, 0, 5, "link para ../sumiu/meu.txt", "sumiu/meu.txt", "ausente"},
    {"Fifo", [](const fs::path& r) { mkfifo((r / "recordes/recordes.txt").c_str(), 0666); }, false,
     0, 5, "fifo"},
    {"PastaNoLugar", [](const fs::path& r) { fs::create_directory(r / "recordes/recordes.txt"); },
     false, 0, 5, "pasta"},
    {"ArquivoEnorme",
     [](const fs::path& r) {
         escreveEm(r, "123 ");
         fs::resize_file(r / "recordes/recordes.txt", 100u << 20);  // sparse: cheap to make
     },
     false, 123, 124, "\"124\""},
    {"Lixo", [](const fs::path& r) { escreveEm(r, std::string("\x01\xff\0abc", 6)); }, false, 0, 1,
     "\"1\""},
    {"DiscoCheio", [](const fs::path& r) { escreveEm(r, "17"); }, true, 17, 1234, "\"17\""},
    {"DiscoCheioPastaSomenteLeitura",
     [](const fs::path& r) {
         escreveEm(r, "17");
         somenteLeitura(r / "recordes");
     },
     true, 17, 1234, "\"17\""},
    // The 0 of a new record fits in one byte; 1234 does not.
    {"DiscoCheioSemArquivo", [](const fs::path&) {}, true, 0, 1234, "\"0\""},
};

class FalhaDeRecorde : public ArquivoRecorde, public ::testing::WithParamInterface<CasoDeFalha> {};

TEST_P(FalhaDeRecorde, NadaBloqueiaENadaSePerde) {
    const CasoDeFalha& caso = GetParam();
    caso.prepara(raiz.caminho());
    doaAoJogador(raiz.caminho());

    const std::string resposta = comoJogador(
        [&] {
            const int lido = carregaRecorde(caminho.c_str());
            salvaRecorde(caso.guardado, caminho.c_str());
            return std::to_string(lido);
        },
        caso.discoCheio);
    EXPECT_EQ(resposta, std::to_string(caso.lido));

    EXPECT_EQ(descreve(caminho), caso.depois);
    if (caso.atras) {
        EXPECT_EQ(descreve(raiz / caso.atras), caso.atrasDepois);
        const fs::path real = raiz / caso.atras;
        if (fs::is_directory(real.parent_path())) {
            EXPECT_EQ(sobras(real.parent_path(), real.filename()), std::vector<std::string>{});
        }
    }
    if (fs::is_directory(pasta)) {
        EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Recorde, FalhaDeRecorde, ::testing::ValuesIn(casosDeFalha),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ArquivoRecorde, ZerarPorUmLinkMantemOLink) {
    fs::create_directory(raiz / "sincronizada");
    escreveArquivo(raiz / "sincronizada/meu.txt", "42");
    fs::create_symlink("../sincronizada/meu.txt", caminho);
    zeraRecorde(caminho.c_str());
    EXPECT_EQ(descreve(caminho), "link para ../sincronizada/meu.txt");
    EXPECT_EQ(leArquivo(raiz / "sincronizada/meu.txt"), "0");
}

TEST_F(ArquivoRecorde, DizPorQueORecordeNaoFica) {
    const struct {
        const char* nome;
        std::function<void(const fs::path&)> prepara;
        const char* motivo;  // a part of the reason; "" when it can be kept
    } casos[] = {
        {"pasta pronta", [](const fs::path&) {}, ""},
        {"arquivo pronto", [](const fs::path& r) { escreveEm(r, "3"); }, ""},
        {"sem pasta", [](const fs::path& r) { fs::remove(r / "recordes"); }, "não existe"},
        {"pasta somente leitura", [](const fs::path& r) { somenteLeitura(r / "recordes"); },
         "não aceita"},
        {"pasta somente leitura, arquivo gravável",
         [](const fs::path& r) {
             escreveEm(r, "3");
             somenteLeitura(r / "recordes");
         },
         ""},
        {"arquivo somente leitura",
         [](const fs::path& r) {
             escreveEm(r, "3");
             fs::permissions(r / "recordes/recordes.txt", fs::perms::owner_read);
         },
         "não pode ser escrito"},
        {"fifo", [](const fs::path& r) { mkfifo((r / "recordes/recordes.txt").c_str(), 0666); },
         "não é um arquivo comum"},
        {"link solto",
         [](const fs::path& r) { fs::create_symlink("outro.txt", r / "recordes/recordes.txt"); },
         ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::PastaTemporaria outra("recorde_test");
        fs::create_directory(outra / "recordes");
        caso.prepara(outra.caminho());
        doaAoJogador(outra.caminho());
        const std::string motivo =
            comoJogador([&] { return recordeSemLugar((outra / "recordes/recordes.txt").c_str()); });
        if (*caso.motivo) {
            EXPECT_NE(motivo.find(caso.motivo), std::string::npos) << motivo;
        } else {
            EXPECT_EQ(motivo, "");
        }
    }
}

TEST_F(ArquivoRecorde, CopiasDeixadasPorUmaGravacaoInterrompidaSomemNaLeitura) {
    escreve("8");
    for (const char* nome : {".recordes.txt.a1B2c3", ".recordes.txt.ZZZZZZ"})
        escreveArquivo(pasta / nome, "9");
    escreveArquivo(pasta / "notas.txt", "do jogador");  // not ours: stays
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 8);
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{"notas.txt"});
}

TEST_F(ArquivoRecorde, ACopiaDeUmaGravacaoEmCursoFica) {
    // Another copy of the game holds the record while it writes its copy.
    escreve("8");
    escreveArquivo(pasta / ".recordes.txt.emUso1", "9");
    const int outro = open(caminho.c_str(), O_RDONLY);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(flock(outro, LOCK_EX), 0);
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 8);
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{".recordes.txt.emUso1"});
    close(outro);
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 8);
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
}

// A whole number, as a store leaves it: digits, and in place perhaps the
// blanks that stood for the old text's end.
std::optional<int> numeroInteiro(const std::optional<std::string>& texto) {
    if (!texto || texto->empty()) return std::nullopt;
    std::size_t i = 0;
    while (i < texto->size() && std::isdigit(static_cast<unsigned char>((*texto)[i]))) ++i;
    if (i == 0 || texto->find_first_not_of(' ', i) != std::string::npos) return std::nullopt;
    return std::stoi(texto->substr(0, i));
}

// A player's game stores point after point and is killed at a random moment,
// many times over: every kill leaves a whole number no lower than the last
// one seen, and the next load leaves no copy behind.
void mataNoMeioDeGravacoes(const fs::path& pasta, const std::string& caminho, int vezes) {
    std::mt19937 sorteio(20261215);
    std::uniform_int_distribution<int> espera(0, 4000);  // microseconds
    int ultimo = carregaRecorde(caminho.c_str());
    int cortadas = 0;
    for (int i = 0; i < vezes; ++i) {
        const pid_t jogo = fork();
        ASSERT_GE(jogo, 0);
        if (jogo == 0) {
            tornaSeJogador();
            for (int ponto = ultimo + 1;; ++ponto) salvaRecorde(ponto, caminho.c_str());
        }
        usleep(static_cast<useconds_t>(espera(sorteio)));
        kill(jogo, SIGKILL);
        waitpid(jogo, nullptr, 0);

        const std::optional<std::string> texto = leArquivo(caminho);
        const std::optional<int> agora = numeroInteiro(texto);
        ASSERT_TRUE(agora) << "kill " << i << " left " << testing::PrintToString(texto);
        ASSERT_GE(*agora, ultimo) << "kill " << i;
        ultimo = *agora;
        // A store cut short leaves its copy, or in place the blanks of its first step.
        cortadas += !sobras(pasta, "recordes.txt").empty() || texto->back() == ' ';
        ASSERT_EQ(comoJogador([&] { return std::to_string(carregaRecorde(caminho.c_str())); }),
                  std::to_string(ultimo));
        ASSERT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{}) << "kill " << i;
    }
    std::printf("%d kills, %d of them in the middle of a store; the record reached %d\n", vezes,
                cortadas, ultimo);
}

TEST_F(ArquivoRecorde, MortoNoMeioDeUmaGravacaoORecordeFicaInteiro) {
    escreve("0");
    doaAoJogador(pasta);
    mataNoMeioDeGravacoes(pasta, caminho, 200);
}

TEST_F(ArquivoRecorde, MortoNoMeioDeUmaGravacaoNoLugarORecordeFicaInteiro) {
    // A folder that takes no new file: the record is rewritten where it is,
    // across number lengths (9 to 10, 99 to 100...).
    escreve("5");
    doaAoJogador(pasta);
    somenteLeitura(pasta);
    mataNoMeioDeGravacoes(pasta, caminho, 200);
}

TEST_F(ArquivoRecorde, DoisJogosGuardandoAoMesmoTempoFicaOMaior) {
    escreve("0");
    doaAoJogador(pasta);
    constexpr int PONTOS = 300;
    // Each copy stores rising numbers. The one that goes higher stores every
    // other number, so it is likely done first: were the last store to win,
    // the other copy's later, lower numbers would replace its best. Both
    // start when the pipe closes.
    int largada[2];
    ASSERT_EQ(pipe(largada), 0);
    pid_t jogos[2];
    for (int j = 0; j < 2; ++j) {
        jogos[j] = fork();
        ASSERT_GE(jogos[j], 0);
        if (jogos[j] == 0) {
            close(largada[1]);
            tornaSeJogador();
            char c;
            if (read(largada[0], &c, 1) < 0) _exit(5);
            const int passo = j == 0 ? 2 : 1;
            const int ate = j == 0 ? PONTOS : PONTOS - 1;
            for (int ponto = passo; ponto <= ate; ponto += passo)
                salvaRecorde(ponto, caminho.c_str());
            _exit(0);
        }
    }
    close(largada[0]);
    close(largada[1]);
    for (pid_t jogo : jogos) {
        int estado = 0;
        waitpid(jogo, &estado, 0);
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
    }
    EXPECT_EQ(conteudo(), std::to_string(PONTOS));
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
}

TEST_F(ArquivoRecorde, UmaCopiaQueCarregouAntesNaoBaixaORecordeDaOutra) {
    // The first copy loaded 0 and scores 6 while the second stored 10.
    escreve("0");
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 0);
    salvaRecorde(10, caminho.c_str());
    for (int ponto = 1; ponto <= 6; ++ponto) salvaRecorde(ponto, caminho.c_str());
    EXPECT_EQ(conteudo(), "10");
}

}  // namespace

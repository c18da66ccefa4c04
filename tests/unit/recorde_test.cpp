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

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "apoio.h"

namespace fs = std::filesystem;
using apoio::escreveArquivo;
using apoio::leArquivo;

// What a network home may answer to the record's calls, set by a test
// (in a child process, unless it puts things back): every flock, link or
// read fails with that error (0: the real call is made), and every fsync
// waits while the gate is shut, then for the delay given. The record's
// calls reach these through the linker (--wrap).
namespace rede {
std::atomic<int> erroFlock{0};
std::atomic<int> erroLink{0};
std::atomic<int> erroLeitura{0};
std::atomic<bool> portaoFechado{false};
std::atomic<bool> fsyncNoPortao{false};
std::atomic<int> atrasoFsyncMs{0};
// Bytes the reads gave back, counted while `contaLidos`.
std::atomic<bool> contaLidos{false};
std::atomic<long long> lidos{0};
}  // namespace rede

// A disk that breaks in the middle of a store, set by a test in a child
// process: while `armada`, every pwrite, ftruncate and fsync is counted from
// 1, and the one numbered `em` fails with `erro`, or, when `curto` is less
// than what it writes, lands `curto` bytes and the call after it fails.
// With `persiste` every call after the failing one fails too; with
// `ftruncateFalha` every ftruncate does. fsync touches no disk meanwhile:
// what the file reads is the same.
namespace falha {
struct Plano {
    int em = 0;
    std::size_t curto = 0;
    int erro = EIO;
    bool persiste = false;
    bool ftruncateFalha = false;
};
std::atomic<bool> armada{false};
Plano plano;
int chamadas = 0;
bool cortada = false;
bool caiu = false;
std::vector<std::size_t> escritas;  // what each call wrote: 0 for all but pwrite

void arma(const Plano& p) {
    plano = p;
    chamadas = 0;
    cortada = caiu = false;
    escritas.clear();
    armada = true;
}

// Whether the call under way fails; `n` becomes what a write lands.
bool cai(std::size_t& n) {
    ++chamadas;
    escritas.push_back(n);
    if (caiu && plano.persiste) return true;
    if (chamadas == plano.em && plano.curto > 0 && plano.curto < n) {
        n = plano.curto;
        cortada = true;
        return false;
    }
    if (chamadas == plano.em || (cortada && !caiu)) {
        caiu = true;
        return true;
    }
    return false;
}
}  // namespace falha

extern "C" {
int __real_flock(int fd, int operacao);
int __real_link(const char* de, const char* para);
ssize_t __real_pread(int fd, void* dados, size_t n, off_t onde);
ssize_t __real___pread_chk(int fd, void* dados, size_t n, off_t onde, size_t tamanho);
int __real_fsync(int fd);
ssize_t __real_pwrite(int fd, const void* dados, size_t n, off_t onde);
int __real_ftruncate(int fd, off_t tamanho);

int __wrap_flock(int fd, int operacao) {
    if (const int erro = rede::erroFlock) {
        errno = erro;
        return -1;
    }
    return __real_flock(fd, operacao);
}
int __wrap_link(const char* de, const char* para) {
    if (const int erro = rede::erroLink) {
        errno = erro;
        return -1;
    }
    return __real_link(de, para);
}
// Built with fortification, the reads of a buffer of known size go
// through __pread_chk.
ssize_t __wrap_pread(int fd, void* dados, size_t n, off_t onde) {
    if (const int erro = rede::erroLeitura) {
        errno = erro;
        return -1;
    }
    const ssize_t lido = __real_pread(fd, dados, n, onde);
    if (rede::contaLidos && lido > 0) rede::lidos += lido;
    return lido;
}
ssize_t __wrap___pread_chk(int fd, void* dados, size_t n, off_t onde, size_t tamanho) {
    if (const int erro = rede::erroLeitura) {
        errno = erro;
        return -1;
    }
    const ssize_t lido = __real___pread_chk(fd, dados, n, onde, tamanho);
    if (rede::contaLidos && lido > 0) rede::lidos += lido;
    return lido;
}
int __wrap_fsync(int fd) {
    if (falha::armada) {
        std::size_t nada = 0;
        if (!falha::cai(nada)) return 0;
        errno = falha::plano.erro;
        return -1;
    }
    while (rede::portaoFechado) {
        rede::fsyncNoPortao = true;
        usleep(1000);
    }
    if (const int ms = rede::atrasoFsyncMs) usleep(static_cast<useconds_t>(ms) * 1000);
    return __real_fsync(fd);
}
ssize_t __wrap_pwrite(int fd, const void* dados, size_t n, off_t onde) {
    if (!falha::armada) return __real_pwrite(fd, dados, n, onde);
    if (falha::cai(n)) {
        errno = falha::plano.erro;
        return -1;
    }
    return __real_pwrite(fd, dados, n, onde);
}
int __wrap_ftruncate(int fd, off_t tamanho) {
    if (!falha::armada) return __real_ftruncate(fd, tamanho);
    std::size_t nada = 0;
    if (falha::cai(nada) || falha::plano.ftruncateFalha) {
        errno = falha::plano.erro;
        return -1;
    }
    return __real_ftruncate(fd, tamanho);
}
}

namespace {

// Puts the stand-ins back as real calls when a test in this process is done.
struct RedeReal {
    ~RedeReal() {
        rede::erroFlock = 0;
        rede::erroLink = 0;
        rede::erroLeitura = 0;
        rede::portaoFechado = false;
        rede::atrasoFsyncMs = 0;
    }
};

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

// Whether the player's user can be had: root in a user namespace that maps
// root alone (unshare -r, as some package builders run) has no `nobody`.
bool jogadorDisponivel() {
    static const bool disponivel = [] {
        if (geteuid() != 0) return true;
        const pid_t filho = fork();
        if (filho < 0) return false;
        if (filho == 0) {
            tornaSeJogador();
            _exit(0);
        }
        int estado = 0;
        waitpid(filho, &estado, 0);
        return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
    }();
    return disponivel;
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

// Runs `acao` in a child process (as the player, when asked) and gives back
// what it returned; "bloqueou" when it had not ended after `segundos`. The
// bound only catches a store that never returns: a whole table of stores
// takes a second alone and many times that on a loaded two-core machine.
std::string emFilho(const std::function<std::string()>& acao, bool jogador, bool discoCheio = false,
                    int segundos = 120) {
    int cano[2];
    if (pipe(cano) != 0) return "sem cano";
    // What the test printed is not printed again by a child that exits.
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho < 0) return "sem fork";
    if (filho == 0) {
        close(cano[0]);
        if (discoCheio) encheODisco();
        if (jogador) tornaSeJogador();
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

std::string comoJogador(const std::function<std::string()>& acao, bool discoCheio = false) {
    return emFilho(acao, true, discoCheio);
}

// Only in a child: runs `acao` with stderr going to a file, and gives back
// what it returned, a line "--", then what it wrote on stderr.
std::string comErro(const std::function<std::string()>& acao) {
    std::FILE* arquivo = std::tmpfile();
    if (!arquivo) return "sem arquivo";
    const int antes = dup(2);
    dup2(fileno(arquivo), 2);
    const std::string resposta = acao();
    std::fflush(stderr);
    dup2(antes, 2);
    close(antes);
    std::rewind(arquivo);
    std::string escrito;
    char pedaco[256];
    for (std::size_t n; (n = std::fread(pedaco, 1, sizeof pedaco, arquivo)) > 0;)
        escrito.append(pedaco, n);
    std::fclose(arquivo);
    return resposta + "\n--\n" + escrito;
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
class ArquivoRecorde : public apoio::ComPastaDeRecordes<::testing::Test> {
protected:
    void escreve(const std::string& conteudo) { escreveArquivo(caminho, conteudo); }
    std::optional<std::string> conteudo() const { return leArquivo(caminho); }
};

// Tests whose record code runs as the player, so that permissions bind:
// as root, that is `nobody`.
class ComoJogador : public ArquivoRecorde {
protected:
    void SetUp() override {
        ArquivoRecorde::SetUp();
        if (!jogadorDisponivel())
            GTEST_SKIP() << "run as root, this test plays as nobody (uid " << NINGUEM
                         << "), whom this user namespace does not map";
    }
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
        // However many blanks come first, in whatever pieces the file is read.
        {"a hundred blanks first", std::string(100, ' ') + "500", 500,
         std::string(100, ' ') + "500"},
        {"511 blanks, then a sign", std::string(511, ' ') + "-8", -8, std::string(511, ' ') + "-8"},
        {"4093 blanks, then digits", std::string(4093, '\n') + "123456", 123456,
         std::string(4093, '\n') + "123456"},
        // (Blanks past the first 64 KiB make a file unreadable: see
        // UmArquivoEnormeSoTemOComecoLido.)
        {"64 KiB of blanks but two", std::string((64 << 10) - 2, '\t') + "9 ", 9,
         std::string((64 << 10) - 2, '\t') + "9 "},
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
        std::string esperado;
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
        // A record read in full, past its leading blanks, is weighed as it is.
        {std::string(100, ' ') + "500", 1, std::string(100, ' ') + "500"},
        {std::string(100, ' ') + "500", 501, "501"},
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
        EXPECT_TRUE(zeraRecorde(caminho.c_str()));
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

class FalhaDeRecorde : public ComoJogador, public ::testing::WithParamInterface<CasoDeFalha> {};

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

TEST_F(ComoJogador, DizPorQueORecordeNaoFica) {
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

TEST_F(ArquivoRecorde, SoAsCopiasDoJogoDeixadasPorUmaGravacaoInterrompidaSomem) {
    // Ours go, at the next load or store, with a lock or without one. What
    // another program made stays: rsync's temporary copy of the record
    // (`.recordes.txt.` and six characters, as earlier versions of the game
    // named theirs too), another file's copies, the player's own files.
    const std::vector<std::string> nossas = {".recordes.txt.cromavel-4242-0",
                                             ".recordes.txt.cromavel-7-13"};
    std::vector<std::string> alheias = {".recordes.txt.a1B2c3",    ".recordes.txt.ZZZZZZ",
                                        ".recordes.txt.cromavel",  ".recordes.txt.cromavel-x",
                                        ".outro.txt.cromavel-1-0", "notas.txt"};
    std::sort(alheias.begin(), alheias.end());
    const struct {
        const char* nome;
        int erroFlock;
        std::function<void(const char*)> acao;
    } casos[] = {
        {"load", 0, [](const char* c) { carregaRecorde(c); }},
        {"store", 0, [](const char* c) { salvaRecorde(9, c); }},
        {"store without a lock", ENOLCK, [](const char* c) { salvaRecorde(9, c); }},
        {"reset without a lock", ENOLCK, [](const char* c) { zeraRecorde(c); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        escreve("8");
        for (const auto& nome : nossas) escreveArquivo(pasta / nome, "9");
        for (const auto& nome : alheias) escreveArquivo(pasta / nome, "9");
        // The line about the lock is another test's business.
        const std::string resposta = emFilho(
            [&] {
                return comErro([&] {
                    rede::erroFlock = caso.erroFlock;
                    caso.acao(caminho.c_str());
                    return std::string("ok");
                });
            },
            false);
        EXPECT_EQ(resposta.substr(0, 6), "ok\n--\n");
        std::vector<std::string> ficaram = sobras(pasta, "recordes.txt");
        std::sort(ficaram.begin(), ficaram.end());
        EXPECT_EQ(ficaram, alheias);
        for (const auto& nome : alheias) EXPECT_EQ(leArquivo(pasta / nome), "9") << nome;
        for (const auto& nome : alheias) fs::remove(pasta / nome);
    }
}

TEST_F(ArquivoRecorde, ACopiaDeUmaGravacaoEmCursoFica) {
    // Another copy of the game holds the record while it writes its copy.
    escreve("8");
    const std::string emUso = ".recordes.txt.cromavel-99-0";
    escreveArquivo(pasta / emUso, "9");
    const int outro = open(caminho.c_str(), O_RDONLY);
    ASSERT_GE(outro, 0);
    ASSERT_EQ(flock(outro, LOCK_EX), 0);
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 8);
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{emUso});
    close(outro);
    EXPECT_EQ(carregaRecorde(caminho.c_str()), 8);
    EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
}

// A network home that refuses locks (ENOLCK without a lock manager, or
// another error) or hard links: the record is still made, stored, weighed
// and reset, and where no lock can be had one line on stderr says so,
// however many stores there are. Each case runs in a process of its own,
// as a game would.
TEST_F(ArquivoRecorde, SemTravaOuSemLinkORecordeAindaEhGuardado) {
    const struct {
        const char* nome;
        int erroFlock;
        int erroLink;
    } casos[] = {
        {"locks and links work", 0, 0},
        {"no lock manager", ENOLCK, 0},
        {"locks not supported", EOPNOTSUPP, 0},
        {"locks refused otherwise", EINVAL, 0},
        {"locks failing", EIO, 0},
        {"no hard links (vfat)", 0, EPERM},
        {"hard links not supported", 0, EOPNOTSUPP},
        {"hard links not implemented", 0, ENOSYS},
        {"hard links failing", 0, EIO},
        {"neither", ENOLCK, EIO},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::remove(caminho);
        const std::string resposta = emFilho(
            [&] {
                return comErro([&] {
                    rede::erroFlock = caso.erroFlock;
                    rede::erroLink = caso.erroLink;
                    auto agora = [&] { return " " + descreve(caminho); };
                    std::string r = std::to_string(carregaRecorde(caminho.c_str()));
                    r += agora();
                    salvaRecorde(3, caminho.c_str());
                    r += agora();
                    salvaRecorde(2, caminho.c_str());
                    r += agora();
                    {
                        GravadorDeRecorde gravador(caminho.c_str());
                        gravador.guarda(4);
                        gravador.guarda(5);
                    }
                    r += agora();
                    r += zeraRecorde(caminho.c_str()) ? " zerado" : " mantido";
                    r += agora();
                    return r;
                });
            },
            false);
        const std::string aviso = caso.erroFlock ? "cromavel: aviso: " + caminho +
                                                       " não aceita trava; o recorde é guardado "
                                                       "sem ela\n"
                                                 : "";
        EXPECT_EQ(resposta, "0 \"0\" \"3\" \"3\" \"5\" zerado \"0\"\n--\n" + aviso);
        EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
    }
}

// A record that cannot be read (an I/O error on a network home) is never
// taken for 0 and written over; the game goes on showing 0.
TEST_F(ArquivoRecorde, UmRecordeIlegivelNaoEhSobrescrito) {
    const std::string antes = std::string(100, ' ') + "500";
    const struct {
        const char* nome;
        std::function<int(const char*)> acao;  // what the game would show
    } casos[] = {
        {"load", [](const char* c) { return carregaRecorde(c); }},
        {"store a point",
         [](const char* c) {
             salvaRecorde(1, c);
             return 0;
         }},
        {"store a higher one",
         [](const char* c) {
             salvaRecorde(501, c);
             return 0;
         }},
        {"store from a game",
         [](const char* c) {
             GravadorDeRecorde(c).guarda(1);
             return 0;
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        escreve(antes);
        {
            const RedeReal depois;
            rede::erroLeitura = EIO;
            EXPECT_EQ(caso.acao(caminho.c_str()), 0);
        }
        EXPECT_EQ(conteudo(), antes);
        EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
    }
}

// However large the file, a load reads its start alone: the number must
// begin within the first 64 KiB (blanks, a sign and leading zeros before
// it), and its digits are read only as far as they can change the record.
// A file whose number does not begin there is unreadable: it reads 0, no
// store writes over it, and one line says so, once a run.
TEST_F(ArquivoRecorde, UmArquivoEnormeSoTemOComecoLido) {
    constexpr std::size_t LIMITE = 64 * 1024;
    constexpr std::size_t MEBI = 1 << 20;
    const struct {
        const char* nome;
        std::string antes;
        int lido;
        bool ilegivel;  // then left as it is; else a store of 1000 weighs it
    } casos[] = {
        {"a mebibyte of nines", std::string(MEBI, '9'), INT_MAX, false},
        {"a one, then a mebibyte of zeros", "1" + std::string(MEBI, '0'), INT_MAX, false},
        {"a minus, then a mebibyte of digits", "-" + std::string(MEBI, '7'), INT_MIN, false},
        {"blanks to just short of 64 KiB, then a number", std::string(LIMITE - 1, '\n') + "77", 77,
         false},
        {"blanks, a sign and zeros to just short of 64 KiB",
         std::string(LIMITE - 4, ' ') + "+00" + "8", 8, false},
        {"64 KiB of blanks, nothing after", std::string(LIMITE, ' '), 0, false},
        {"64 KiB of blanks, then a number", std::string(LIMITE, ' ') + "5", 0, true},
        {"a mebibyte of blanks, then a number", std::string(MEBI, '\t') + "9 ", 0, true},
        {"a mebibyte of blanks alone", std::string(MEBI, ' '), 0, true},
        {"a mebibyte of zeros, then a number", std::string(MEBI, '0') + "5", 0, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        escreve(caso.antes);
        const std::string resposta = emFilho(
            [&] {
                return comErro([&] {
                    rede::contaLidos = true;
                    const int lido = carregaRecorde(caminho.c_str());
                    rede::contaLidos = false;
                    const long long lidos = rede::lidos;
                    salvaRecorde(1000, caminho.c_str());
                    const int deNovo = carregaRecorde(caminho.c_str());
                    return std::to_string(lido) + " " + std::to_string(deNovo) +
                           (lidos < static_cast<long long>(2 * LIMITE)
                                ? ""
                                : ", " + std::to_string(lidos) + " bytes read");
                });
            },
            false);
        const bool fica = caso.ilegivel || caso.lido >= 1000;
        const std::string aviso = caso.ilegivel ? "cromavel: aviso: " + caminho +
                                                      " não tem um número nos primeiros 64 KiB; "
                                                      "só zerar o recorde o sobrescreve\n"
                                                : "";
        const int depois = caso.ilegivel ? 0 : std::max(caso.lido, 1000);
        EXPECT_EQ(resposta,
                  std::to_string(caso.lido) + " " + std::to_string(depois) + "\n--\n" + aviso);
        // Not printed whole: a mebibyte.
        EXPECT_TRUE(conteudo() == (fica ? caso.antes : "1000"))
            << "the file holds " << conteudo().value_or("").size() << " bytes";
    }
    // Only a reset writes over it.
    escreve(std::string(MEBI, ' ') + "5");
    EXPECT_TRUE(zeraRecorde(caminho.c_str()));
    EXPECT_EQ(conteudo(), "0");
}

TEST_F(ArquivoRecorde, UmRecordeNovoTemOModoQueAMascaraDoJogadorDa) {
    const struct {
        mode_t mascara;
        int erroLink;
        fs::perms modo;
    } casos[] = {
        {022, 0, fs::perms(0644)}, {077, 0, fs::perms(0600)},     {002, 0, fs::perms(0664)},
        {0, 0, fs::perms(0666)},   {027, EPERM, fs::perms(0640)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.mascara) + ", link error " +
                     std::to_string(caso.erroLink));
        fs::remove(caminho);
        const std::string resposta = emFilho(
            [&] {
                umask(caso.mascara);
                rede::erroLink = caso.erroLink;
                salvaRecorde(5, caminho.c_str());
                const mode_t agora = umask(0);
                return agora == caso.mascara ? "" : "the mask became " + std::to_string(agora);
            },
            false);
        EXPECT_EQ(resposta, "");
        EXPECT_EQ(conteudo(), "5");
        EXPECT_EQ(fs::status(caminho).permissions(), caso.modo);
    }
}

// A whole number, as a store leaves it: digits, and in place perhaps the
// blanks that stood for the old text's end, then perhaps the note of the
// number being written at the start, which is then the record.
std::optional<int> numeroInteiro(const std::optional<std::string>& texto) {
    static const std::regex inteiro("([0-9]+) *(<recorde ([0-9]+)>)?");
    std::smatch partes;
    if (!texto || !std::regex_match(*texto, partes, inteiro)) return std::nullopt;
    return std::stoi(partes[partes[3].matched ? 3 : 1]);
}

// One store in place and the faults tried on it: the old text, the file's
// length when it is made longer (sparse), and the new record or a reset.
struct GravacaoNoLugar {
    static constexpr int ZERA = INT_MIN;
    std::string antes;
    int novo;
    std::size_t tamanho = 0;

    std::string nome() const {
        return testing::PrintToString(antes.substr(0, 20)) + " <- " +
               (novo == ZERA ? "reset" : std::to_string(novo));
    }
    std::string texto() const { return novo == ZERA ? "0" : std::to_string(novo); }
    void prepara(const std::string& caminho) const {
        escreveArquivo(caminho, antes);
        if (tamanho) fs::resize_file(caminho, tamanho);
    }
    // The store, on the disk `plano` breaks.
    void guarda(const std::string& caminho, const falha::Plano& plano) const {
        falha::arma(plano);
        if (novo == ZERA) {
            zeraRecorde(caminho.c_str());
        } else {
            salvaRecorde(novo, caminho.c_str());
        }
        falha::armada = false;
    }
    // Every fault at every call the store makes, with no fault; the first
    // fails only ftruncate.
    std::vector<falha::Plano> planos(const std::string& caminho) const {
        prepara(caminho);
        guarda(caminho, {});
        const std::vector<std::size_t> escritas = falha::escritas;
        std::vector<falha::Plano> todos = {{0, 0, EIO, false, true}};
        for (int em = 1; em <= static_cast<int>(escritas.size()); ++em)
            for (std::size_t curto = 0; curto == 0 || curto < escritas[em - 1]; ++curto)
                for (int erro : {EIO, ENOSPC})
                    for (bool persiste : {false, true})
                        for (bool ftruncateFalha : {false, true})
                            todos.push_back({em, curto, erro, persiste, ftruncateFalha});
        return todos;
    }
    // "" when the store under `plano` leaves the old record or the new one;
    // when the same store on a sound disk then leaves the new one to any
    // reader of a number (a note carried out, not left); and when a reset
    // after it leaves the file holding "0" alone.
    std::string tenta(const std::string& caminho, const falha::Plano& plano, int velho) const {
        auto leNumero = [](const std::string& t) { return std::to_string(std::atoi(t.c_str())); };
        prepara(caminho);
        guarda(caminho, plano);
        const std::string deixou = leArquivo(caminho).value_or("(none)");
        const int lido = carregaRecorde(caminho.c_str());
        guarda(caminho, {});
        const std::string depois = leArquivo(caminho).value_or("(none)");
        const int lidoDepois = carregaRecorde(caminho.c_str());
        GravacaoNoLugar{"", ZERA}.guarda(caminho, {});
        const std::string zerado = leArquivo(caminho).value_or("(none)");
        // With only ftruncate failing, the store is made all the same, and
        // the file's start reads as the new number to any reader.
        const bool soFtruncate = plano.em == 0;
        const bool novo =
            std::to_string(lido) == texto() && (!soFtruncate || leNumero(deixou) == texto());
        if ((novo || (lido == velho && !soFtruncate)) && std::to_string(lidoDepois) == texto() &&
            leNumero(depois) == texto() && zerado == "0")
            return "";
        return nome() + ": call " + std::to_string(plano.em) + ", " + std::to_string(plano.curto) +
               " bytes, " + std::strerror(plano.erro) + (plano.persiste ? ", lasting" : "") +
               (plano.ftruncateFalha ? ", ftruncate failing" : "") + ": left " +
               testing::PrintToString(deixou) + ", read " + std::to_string(lido) + ", then " +
               testing::PrintToString(depois) + ", reset " + testing::PrintToString(zerado) + "\n";
    }
};

// A store in place (the folder takes no new file, the record is writable)
// on a disk that fails in the middle of it: each call of the store that
// writes, cuts or syncs fails in turn, a write perhaps cut short at every
// length first, once or from then on, with ftruncate failing throughout or
// not. Whatever the fault, the record then reads as the old number or the
// new one, and the stores after it leave the file as any reader reads it.
TEST_F(ComoJogador, UmaGravacaoNoLugarQueFalhaDeixaOVelhoOuONovo) {
    constexpr int ZERA = GravacaoNoLugar::ZERA;
    const GravacaoNoLugar casos[] = {
        {"5", 123},
        {"9", 10},
        {"19", 20},
        {"  42", 1000},
        {"99", 100},
        {"17\n", 18},
        {"-123456", 7},
        {"abc", 1},
        {"", 1},
        {"   ", 5},
        {"2147483646", INT_MAX},
        {"42", ZERA},
        // An unreadable file, which only a reset writes over.
        {std::string(64 << 10, ' ') + "5", ZERA},
        // A file far longer than its number.
        {"123 ", 124, 1 << 20},
        // What a store cut short left: its whole note, or a part of it.
        {"19 <recorde 20>", 21},
        {"10 <recorde 10>", 11},
        {"19<recorde 2", 20},
        // What a store on a file that could not be cut left.
        {"20 <recorde 20 ", 21},
    };
    escreve("");
    doaAoJogador(pasta);
    somenteLeitura(pasta);
    // What the resets say on stderr is another test's business.
    const std::string resposta = comoJogador([&] {
        return comErro([&] {
            std::string erros;
            int faltas = 0;
            for (const GravacaoNoLugar& caso : casos) {
                caso.prepara(caminho);
                const int velho = carregaRecorde(caminho.c_str());
                for (const falha::Plano& plano : caso.planos(caminho)) {
                    erros += caso.tenta(caminho, plano, velho);
                    ++faltas;
                }
            }
            std::printf("%d faults, each in one store in place\n", faltas);
            std::fflush(stdout);
            return erros;
        });
    });
    EXPECT_EQ(resposta.substr(0, resposta.find("\n--\n")), "");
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
        // A store cut short leaves its copy, or in place its note.
        cortadas += !sobras(pasta, "recordes.txt").empty() || texto->back() == '>';
        ASSERT_EQ(comoJogador([&] { return std::to_string(carregaRecorde(caminho.c_str())); }),
                  std::to_string(ultimo));
        ASSERT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{}) << "kill " << i;
    }
    std::printf("%d kills, %d of them in the middle of a store; the record reached %d\n", vezes,
                cortadas, ultimo);
}

TEST_F(ComoJogador, MortoNoMeioDeUmaGravacaoORecordeFicaInteiro) {
    escreve("0");
    doaAoJogador(pasta);
    mataNoMeioDeGravacoes(pasta, caminho, 200);
}

TEST_F(ComoJogador, MortoNoMeioDeUmaGravacaoNoLugarORecordeFicaInteiro) {
    // A folder that takes no new file: the record is rewritten where it is,
    // across number lengths (9 to 10, 99 to 100...).
    escreve("5");
    doaAoJogador(pasta);
    somenteLeitura(pasta);
    mataNoMeioDeGravacoes(pasta, caminho, 200);
}

TEST_F(ComoJogador, DoisJogosGuardandoAoMesmoTempoFicaOMaior) {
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

TEST_F(ComoJogador, ZerarDizSeOConseguiu) {
    const struct {
        const char* nome;
        std::function<void(const fs::path& raiz)> prepara;
        bool zerado;
        std::string depois;  // what stands at recordes/recordes.txt
        const char* motivo;  // a part of the stderr line; "" when it worked
    } casos[] = {
        {"a record", [](const fs::path& r) { escreveEm(r, "42"); }, true, "\"0\"", ""},
        {"no file yet", [](const fs::path&) {}, true, "\"0\"", ""},
        {"a read-only folder, the file writable",
         [](const fs::path& r) {
             escreveEm(r, "42");
             somenteLeitura(r / "recordes");
         },
         true, "\"0\"", ""},
        {"a read-only file",
         [](const fs::path& r) {
             escreveEm(r, "42");
             fs::permissions(r / "recordes/recordes.txt", fs::perms::owner_read |
                                                              fs::perms::group_read |
                                                              fs::perms::others_read);
         },
         false, "\"42\"", "recordes.txt não pode ser escrito"},
        {"a read-only file holding 0 already",
         [](const fs::path& r) {
             escreveEm(r, "0");
             fs::permissions(r / "recordes/recordes.txt", fs::perms::owner_read);
         },
         true, "\"0\"", ""},
        {"no folder", [](const fs::path& r) { fs::remove(r / "recordes"); }, false, "ausente",
         "a pasta"},
        {"a fifo", [](const fs::path& r) { mkfifo((r / "recordes/recordes.txt").c_str(), 0666); },
         false, "fifo", "não é um arquivo comum"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        apoio::PastaTemporaria outra("recorde_test");
        fs::create_directory(outra / "recordes");
        caso.prepara(outra.caminho());
        doaAoJogador(outra.caminho());
        const std::string arquivo = (outra / "recordes/recordes.txt").string();
        const std::string resposta = comoJogador(
            [&] { return comErro([&] { return zeraRecorde(arquivo.c_str()) ? "sim" : "não"; }); });
        const std::size_t corte = resposta.find("\n--\n");
        ASSERT_NE(corte, std::string::npos) << resposta;
        const std::string erro = resposta.substr(corte + 4);
        EXPECT_EQ(resposta.substr(0, corte), caso.zerado ? "sim" : "não");
        EXPECT_EQ(descreve(arquivo), caso.depois);
        if (caso.zerado) {
            EXPECT_EQ(erro, "");
        } else {
            EXPECT_EQ(erro.rfind("cromavel: aviso: o recorde não pôde ser zerado: ", 0), 0u)
                << erro;
            EXPECT_NE(erro.find(caso.motivo), std::string::npos) << erro;
            EXPECT_EQ(std::count(erro.begin(), erro.end(), '\n'), 1) << erro;
        }
    }
}

// ------------------------------------------------------- a game's stores

TEST_F(ArquivoRecorde, OGravadorGuardaOUltimoETudoEstaGuardadoQuandoAcaba) {
    const struct {
        std::optional<std::string> antes;
        std::vector<int> pontos;
        std::optional<std::string> depois;
    } casos[] = {
        {"0", {1, 2, 3}, "3"},
        {std::nullopt, {7}, "7"},
        {"10", {4, 11}, "11"},
        {"9", {3}, "9"},
        {"0", {}, "0"},
        {std::nullopt, {}, std::nullopt},  // nothing handed over, nothing made
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.antes.value_or("(none)") + " <- " + testing::PrintToString(caso.pontos));
        fs::remove(caminho);
        if (caso.antes) escreve(*caso.antes);
        {
            GravadorDeRecorde gravador(caminho.c_str());
            for (int ponto : caso.pontos) gravador.guarda(ponto);
        }
        EXPECT_EQ(conteudo(), caso.depois);
        EXPECT_EQ(sobras(pasta, "recordes.txt"), std::vector<std::string>{});
    }
}

TEST_F(ArquivoRecorde, OJogoSegueEnquantoUmaGravacaoDemora) {
    // A store held up in its fsync, as on a slow network home: the game
    // hands over its next records and goes on; the latest is stored once
    // the disk answers, when the game is done. A game held up with it would
    // block, and the child would be killed.
    escreve("0");
    const std::string resposta = emFilho(
        [&] {
            rede::portaoFechado = true;
            std::string r;
            {
                GravadorDeRecorde gravador(caminho.c_str());
                gravador.guarda(5);
                for (int i = 0; i < 5000 && !rede::fsyncNoPortao; ++i) usleep(1000);
                if (!rede::fsyncNoPortao) return std::string("the store never began");
                gravador.guarda(6);
                gravador.guarda(7);
                r = descreve(caminho);
                rede::portaoFechado = false;
            }
            return r + " " + descreve(caminho);
        },
        false);
    EXPECT_EQ(resposta, "\"0\" \"7\"");
}

TEST_F(ArquivoRecorde, SaindoComExitNoMeioDeUmaGravacaoORecordeFica) {
    // A game that ends the program through exit() while its store waits on
    // a slow disk: the record is on disk when the process is gone.
    escreve("0");
    const std::string resposta = emFilho(
        [&] {
            rede::atrasoFsyncMs = 300;
            GravadorDeRecorde gravador(caminho.c_str());
            gravador.guarda(9);
            std::exit(0);
            return std::string("not reached");
        },
        false);
    EXPECT_EQ(resposta, "");
    EXPECT_EQ(conteudo(), "9");
}

TEST_F(ArquivoRecorde, UmDiscoMortoNaoPrendeOFimDoPrograma) {
    // A store that never ends, as on a dead network home: the program's end
    // waits for it no longer than ESPERA_NO_FIM_MS, through exit() or when
    // it asks. Were the wait unbounded, the child would be killed.
    escreve("0");
    const std::string resposta = emFilho(
        [&] {
            rede::portaoFechado = true;
            GravadorDeRecorde gravador(caminho.c_str());
            std::string r = esperaOsRecordes(0) ? "none pending" : "";
            gravador.guarda(9);
            for (int i = 0; i < 5000 && !rede::fsyncNoPortao; ++i) usleep(1000);
            r += esperaOsRecordes(50) ? ", stored" : ", pending";
            // exit() returns nothing through the pipe.
            escreveArquivo(raiz / "visto.txt", r);
            std::exit(0);
            return std::string("not reached");
        },
        false);
    EXPECT_EQ(resposta, "");
    EXPECT_EQ(leArquivo(raiz / "visto.txt"), "none pending, pending");
    EXPECT_EQ(conteudo(), "0");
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

#include "Recorde.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>

#include "Idioma.h"

namespace {

// More than any int needs with blanks around it: a huge file reads as fast
// as a small one.
constexpr std::size_t BYTES_LIDOS = 64;
// Links followed before giving up, as the kernel does.
constexpr int SALTOS = 40;
// Rounds of open, lock and check before a store gives up on a record that
// other copies of the game keep replacing.
constexpr int TENTATIVAS = 20;
// How long a store waits for another copy's store to finish; a load waits
// less, as it only needs the number whole.
constexpr int ESPERA_GRAVAR_MS = 2000;
constexpr int ESPERA_LER_MS = 200;
// mkostemp's suffix.
constexpr std::size_t SUFIXO = 6;

// An open file, closed once on every way out.
class Descritor {
public:
    explicit Descritor(int fd) : fd(fd) {}
    ~Descritor() {
        if (fd >= 0) close(fd);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    explicit operator bool() const { return fd >= 0; }
    int get() const { return fd; }
    // Closes now; false when the data could not be written out.
    bool fecha() {
        const int antes = fd;
        fd = -1;
        return close(antes) == 0;
    }

private:
    int fd;
};

std::string pastaDe(const std::string& caminho) {
    const std::size_t barra = caminho.rfind('/');
    if (barra == std::string::npos) return ".";
    return barra == 0 ? "/" : caminho.substr(0, barra);
}

std::string nomeDe(const std::string& caminho) {
    const std::size_t barra = caminho.rfind('/');
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// The file the record is really kept in. A player may keep it elsewhere
// behind a link; the link is followed, also to a file not made yet.
std::string destino(const char* caminho) {
    std::string atual = caminho;
    char alvo[4096];
    for (int i = 0; i < SALTOS; ++i) {
        const ssize_t n = readlink(atual.c_str(), alvo, sizeof alvo);
        if (n < 0 || static_cast<std::size_t>(n) == sizeof alvo) return atual;
        const std::string proximo(alvo, static_cast<std::size_t>(n));
        atual = proximo[0] == '/' ? proximo : pastaDe(atual).append("/").append(proximo);
    }
    return atual;  // a loop of links: opening it fails
}

// Copies of the record being written are named after it.
std::string prefixoDasCopias(const std::string& alvo) { return "." + nomeDe(alvo) + "."; }

bool escreveTudo(int fd, const std::string& texto, off_t onde) {
    std::size_t feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = pwrite(fd, texto.data() + feito, texto.size() - feito,
                                 onde + static_cast<off_t>(feito));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

// As formatted reading of one int gives it: blanks skipped, an optional
// sign, digits up to the first other character, clamped to the int's range;
// 0 when no number begins there.
int interpreta(const char* texto, std::size_t tamanho) {
    std::size_t i = 0;
    while (i < tamanho && (texto[i] == ' ' || (texto[i] >= '\t' && texto[i] <= '\r'))) ++i;
    bool negativo = false;
    if (i < tamanho && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    if (i >= tamanho || texto[i] < '0' || texto[i] > '9') return 0;
    constexpr long long TETO = static_cast<long long>(INT_MAX) + 1;
    long long valor = 0;
    for (; i < tamanho && texto[i] >= '0' && texto[i] <= '9'; ++i) {
        valor = valor * 10 + (texto[i] - '0');
        if (valor > TETO) valor = TETO;
    }
    if (negativo) return static_cast<int>(-valor);
    return valor > INT_MAX ? INT_MAX : static_cast<int>(valor);
}

int leNumero(int fd) {
    char texto[BYTES_LIDOS];
    std::size_t lidos = 0;
    while (lidos < sizeof texto) {
        const ssize_t n = pread(fd, texto + lidos, sizeof texto - lidos, static_cast<off_t>(lidos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        lidos += static_cast<std::size_t>(n);
    }
    return interpreta(texto, lidos);
}

// Locks the open record against other copies of the game, waiting for
// their store to end, but never for longer than `esperaMs`.
bool trava(int fd, int modo, int esperaMs) {
    const timespec passo = {0, 1000000};
    for (int esperado = 0;; ++esperado) {
        if (flock(fd, modo | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (esperado >= esperaMs) return false;
        nanosleep(&passo, nullptr);
    }
}

// Whether `alvo` still names the file open in `fd`: a store that waited for
// the lock may find the record replaced by the store it waited for.
bool aindaNoLugar(const std::string& alvo, int fd, struct stat& atual) {
    struct stat nome;
    return fstat(fd, &atual) == 0 && stat(alvo.c_str(), &nome) == 0 &&
           nome.st_dev == atual.st_dev && nome.st_ino == atual.st_ino;
}

// The copies that stores cut short left behind. Called with the record
// locked: a store makes its copy only once it holds the lock, so none of
// these belongs to a store still under way.
void removeCopiasVelhas(const std::string& alvo) {
    const std::unique_ptr<DIR, int (*)(DIR*)> pasta(opendir(pastaDe(alvo).c_str()), closedir);
    if (!pasta) return;
    const std::string prefixo = prefixoDasCopias(alvo);
    while (const dirent* entrada = readdir(pasta.get())) {
        const std::string nome = entrada->d_name;
        if (nome.size() == prefixo.size() + SUFIXO && nome.compare(0, prefixo.size(), prefixo) == 0)
            unlinkat(dirfd(pasta.get()), nome.c_str(), 0);
    }
}

// Makes a rename or a new link survive a power cut.
void sincronizaPasta(const std::string& pasta) {
    Descritor d(open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) fsync(d.get());
}

mode_t modoDeArquivoNovo() {
    const mode_t mascara = umask(0);
    umask(mascara);
    return 0666 & ~mascara;
}

enum class Copia { PRONTA, SEM_LUGAR, FALHOU };

// Writes `texto` to a new file beside `alvo`, all of it on disk, and names
// it in `nome`. SEM_LUGAR: the folder takes no new file.
Copia preparaCopia(const std::string& alvo, const std::string& texto, mode_t modo,
                   std::string& nome) {
    nome = pastaDe(alvo) + "/" + prefixoDasCopias(alvo) + std::string(SUFIXO, 'X');
    Descritor copia(mkostemp(nome.data(), O_CLOEXEC));
    if (!copia) return Copia::SEM_LUGAR;
    const bool escrita = fchmod(copia.get(), modo) == 0 && escreveTudo(copia.get(), texto, 0) &&
                         fsync(copia.get()) == 0;
    if (copia.fecha() && escrita) return Copia::PRONTA;
    unlink(nome.c_str());
    return Copia::FALHOU;
}

enum class Criacao { FEITA, JA_EXISTE, FALHOU };

// Makes the missing record holding `texto`. It appears whole or not at all,
// and never over one that another copy of the game made meanwhile.
Criacao cria(const std::string& alvo, const std::string& texto) {
    std::string nome;
    if (preparaCopia(alvo, texto, modoDeArquivoNovo(), nome) != Copia::PRONTA)
        return Criacao::FALHOU;
    int erro = link(nome.c_str(), alvo.c_str()) == 0 ? 0 : errno;
    // A folder that takes no hard links: the copy takes the record's name.
    if (erro == EPERM || erro == EOPNOTSUPP)
        erro = rename(nome.c_str(), alvo.c_str()) == 0 ? 0 : errno;
    unlink(nome.c_str());
    if (erro == 0) {
        sincronizaPasta(pastaDe(alvo));
        return Criacao::FEITA;
    }
    // ENOENT: a store that found the record made tidied our copy away.
    return erro == EEXIST || erro == ENOENT ? Criacao::JA_EXISTE : Criacao::FALHOU;
}

// Rewrites the record where it stands, for a folder that takes no new file.
// Each step leaves a file that reads as the old number or the new one: grow
// it with blanks, write the number in one go, then cut the rest away (a
// blank after the number stops the reader before the old text).
void reescreve(int fd, off_t tamanho, const std::string& texto) {
    const off_t novo = static_cast<off_t>(texto.size());
    if (novo > tamanho) {
        if (!escreveTudo(fd, std::string(static_cast<std::size_t>(novo - tamanho), ' '), tamanho)) {
            // Take back what blanks went in; any left are harmless.
            if (ftruncate(fd, tamanho) != 0) {}
            return;
        }
        if (!escreveTudo(fd, texto, 0)) return;
    } else {
        if (!escreveTudo(fd, novo < tamanho ? texto + ' ' : texto, 0)) return;
        if (ftruncate(fd, novo) != 0) return;
    }
    fsync(fd);
}

// Puts `texto` in place of the locked record open in `fd`.
void substitui(int fd, const struct stat& atual, const std::string& alvo,
               const std::string& texto) {
    std::string nome;
    switch (preparaCopia(alvo, texto, atual.st_mode & 07777, nome)) {
        case Copia::PRONTA:
            if (rename(nome.c_str(), alvo.c_str()) == 0)
                sincronizaPasta(pastaDe(alvo));
            else
                unlink(nome.c_str());
            break;
        case Copia::SEM_LUGAR: reescreve(fd, atual.st_size, texto); break;
        case Copia::FALHOU:  // a full disk: the old record stays
            break;
    }
}

enum class Especie { AUSENTE, COMUM, OUTRA, FORA_DE_ALCANCE };

Especie especieDe(const std::string& alvo) {
    struct stat st;
    if (stat(alvo.c_str(), &st) != 0)
        return errno == ENOENT ? Especie::AUSENTE : Especie::FORA_DE_ALCANCE;
    return S_ISREG(st.st_mode) ? Especie::COMUM : Especie::OUTRA;
}

// Stores `valor`; unless `sempre`, only over a lower number.
void grava(const char* caminho, int valor, bool sempre) {
    const std::string alvo = destino(caminho);
    const std::string texto = std::to_string(valor);
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        if (especieDe(alvo) == Especie::OUTRA) return;  // a pipe or a folder is never written
        Descritor arquivo(open(alvo.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!arquivo) {
            if (errno != ENOENT) return;  // read-only or out of reach: left as it is
            const Criacao criacao = cria(alvo, texto);
            if (criacao != Criacao::JA_EXISTE) return;
            continue;  // another copy made it first: weigh ours against theirs
        }
        struct stat atual;
        if (!trava(arquivo.get(), LOCK_EX, ESPERA_GRAVAR_MS)) return;
        if (!aindaNoLugar(alvo, arquivo.get(), atual)) continue;
        if (!S_ISREG(atual.st_mode)) return;
        removeCopiasVelhas(alvo);
        if (!sempre && leNumero(arquivo.get()) >= valor) return;
        substitui(arquivo.get(), atual, alvo, texto);
        return;
    }
}

}  // namespace

int carregaRecorde(const char* caminho) {
    const std::string alvo = destino(caminho);
    switch (especieDe(alvo)) {
        case Especie::OUTRA: return 0;  // a pipe would block, a folder holds no number
        case Especie::AUSENTE: cria(alvo, "0"); break;
        default: break;
    }
    Descritor arquivo(open(alvo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat atual;
    if (!arquivo || fstat(arquivo.get(), &atual) != 0 || !S_ISREG(atual.st_mode)) return 0;
    // Tidy up after stores cut short. While a store of another copy goes on
    // its copy stays, and the number is read once that store is done.
    if (trava(arquivo.get(), LOCK_EX, ESPERA_LER_MS) && aindaNoLugar(alvo, arquivo.get(), atual))
        removeCopiasVelhas(alvo);
    return leNumero(arquivo.get());
}

void salvaRecorde(int recorde, const char* caminho) { grava(caminho, recorde, false); }

void zeraRecorde(const char* caminho) {
    const int rec = 0;
    grava(caminho, rec, true);
}

std::string recordeSemLugar(const char* caminho) {
    const std::string alvo = destino(caminho);
    const std::string pasta = pastaDe(alvo);
    struct stat st;
    if (stat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return idioma::formata(traduz("a pasta %s/ não existe"), pasta);
    if (stat(alvo.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return idioma::formata(traduz("%s não é um arquivo comum"), alvo);
        if (access(alvo.c_str(), W_OK) != 0)
            return idioma::formata(traduz("%s não pode ser escrito"), alvo);
        return "";  // rewritten in place if its folder takes no new file
    }
    if (access(pasta.c_str(), W_OK | X_OK) != 0)
        return idioma::formata(traduz("a pasta %s/ não aceita arquivos novos"), pasta);
    return "";
}

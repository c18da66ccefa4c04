#include "Recorde.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "Idioma.h"

namespace {

// A record file is read this much at a time.
constexpr std::size_t BLOCO = 4096;
// How far into the file the number must begin: a record behind any run of
// blanks a player or a tool would leave is found, and a file of any size
// costs at most this much reading at every game's start.
constexpr off_t LIMITE = off_t{64} * 1024;
// Links followed before giving up, as the kernel does.
constexpr int SALTOS = 40;
// Rounds of open, lock and check before a store gives up on a record that
// other copies of the game keep replacing.
constexpr int TENTATIVAS = 20;
// How long a store waits for another copy's store to finish; a load waits
// less, as it only needs the number whole.
constexpr int ESPERA_GRAVAR_MS = 2000;
constexpr int ESPERA_LER_MS = 200;
// Names tried for a copy: one is taken only by a copy that another copy of
// the game is writing, or that a store cut short left.
constexpr int NOMES = 100;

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

// Copies of the record being written are hidden, named after it and after
// the game, then this process and a count (.recordes.txt.cromavel-1234-0),
// so that nothing another program makes is taken for one. rsync names its
// temporary files .recordes.txt. and six characters, as earlier versions of
// the game named their copies: as the two cannot be told apart, both are
// left alone.
std::string prefixoDasCopias(const std::string& alvo) { return "." + nomeDe(alvo) + ".cromavel-"; }

bool ehCopia(const std::string& nome, const std::string& prefixo) {
    return nome.size() > prefixo.size() && nome.compare(0, prefixo.size(), prefixo) == 0 &&
           nome.find_first_not_of("0123456789-", prefixo.size()) == std::string::npos;
}

bool escreveTudo(int fd, const std::string& texto, off_t onde) {
    std::size_t feito = 0;
    while (feito < texto.size()) {
        const ssize_t n = pwrite(fd, texto.data() + feito, texto.size() - feito,
                                 onde + static_cast<off_t>(feito));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        feito += static_cast<std::size_t>(n);
    }
    return true;
}

bool branco(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool digito(char c) { return c >= '0' && c <= '9'; }

// What a record file holds.
struct Leitura {
    int erro = 0;  // the read's error: what was read then says nothing
    // No number settled within LIMITE: what the file holds is not known.
    bool ilegivel = false;
    bool comNumero = false;
    int valor = 0;  // 0 when there is no number
    // Where the note of a store in place begins, when the file ends with
    // one (see reescreve); -1 when it does not.
    off_t nota = -1;
};

// The text of a record: its number in decimal, and nothing else.
std::string textoDe(int valor) { return std::to_string(valor); }

// While a store in place rewrites the number at the start of the file, the
// file ends with this note of the new record, and the note is what counts:
// "<recorde 123>". Its '>' is its last character and comes nowhere else in
// it, so a note cut short is no note. A note counts only where it leaves
// room before it for its number and a blank, where reescreve puts it.
constexpr std::string_view ABRE_NOTA = "<recorde ";
std::string notaDe(const std::string& texto) { return std::string(ABRE_NOTA) + texto + ">"; }
constexpr std::size_t MAIOR_NOTA = sizeof "<recorde -2147483648>" - 1;

// The note that the last `n` characters of the file, read from `inicio`,
// end with: its number, and where it begins.
std::optional<std::pair<int, off_t>> notaEm(const char* fim, std::size_t n, off_t inicio) {
    const std::string_view cauda(fim, n);
    const std::size_t abre = cauda.rfind('<');
    if (abre == std::string_view::npos || cauda.back() != '>' || n - abre < ABRE_NOTA.size() + 2 ||
        cauda.substr(abre, ABRE_NOTA.size()) != ABRE_NOTA)
        return std::nullopt;
    const std::string texto(cauda.substr(abre + ABRE_NOTA.size(), n - 1 - abre - ABRE_NOTA.size()));
    if (texto.size() > 11 || texto.find_first_not_of("-0123456789") != std::string::npos)
        return std::nullopt;
    const long long valor = std::strtoll(texto.c_str(), nullptr, 10);
    if (valor < INT_MIN || valor > INT_MAX || textoDe(static_cast<int>(valor)) != texto)
        return std::nullopt;
    const off_t onde = inicio + static_cast<off_t>(abre);
    if (onde < static_cast<off_t>(texto.size()) + 1) return std::nullopt;
    return std::make_pair(static_cast<int>(valor), onde);
}

// Reads at `onde` until `n` bytes or the end; the count read, or -1.
ssize_t leEm(int fd, char* dados, std::size_t n, off_t onde) {
    std::size_t lido = 0;
    while (lido < n) {
        const ssize_t r = pread(fd, dados + lido, n - lido, onde + static_cast<off_t>(lido));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        lido += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(lido);
}

// The number at the start of the file, as formatted reading of one int
// gives it: blanks skipped, an optional sign, digits up to the first other
// character, clamped to the int's range; no number when none begins there.
// Reading stops where the result can no longer change: at the end of the
// number, or at a digit that takes it past the int's range (the largest
// record the game can keep). The blanks, sign and leading zeros before the
// number's first other digit must end within LIMITE, or the file is
// unreadable: whatever its size, no more than LIMITE and a block of it are
// read.
Leitura leInicio(int fd) {
    constexpr long long TETO = static_cast<long long>(INT_MAX) + 1;
    char bloco[BLOCO];
    bool sinal = false;
    bool negativo = false;
    bool digitos = false;
    long long valor = 0;
    auto resultado = [&] {
        Leitura lida;
        lida.comNumero = digitos;
        if (digitos)
            lida.valor = negativo ? static_cast<int>(-std::min(valor, TETO))
                                  : static_cast<int>(std::min<long long>(valor, INT_MAX));
        return lida;
    };
    for (off_t onde = 0;;) {
        const ssize_t n = leEm(fd, bloco, sizeof bloco, onde);
        if (n < 0) return {errno};
        if (n == 0) return resultado();
        for (ssize_t i = 0; i < n; ++i, ++onde) {
            const char c = bloco[i];
            if (valor == 0 && onde >= LIMITE) {
                Leitura lida;
                lida.ilegivel = true;
                return lida;
            }
            if (!sinal && !digitos && branco(c)) continue;
            if (!sinal && !digitos && (c == '+' || c == '-')) {
                sinal = true;
                negativo = c == '-';
            } else if (digito(c)) {
                digitos = true;
                valor = valor * 10 + (c - '0');
                if (valor >= TETO) return resultado();
            } else {
                return resultado();
            }
        }
    }
}

// Said once a run, as the game then shows 0 on every start.
void avisaIlegivel(const std::string& alvo) {
    static std::atomic<bool> avisado{false};
    if (!avisado.exchange(true))
        diz(idioma::formata(
            traduz("aviso: %s não tem um número nos primeiros 64 KiB; só zerar o recorde o "
                   "sobrescreve"),
            alvo));
}

// The record the open file holds: the note at its end, when a store in
// place left one, or else the number at its start.
Leitura leRecorde(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {errno};
    char fim[MAIOR_NOTA];
    const off_t n = std::min<off_t>(st.st_size, static_cast<off_t>(sizeof fim));
    const ssize_t lidos = leEm(fd, fim, static_cast<std::size_t>(n), st.st_size - n);
    if (lidos < 0) return {errno};
    const off_t inicio = st.st_size - n;
    Leitura lida = leInicio(fd);
    if (lida.erro) return lida;
    if (const auto nota = notaEm(fim, static_cast<std::size_t>(lidos), inicio)) {
        lida = {};
        lida.comNumero = true;
        lida.valor = nota->first;
        lida.nota = nota->second;
    }
    return lida;
}

enum class Trava { FEITA, OCUPADA, RECUSADA };

// Locks the open record against other copies of the game, waiting for
// their store to end, but never for longer than `esperaMs`. RECUSADA: the
// file system takes no lock (ENOLCK on a network home without a lock
// manager, or any other refusal).
Trava trava(int fd, int modo, int esperaMs) {
    const timespec passo = {0, 1000000};
    for (int esperado = 0;; ++esperado) {
        if (flock(fd, modo | LOCK_NB) == 0) return Trava::FEITA;
        if (errno != EWOULDBLOCK && errno != EINTR) return Trava::RECUSADA;
        if (esperado >= esperaMs) return Trava::OCUPADA;
        nanosleep(&passo, nullptr);
    }
}

// Said once a run: without a lock, two copies of the game storing at the
// very same moment may leave the lower of their records.
void avisaSemTrava(const std::string& alvo) {
    static std::atomic<bool> avisado{false};
    if (!avisado.exchange(true))
        diz(idioma::formata(traduz("aviso: %s não aceita trava; o recorde é guardado sem ela"),
                            alvo));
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
// these belongs to a store still under way. Where no lock can be had,
// stores call it all the same: only two copies of the game storing at once
// could lose one store, which without a lock they may anyway.
void removeCopiasVelhas(const std::string& alvo) {
    const std::unique_ptr<DIR, int (*)(DIR*)> pasta(opendir(pastaDe(alvo).c_str()), closedir);
    if (!pasta) return;
    const std::string prefixo = prefixoDasCopias(alvo);
    while (const dirent* entrada = readdir(pasta.get())) {
        if (ehCopia(entrada->d_name, prefixo)) unlinkat(dirfd(pasta.get()), entrada->d_name, 0);
    }
}

// Makes a rename or a new link survive a power cut.
void sincronizaPasta(const std::string& pasta) {
    Descritor d(open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) fsync(d.get());
}

enum class Copia { PRONTA, SEM_LUGAR, FALHOU };

// Writes `texto` to a new file beside `alvo`, all of it on disk, and names
// it in `nome`. Made with mode 0666, so a new record gets the mode that the
// player's umask (or the folder's default ACL) gives any new file; `modo`,
// when given, is set instead: a replaced record keeps its own. SEM_LUGAR:
// the folder takes no new file. `erro` says why it is not PRONTA.
Copia preparaCopia(const std::string& alvo, const std::string& texto, std::optional<mode_t> modo,
                   std::string& nome, int& erro) {
    static std::atomic<unsigned> conta{0};
    const std::string base =
        pastaDe(alvo) + "/" + prefixoDasCopias(alvo) + std::to_string(getpid()) + "-";
    int fd = -1;
    for (int i = 0; i < NOMES && fd < 0; ++i) {
        nome = base + std::to_string(conta++);
        fd = open(nome.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    Descritor copia(fd);
    if (!copia) {
        erro = errno;
        return Copia::SEM_LUGAR;
    }
    const bool escrita = (!modo || fchmod(copia.get(), *modo) == 0) &&
                         escreveTudo(copia.get(), texto, 0) && fsync(copia.get()) == 0;
    erro = escrita ? 0 : errno;
    if (copia.fecha() && escrita) return Copia::PRONTA;
    if (erro == 0) erro = errno;
    unlink(nome.c_str());
    return Copia::FALHOU;
}

enum class Criacao { FEITA, JA_EXISTE, FALHOU };

// Makes the missing record holding `texto`. It appears whole or not at all,
// and never over one that another copy of the game made meanwhile: a hard
// link to a full copy takes the record's name only while it is free. Where
// the file system makes no hard link (or fails to), an empty record is
// made instead, again only where none is: it reads as 0, as no record does,
// and the caller stores over it as over any record (JA_EXISTE).
Criacao cria(const std::string& alvo, const std::string& texto, int& erro) {
    std::string nome;
    if (preparaCopia(alvo, texto, std::nullopt, nome, erro) != Copia::PRONTA)
        return Criacao::FALHOU;
    const int ligacao = link(nome.c_str(), alvo.c_str()) == 0 ? 0 : errno;
    unlink(nome.c_str());
    if (ligacao == 0) {
        sincronizaPasta(pastaDe(alvo));
        return Criacao::FEITA;
    }
    // Another copy of the game made it first, or (ENOENT) a store that
    // found the record made tidied our copy away.
    if (ligacao == EEXIST || ligacao == ENOENT) return Criacao::JA_EXISTE;
    const Descritor vazio(
        open(alvo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!vazio) {
        erro = errno;
        return erro == EEXIST ? Criacao::JA_EXISTE : Criacao::FALHOU;
    }
    sincronizaPasta(pastaDe(alvo));
    return Criacao::JA_EXISTE;
}

// Puts `texto` at the start of a file `tamanho` long that a note ends, a
// blank after it, then cuts the file there: done, it holds exactly `texto`.
// Where the file cannot be cut, the note is undone instead, a blank written
// over its '>': the number at the start, ended by its blank, then counts
// alone. `tamanho` becomes the file's new length.
int escreveInicio(int fd, const std::string& texto, off_t& tamanho) {
    if (!escreveTudo(fd, texto + ' ', 0) || fsync(fd) != 0) return errno;
    if (ftruncate(fd, static_cast<off_t>(texto.size())) == 0) {
        tamanho = static_cast<off_t>(texto.size());
        return fsync(fd) == 0 ? 0 : errno;
    }
    const int erro = errno;
    return escreveTudo(fd, " ", tamanho - 1) && fsync(fd) == 0 ? 0 : erro;
}

// Rewrites the record where it stands, for a folder that takes no new file.
// No two numbers can be written over each other so that every part of the
// write reads as one of them (from 19 to 20, a "2" alone reads 29), so the
// new number goes first into a note at the end of the file, past where it
// will stand, with blanks to end the old number; once the note is whole
// and on disk it counts, and the start of the file is rewritten under it,
// then the file cut back to the number alone (or, where it cannot be cut,
// the note undone). A write cut short anywhere leaves the old record (a
// note that is not whole is no note) or the new one. A note left by an
// earlier store is carried out first, so that a note always ends the file.
// 0, or the error that stopped it.
int reescreve(int fd, const Leitura& lida, off_t tamanho, const std::string& texto) {
    if (lida.erro) return lida.erro;  // a note there cannot be told apart
    if (lida.nota >= 0) {
        const std::string anterior = textoDe(lida.valor);
        if (const int erro = escreveInicio(fd, anterior, tamanho)) return erro;
        if (anterior == texto) return 0;
    }
    const off_t onde = std::max<off_t>(tamanho, static_cast<off_t>(texto.size()) + 1);
    const std::string nota =
        std::string(static_cast<std::size_t>(onde - tamanho), ' ') + notaDe(texto);
    if (!escreveTudo(fd, nota, tamanho) || fsync(fd) != 0) return errno;
    tamanho += static_cast<off_t>(nota.size());
    return escreveInicio(fd, texto, tamanho);
}

// Puts `texto` in place of the record open in `fd`, as `lida` found it; 0,
// or the error that left the old record.
int substitui(int fd, const struct stat& atual, const Leitura& lida, const std::string& alvo,
              const std::string& texto) {
    std::string nome;
    int erro = 0;
    switch (preparaCopia(alvo, texto, atual.st_mode & 07777, nome, erro)) {
        case Copia::PRONTA:
            if (rename(nome.c_str(), alvo.c_str()) == 0) {
                sincronizaPasta(pastaDe(alvo));
                return 0;
            }
            erro = errno;
            unlink(nome.c_str());
            return erro;
        case Copia::SEM_LUGAR: return reescreve(fd, lida, atual.st_size, texto);
        case Copia::FALHOU: return erro;  // a full disk: the old record stays
    }
    return erro;
}

enum class Especie { AUSENTE, COMUM, OUTRA, FORA_DE_ALCANCE };

Especie especieDe(const std::string& alvo) {
    struct stat st;
    if (stat(alvo.c_str(), &st) != 0)
        return errno == ENOENT ? Especie::AUSENTE : Especie::FORA_DE_ALCANCE;
    return S_ISREG(st.st_mode) ? Especie::COMUM : Especie::OUTRA;
}

// When a store writes: over a lower number (or none), over a file with no
// number (a new record's 0), or always (the reset).
enum class Quando { SE_MAIOR, SE_SEM_NUMERO, SEMPRE };

// Stores `valor` when `quando` says so. 0 when the file now holds what it
// should, or the error that kept the store from it.
int grava(const char* caminho, int valor, Quando quando) {
    const std::string alvo = destino(caminho);
    const std::string texto = textoDe(valor);
    for (int tentativa = 0; tentativa < TENTATIVAS; ++tentativa) {
        // A pipe or a folder is never written.
        if (especieDe(alvo) == Especie::OUTRA) return EINVAL;
        Descritor arquivo(open(alvo.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!arquivo) {
            if (errno != ENOENT) return errno;  // read-only or out of reach: left as it is
            int erro = 0;
            const Criacao criacao = cria(alvo, texto, erro);
            if (criacao == Criacao::FEITA) return 0;
            if (criacao == Criacao::FALHOU) return erro;
            continue;  // another copy made it first, or it was made empty: weigh ours against it
        }
        switch (trava(arquivo.get(), LOCK_EX, ESPERA_GRAVAR_MS)) {
            case Trava::FEITA: break;
            case Trava::OCUPADA: return EWOULDBLOCK;
            case Trava::RECUSADA: avisaSemTrava(alvo); break;
        }
        struct stat atual;
        if (!aindaNoLugar(alvo, arquivo.get(), atual)) continue;
        if (!S_ISREG(atual.st_mode)) return EINVAL;
        removeCopiasVelhas(alvo);
        const Leitura lida = leRecorde(arquivo.get());
        if (quando != Quando::SEMPRE) {
            // A record that could not be read is never written over.
            if (lida.erro) return lida.erro;
            if (lida.ilegivel) return EFBIG;
            // Nothing to store; a note left by a store cut short is
            // carried out all the same, so that the file holds a number alone.
            if (quando == Quando::SE_SEM_NUMERO ? lida.comNumero : lida.valor >= valor)
                return lida.nota < 0
                           ? 0
                           : substitui(arquivo.get(), atual, lida, alvo, textoDe(lida.valor));
        }
        return substitui(arquivo.get(), atual, lida, alvo, texto);
    }
    return EAGAIN;
}

// Records handed to a GravadorDeRecorde and not stored yet, in the whole
// process: a program that ends through exit(), or by a signal or the loss
// of its display, waits for them first. Never destroyed: a worker still
// telling of its last store must not find it gone, whenever the program
// ends.
class Pendentes {
public:
    void soma() {
        const std::lock_guard<std::mutex> vez(trava);
        ++quantos;
    }
    void subtrai() {
        const std::lock_guard<std::mutex> vez(trava);
        --quantos;
        zerou.notify_all();
    }
    bool espera(int esperaMs) {
        std::unique_lock<std::mutex> vez(trava);
        return zerou.wait_for(vez, std::chrono::milliseconds(esperaMs),
                              [this] { return quantos == 0; });
    }

private:
    std::mutex trava;
    std::condition_variable zerou;
    int quantos = 0;
};

void esperaNoExit() { esperaOsRecordes(); }

Pendentes& pendentes() {
    static Pendentes& unicos = *new Pendentes;
    static const bool registrado = std::atexit(esperaNoExit) == 0;
    (void)registrado;
    return unicos;
}

}  // namespace

int carregaRecorde(const char* caminho) {
    const std::string alvo = destino(caminho);
    switch (especieDe(alvo)) {
        case Especie::OUTRA: return 0;  // a pipe would block, a folder holds no number
        case Especie::AUSENTE: grava(caminho, 0, Quando::SE_SEM_NUMERO); break;
        default: break;
    }
    Descritor arquivo(open(alvo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat atual;
    if (!arquivo || fstat(arquivo.get(), &atual) != 0 || !S_ISREG(atual.st_mode)) return 0;
    // Tidy up after stores cut short. While a store of another copy goes on
    // its copy stays, and the number is read once that store is done. No
    // lock, no tidying: the next store does it.
    if (trava(arquivo.get(), LOCK_EX, ESPERA_LER_MS) == Trava::FEITA &&
        aindaNoLugar(alvo, arquivo.get(), atual))
        removeCopiasVelhas(alvo);
    // Misread, it reads as 0 for the game; its stores read the file again.
    const Leitura lida = leRecorde(arquivo.get());
    if (lida.ilegivel) avisaIlegivel(alvo);
    return lida.valor;
}

void salvaRecorde(int recorde, const char* caminho) { grava(caminho, recorde, Quando::SE_MAIOR); }

bool zeraRecorde(const char* caminho) {
    const int rec = 0;
    const int erro = grava(caminho, rec, Quando::SEMPRE);
    const std::string alvo = destino(caminho);
    const Descritor arquivo(open(alvo.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat atual;
    if (arquivo && fstat(arquivo.get(), &atual) == 0 && S_ISREG(atual.st_mode)) {
        const Leitura lida = leRecorde(arquivo.get());
        if (lida.erro == 0 && !lida.ilegivel && lida.valor == rec) return true;
    }
    std::string motivo = recordeSemLugar(caminho);
    if (motivo.empty()) motivo = alvo + ": " + std::strerror(erro ? erro : EIO);
    diz(idioma::formata(traduz("aviso: o recorde não pôde ser zerado: %s"), motivo));
    return false;
}

std::string recordeSemLugar(const char* caminho) {
    const std::string alvo = destino(caminho);
    const std::string pasta = pastaDe(alvo);
    struct stat st;
    if (stat(pasta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return idioma::formata(traduz("a pasta %s/ não existe"), pasta);
    if (stat(alvo.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return idioma::formata(traduz("%s não é um arquivo comum"), alvo);
        // As the game's effective user: the one its opens are checked for.
        if (faccessat(AT_FDCWD, alvo.c_str(), W_OK, AT_EACCESS) != 0)
            return idioma::formata(traduz("%s não pode ser escrito"), alvo);
        return "";  // rewritten in place if its folder takes no new file
    }
    if (faccessat(AT_FDCWD, pasta.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return idioma::formata(traduz("a pasta %s/ não aceita arquivos novos"), pasta);
    return "";
}

bool esperaOsRecordes(int esperaMs) { return pendentes().espera(esperaMs); }

GravadorDeRecorde::GravadorDeRecorde(const char* caminho) : caminho(caminho) {}

GravadorDeRecorde::~GravadorDeRecorde() {
    {
        const std::lock_guard<std::mutex> vez(trava);
        fim = true;
    }
    chegou.notify_one();
    if (trabalhador.joinable()) trabalhador.join();
}

void GravadorDeRecorde::guarda(int recorde) {
    std::unique_lock<std::mutex> vez(trava);
    pendente = recorde;
    if (!ocupado) {
        ocupado = true;
        pendentes().soma();
    }
    if (!trabalhador.joinable()) {
        try {
            trabalhador = std::thread(&GravadorDeRecorde::trabalha, this);
        } catch (const std::system_error&) {
            // No thread to be had: stored here and now, slow disk or not.
            pendente.reset();
            ocupado = false;
            vez.unlock();
            salvaRecorde(recorde, caminho.c_str());
            pendentes().subtrai();
            return;
        }
    }
    vez.unlock();
    chegou.notify_one();
}

void GravadorDeRecorde::trabalha() {
    std::unique_lock<std::mutex> vez(trava);
    for (;;) {
        chegou.wait(vez, [this] { return pendente.has_value() || fim; });
        if (!pendente) return;
        const int recorde = *pendente;
        pendente.reset();
        vez.unlock();
        salvaRecorde(recorde, caminho.c_str());
        vez.lock();
        if (!pendente) {
            ocupado = false;
            pendentes().subtrai();
        }
    }
}

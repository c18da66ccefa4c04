// What the unit tests share: a private folder on disk, the game's folder
// for a record, whole-file reads and writes, and small pictures and
// catalogs made whole, for tests to damage.
#ifndef CROMAVEL_TESTES_APOIO_H
#define CROMAVEL_TESTES_APOIO_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace apoio {

namespace fs = std::filesystem;

// The whole file, or nothing when it cannot be opened.
inline std::optional<std::string> leArquivo(const fs::path& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void escreveArquivo(const fs::path& caminho, const std::string& conteudo) {
    std::ofstream(caminho, std::ios::binary) << conteudo;
}

// A folder of its own under the system's temporary folder, removed with
// everything in it, even what a test left read-only. Open to every user, so
// a child process that gave up root can work in it.
class PastaTemporaria {
public:
    explicit PastaTemporaria(const std::string& nome = "cromavel") {
        std::string modelo = (fs::temp_directory_path() / (nome + ".XXXXXX")).string();
        if (mkdtemp(modelo.data())) raiz = modelo;
        if (!raiz.empty()) fs::permissions(raiz, fs::perms::all);
    }
    ~PastaTemporaria() {
        if (raiz.empty()) return;
        std::error_code erro;
        for (auto it = fs::recursive_directory_iterator(raiz, erro); !erro && it != fs::end(it);
             it.increment(erro))
            if (it->is_directory(erro) && !it->is_symlink(erro))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, erro);
        fs::remove_all(raiz, erro);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    // Empty when the folder could not be made.
    const fs::path& caminho() const { return raiz; }
    fs::path operator/(const fs::path& dentro) const { return raiz / dentro; }

private:
    fs::path raiz;
};

// Makes `pasta` the working folder for as long as it lives.
class NaPasta {
public:
    explicit NaPasta(const fs::path& pasta) : antes(fs::current_path()) { fs::current_path(pasta); }
    ~NaPasta() { fs::current_path(antes); }
    NaPasta(const NaPasta&) = delete;
    NaPasta& operator=(const NaPasta&) = delete;

private:
    fs::path antes;
};

// The base of every fixture that keeps a record: a private folder holding
// an empty recordes/ (open to every user, as tests may give up root), made
// the working folder for the test's length, as the game's folder is for
// the game. `Base` is the fixture it builds on (::testing::Test, or the
// simulated Allegro's).
template <class Base>
class ComPastaDeRecordes : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_FALSE(raiz.caminho().empty());
        fs::create_directory(pasta);
        fs::permissions(pasta, fs::perms::all);
        naPasta.emplace(raiz.caminho());
    }
    void TearDown() override {
        naPasta.reset();
        Base::TearDown();
    }

    PastaTemporaria raiz{"cromavel-recorde"};
    const fs::path pasta = raiz / "recordes";
    // recordes/recordes.txt, in full.
    const std::string caminho = (pasta / "recordes.txt").string();

private:
    std::optional<NaPasta> naPasta;
};

// ------------------------------------------------- pictures and catalogs

inline std::string grandeExtremo(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// One PNG chunk: length, type, body, CRC.
inline std::string pedacoPng(const std::string& tipo, const std::string& corpo) {
    const std::string comTipo = tipo + corpo;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(comTipo.data()), static_cast<uInt>(comTipo.size()));
    return grandeExtremo(static_cast<std::uint32_t>(corpo.size())) + comTipo +
           grandeExtremo(static_cast<std::uint32_t>(crc));
}

inline std::string comprimido(const std::string& dados) {
    uLongf tamanho = compressBound(static_cast<uLong>(dados.size()));
    std::string saida(tamanho, '\0');
    compress(reinterpret_cast<Bytef*>(saida.data()), &tamanho,
             reinterpret_cast<const Bytef*>(dados.data()), static_cast<uLong>(dados.size()));
    saida.resize(tamanho);
    return saida;
}

inline const std::string ASSINATURA_PNG("\x89PNG\r\n\x1a\n", 8);

// IHDR's body of a grey picture, 8 bits a pixel.
inline std::string cabecalhoPng(std::uint32_t largura, std::uint32_t altura, bool entrelacado) {
    return grandeExtremo(largura) + grandeExtremo(altura) + std::string("\x08\x00\x00\x00", 4) +
           static_cast<char>(entrelacado);
}

// A whole grey PNG of `largura` x `altura` (one pass: a filter byte and the
// row's pixels, row after row).
inline std::string png(std::uint32_t largura = 2, std::uint32_t altura = 2) {
    std::string linhas;
    for (std::uint32_t y = 0; y < altura; ++y) linhas += '\0' + std::string(largura, '\x80');
    return ASSINATURA_PNG + pedacoPng("IHDR", cabecalhoPng(largura, altura, false)) +
           pedacoPng("IDAT", comprimido(linhas)) + pedacoPng("IEND", "");
}

// A compiled catalog (.mo) of `pares`, sorted as msgfmt sorts them, with a
// hash table of `tamanhoHash` empty slots (gettext then finds each text by
// searching the sorted table). `inverte`: in the other byte order.
inline std::string catalogo(std::vector<std::pair<std::string, std::string>> pares,
                            bool inverte = false, std::uint32_t tamanhoHash = 5) {
    std::sort(pares.begin(), pares.end());
    auto palavra = [&](std::uint32_t v) {
        std::string p = grandeExtremo(v);
        if (!inverte) std::reverse(p.begin(), p.end());
        return p;
    };
    const auto n = static_cast<std::uint32_t>(pares.size());
    const std::uint32_t originais = 28, traducoes = originais + 8 * n, hash = traducoes + 8 * n;
    std::string tabelas, textos;
    std::uint32_t onde = hash + 4 * tamanhoHash;
    for (bool traducao : {false, true})
        for (const auto& par : pares) {
            const std::string& t = traducao ? par.second : par.first;
            tabelas += palavra(static_cast<std::uint32_t>(t.size())) + palavra(onde);
            textos += t + '\0';
            onde += static_cast<std::uint32_t>(t.size()) + 1;
        }
    return palavra(0x950412de) + palavra(0) + palavra(n) + palavra(originais) + palavra(traducoes) +
           palavra(tamanhoHash) + palavra(hash) + tabelas + std::string(4 * tamanhoHash, '\0') +
           textos;
}

}  // namespace apoio

#endif

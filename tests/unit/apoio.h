// What the unit tests share: a private folder on disk, the game's folder
// for a record, and whole-file reads and writes.
#ifndef CROMAVEL_TESTES_APOIO_H
#define CROMAVEL_TESTES_APOIO_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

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

}  // namespace apoio

#endif

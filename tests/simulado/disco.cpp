// Files: whether a load succeeds, and a loaded picture's size and opacity,
// declared by the test or, with usaDisco, read from the file's header.
#include <cctype>
#include <cstring>
#include <fstream>

#include "interno.h"

using namespace sim::interno;

namespace {

// `s` is lowered and `fim` is not, so the ending must be passed in lower case: "A.JPG" matches
// ".jpg". The size test keeps the subtraction from wrapping on short names.
bool terminaCom(std::string s, const std::string& fim) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}

// Reads width and height from a PNG or JPEG header.
bool leTamanho(const std::string& arquivo, int& largura, int& altura) {
    std::ifstream f(arquivo, std::ios::binary);
    unsigned char c[24];
    // 24 bytes reach the end of a PNG's width and height, which sit at offsets 16 and 20. A
    // shorter file counts as unreadable.
    if (!f.read(reinterpret_cast<char*>(c), 24)) return false;
    auto be16 = [](const unsigned char* p) { return (p[0] << 8) | p[1]; };
    auto be32 = [](const unsigned char* p) {
        return static_cast<int>((unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) |
                                (unsigned(p[2]) << 8) | p[3]);
    };
    if (std::memcmp(c, "\x89PNG\r\n\x1a\n", 8) == 0) {
        largura = be32(c + 16);
        altura = be32(c + 20);
        return true;
    }
    if (c[0] != 0xFF || c[1] != 0xD8) return false;
    f.seekg(2);
    unsigned char m[9];
    while (f.read(reinterpret_cast<char*>(m), 4)) {
        if (m[0] != 0xFF) return false;
        int marca = m[1];
        int tamanho = be16(m + 2);
        // These markers carry a frame's size; 0xC4, 0xC8 and 0xCC lie in the same range but are
        // not frame headers.
        bool quadroJpeg =
            marca >= 0xC0 && marca <= 0xCF && marca != 0xC4 && marca != 0xC8 && marca != 0xCC;
        if (quadroJpeg) {
            if (!f.read(reinterpret_cast<char*>(m), 5)) return false;
            altura = be16(m + 1);
            largura = be16(m + 3);
            return true;
        }
        // A segment's length counts its own two bytes, already read: for 16, 14 remain to skip.
        f.seekg(tamanho - 2, std::ios::cur);
    }
    return false;
}

}  // namespace

namespace sim::interno {

bool carregavel(const char* arquivo) {
    // A declared failure wins over the disk; without usaDisco, any other name loads.
    if (e().falhos.count(arquivo)) return false;
    if (e().usaDisco) return std::ifstream(arquivo, std::ios::binary).good();
    return true;
}

void medeImagem(const char* arquivo, ALLEGRO_BITMAP* b) {
    b->opaca = terminaCom(arquivo, ".jpg") || terminaCom(arquivo, ".jpeg");
    // The default goes in first, so a header that cannot be read leaves it standing. A size
    // declared by the test is preferred and avoids opening the file.
    b->largura = b->altura = LADO_PADRAO_IMAGEM;
    auto it = e().tamanhos.find(arquivo);
    if (it != e().tamanhos.end()) {
        b->largura = it->second.first;
        b->altura = it->second.second;
    } else if (e().usaDisco) {
        leTamanho(arquivo, b->largura, b->altura);
    }
}

}  // namespace sim::interno

namespace sim {

void falhaArquivo(const std::string& arquivo, bool falha) {
    if (falha)
        e().falhos.insert(arquivo);
    else
        e().falhos.erase(arquivo);
}
void usaDisco(bool usa) { e().usaDisco = usa; }
void tamanho(const std::string& arquivo, int largura, int altura) {
    e().tamanhos[arquivo] = {largura, altura};
}

}  // namespace sim

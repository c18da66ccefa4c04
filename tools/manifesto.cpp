// Writes the board's table (src/Tabuleiro.h) as JSON, for the scripts that
// drive and measure the real game (tests/e2e/telas.py, bench/, scripts/):
// they read sizes, places, colours, tones and paths from here instead of
// typing them again.
//
//   manifesto ARQUIVO.json
#include <cstdio>
#include <string>

#include "Tabuleiro.h"

namespace tb = tabuleiro;

namespace {

// Returns s as a quoted JSON string. A backslash goes in front of each quote or backslash, so a\b
// becomes "a\\b"; other bytes are copied unchanged, which leaves UTF-8 text as it is. s must not
// be null, since the loop reads it until the terminator.
std::string texto(const char* s) {
    std::string r = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\') r += '\\';
        r += *s;
    }
    return r + "\"";
}

// %g drops trailing zeros, so 440.0 comes out as 440. Seven digits also hide the noise of widening
// a float: 0.1f becomes 0.10000000149 as a double and still prints as 0.1.
std::string numero(double v) {
    char buf[32];
    // Seven significant digits always fit.
    (void)std::snprintf(buf, sizeof buf, "%.7g", v);
    return buf;
}

std::string ponto(tb::Ponto p) { return "[" + numero(p.x) + ", " + numero(p.y) + "]"; }

std::string retangulo(const tb::Retangulo& r) {
    return "[" + std::to_string(r.x0) + ", " + std::to_string(r.y0) + ", " + std::to_string(r.x1) +
           ", " + std::to_string(r.y1) + "]";
}

// v must hold at least n ints. The separator goes before each item but the first, so {2, 0, 1}
// gives [2, 0, 1] and n = 0 gives [].
std::string lista(const int* v, int n) {
    std::string r = "[";
    for (int i = 0; i < n; ++i) r += (i ? ", " : "") + std::to_string(v[i]);
    return r + "]";
}

// The closing brace must stay the last character: manifesto() removes it to add a field to the
// difficulty buttons.
std::string botao(const tb::Botao& b) {
    return "{\"imagem\": " + texto(b.imagem) + ", \"desenho\": " + ponto(b.desenho) +
           ", \"alvo\": " + retangulo(b.alvo) + "}";
}

// The pad's name is its picture's: images/verde.png is "verde".
std::string nome(const char* imagem) {
    std::string s = imagem;
    // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is kept. With no
    // dot, the next line's substr likewise takes everything.
    s = s.substr(s.rfind('/') + 1);
    return s.substr(0, s.rfind('.'));
}

std::string pad(const tb::Pad& p) {
    return "{\"cor\": " + std::to_string(p.cor) + ", \"nome\": " + texto(nome(p.imagem).c_str()) +
           ", \"imagem\": " + texto(p.imagem) + ", \"desenho\": " + ponto(p.desenho) +
           ", \"luz\": " + ponto(p.luz) + ", \"alvo\": " + retangulo(p.alvo) +
           ", \"som\": " + texto(p.som) + ", \"ganho\": " + numero(p.ganho) +
           ", \"tom\": " + numero(p.tom) + "}";
}

// Builds the whole document in memory, with commas and braces placed by hand. The keys are what
// the scripts look up, so renaming one here means changing its readers too.
std::string manifesto() {
    std::string j = "{\n";
    j += "  \"janela\": {\"largura\": " + std::to_string(tb::LARGURA) +
         ", \"altura\": " + std::to_string(tb::ALTURA) + ", \"titulo\": " + texto(tb::TITULO) +
         "},\n";
    j += "  \"pads\": [\n";
    // JSON allows no comma after the last item, so the fourth pad gets only a newline.
    for (int c = 0; c < 4; ++c) j += "    " + pad(tb::PADS[c]) + (c < 3 ? ",\n" : "\n");
    j += "  ],\n";
    j += "  \"ordem_pads\": " + lista(tb::ORDEM_PADS, 4) + ",\n";
    j += "  \"ordem_sons\": " + lista(tb::ORDEM_SONS, 4) + ",\n";
    j += "  \"botoes\": {\n";
    j += "    \"novo_jogo\": " + botao(tb::NOVO_JOGO) + ",\n";
    j += "    \"regras\": " + botao(tb::REGRAS) + ",\n";
    j += "    \"sair\": " + botao(tb::SAIR) + ",\n";
    j += "    \"reiniciar_recorde\": " + botao(tb::REINICIAR_RECORDE) + ",\n";
    j += "    \"voltar\": " + botao(tb::VOLTAR) + "\n";
    j += "  },\n";
    j += "  \"dificuldades\": [\n";
    for (int i = 0; i < 3; ++i) {
        const tb::Dificuldade& d = tb::DIFICULDADES[i];
        std::string b = botao(d.botao);
        // Reopens the button's object by dropping its "}", so that "tempo" lands beside "imagem",
        // "desenho" and "alvo" instead of in a nested object.
        b.pop_back();
        j += "    " + b + ", \"tempo\": " + numero(d.tempo) + "}" + (i < 2 ? ",\n" : "\n");
    }
    j += "  ],\n";
    j += "  \"gameover\": " + ponto(tb::GAMEOVER) + ",\n";
    j += "  \"tom_gameover\": " + numero(tb::TOM_GAMEOVER) + ",\n";
    j += "  \"tempo_gameover\": " + numero(tb::TEMPO_GAMEOVER) + ",\n";
    j += "  \"bola\": {\"x_inicial\": " + std::to_string(tb::BOLA_X_INICIAL) +
         ", \"x_final\": " + std::to_string(tb::BOLA_X_FINAL) +
         ", \"y\": " + std::to_string(tb::BOLA_Y) + ", \"passo\": " + numero(tb::PASSO_BOLA) +
         "},\n";
    j += "  \"contagem\": {\"inicial\": " + std::to_string(tb::CONTAGEM_INICIAL) +
         ", \"tamanho\": " + std::to_string(tb::TAMANHO_CONTAGEM) +
         ", \"posicao\": " + ponto(tb::POSICAO_CONTAGEM) +
         ", \"pausa\": " + numero(tb::PAUSA_CONTAGEM) +
         ", \"intervalo\": " + numero(tb::INTERVALO_CONTAGEM) + "},\n";
    j += "  \"placar\": {\"tamanho\": " + std::to_string(tb::TAMANHO_PLACAR) +
         ", \"rotulo_pontos\": " + ponto(tb::ROTULO_PONTOS) +
         ", \"valor_pontos\": " + ponto(tb::VALOR_PONTOS) +
         ", \"rotulo_recorde\": " + ponto(tb::ROTULO_RECORDE) +
         ", \"valor_recorde\": " + ponto(tb::VALOR_RECORDE) + "},\n";
    const struct {
        const char* chave;
        const char* arquivo;
    } arquivos[] = {
        {"icone", tb::arquivo::ICONE},
        {"fundo_menu", tb::arquivo::FUNDO_MENU},
        {"fundo_tabuleiro", tb::arquivo::FUNDO_TABULEIRO},
        {"fundo_regras", tb::arquivo::FUNDO_REGRAS},
        {"claro", tb::arquivo::CLARO},
        {"gameover", tb::arquivo::GAMEOVER},
        {"loading", tb::arquivo::LOADING},
        {"loading_bola", tb::arquivo::LOADING_BOLA},
        {"fonte", tb::arquivo::FONTE},
        {"musica", tb::arquivo::MUSICA},
        {"som_contagem", tb::arquivo::SOM_CONTAGEM},
        {"som_gameover", tb::arquivo::SOM_GAMEOVER},
        {"recorde", tb::arquivo::RECORDE},
    };
    j += "  \"arquivos\": {\n";
    const int n = sizeof arquivos / sizeof arquivos[0];
    for (int i = 0; i < n; ++i)
        j += std::string("    ") + texto(arquivos[i].chave) + ": " + texto(arquivos[i].arquivo) +
             (i < n - 1 ? ",\n" : "\n");
    j += "  },\n";
    j += "  \"todos_os_arquivos\": [";
    // The range loop has no index, so this flag keeps the comma away from the first item.
    bool primeiro = true;
    for (const char* a : tb::TODOS_OS_ARQUIVOS) {
        j += (primeiro ? "" : ", ") + texto(a);
        primeiro = false;
    }
    j += "]\n}\n";
    return j;
}

}  // namespace

// Exits with 0 on success, 1 when the file can't be opened or written, and 2 on a wrong argument
// count.
int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fprintf(stderr, "usage: manifesto ARQUIVO.json\n");
        return 2;
    }
    // Mode "w" empties an existing file at once, so a later failure doesn't leave the old manifest
    // in place.
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string j = manifesto();
    const bool ok = std::fwrite(j.data(), 1, j.size(), f) == j.size();
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result matters too: buffered bytes may reach the disk only here, so a full disk can show up
    // at this point.
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

// Checks the generated data against how the game uses it: every file is
// there and loads with Allegro, buttons are solid where they take clicks,
// the light shows on every pad, and sounds neither clip nor click; every
// language's pictures with text keep their text in its place; and the
// generator, run again over a game folder, leaves the record alone.
//
// Reads the game's working directory PASTA_JOGO (its catalogs in locale/)
// and runs the generator GERADOR; IDIOMAS_TRADUZIDOS and IMAGENS_COM_TEXTO
// name the languages with pictures of their own and those pictures (all
// set by the build). Headless: memory bitmaps only, no display and no
// sound device.
#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Figuras.h"
#include "Idioma.h"
#include "Integridade.h"
#include "Tabuleiro.h"
#include "catalogo.h"

namespace tb = tabuleiro;
namespace fs = std::filesystem;

// How a failing case names its button or pad: by its picture.
namespace tabuleiro {
void PrintTo(const Botao& b, std::ostream* os) { *os << b.imagem; }
void PrintTo(const Pad& p, std::ostream* os) { *os << p.imagem; }
}  // namespace tabuleiro

namespace {

// A test name from a data file's path: "images/novoJogo.png" -> "novoJogo_png",
// "images/de/novoJogo.png" -> "de_novoJogo_png".
std::string nomeDeTeste(const std::string& caminho) {
    const fs::path p(caminho);
    std::string nome = p.filename().string();
    const std::string pasta = p.parent_path().filename().string();
    if (!pasta.empty() && pasta != "images" && pasta != "sounds" && pasta != "fonts")
        nome = pasta + "_" + nome;
    for (char& c : nome)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return nome;
}

std::vector<std::string> palavras(const char* lista) {
    std::vector<std::string> r;
    std::istringstream s(lista);
    for (std::string p; s >> p;) r.push_back(p);
    return r;
}

// The languages with pictures of their own, and the game's own ("") first.
const std::vector<std::string>& idiomas() {
    static const std::vector<std::string> todos = [] {
        std::vector<std::string> r = {""};
        for (const std::string& l : palavras(IDIOMAS_TRADUZIDOS)) r.push_back(l);
        return r;
    }();
    return todos;
}

// One of the game's texts in `lingua` ("": its own), from the build's
// catalogs.
std::string traduzido(const std::string& lingua, const char* texto) {
    if (lingua.empty()) return texto;
    Catalogo catalogo;
    if (!catalogo.abre(std::string(PASTA_JOGO) + "/" + idioma::PASTA_LOCAL, lingua)) {
        ADD_FAILURE() << catalogo.erro();
        return texto;
    }
    return catalogo.traduz(texto);
}

// ---- Pictures ---------------------------------------------------------

// Premultiplied, as the game gets it from al_load_bitmap.
struct Pixel {
    float r, g, b, a;
};

struct Figura {
    int l = 0, h = 0;
    std::vector<Pixel> p;
    bool ok() const { return l > 0; }
    Pixel em(int x, int y) const { return p[size_t(y) * l + x]; }
};

Figura carrega(const std::string& caminho) {
    Figura f;
    ALLEGRO_BITMAP* b = al_load_bitmap(caminho.c_str());
    if (!b) return f;
    f.l = al_get_bitmap_width(b);
    f.h = al_get_bitmap_height(b);
    f.p.resize(size_t(f.l) * f.h);
    al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.l; ++x) {
            Pixel& px = f.p[size_t(y) * f.l + x];
            al_unmap_rgba_f(al_get_pixel(b, x, y), &px.r, &px.g, &px.b, &px.a);
        }
    al_unlock_bitmap(b);
    al_destroy_bitmap(b);
    return f;
}

float luma(const Pixel& p) { return 0.299f * p.r + 0.587f * p.g + 0.114f * p.b; }

// `cima` drawn over `r` with its top-left at (x, y), blended as the game does.
void compoeEm(Figura& r, const Figura& cima, int x, int y) {
    for (int j = 0; j < cima.h; ++j)
        for (int i = 0; i < cima.l; ++i) {
            if (x + i >= r.l || y + j >= r.h) continue;
            const Pixel s = cima.em(i, j);
            Pixel& d = r.p[size_t(y + j) * r.l + x + i];
            d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a),
                 s.a + d.a * (1 - s.a)};
        }
}

Figura compoe(Figura baixo, const Figura& cima, int x, int y) {
    compoeEm(baixo, cima, x, y);
    return baixo;
}

struct Media {
    float r = 0, g = 0, b = 0, luma = 0, lumaMaxima = 0;
};

// Over the window rectangle [x0, x1] x [y0, y1], inclusive.
Media media(const Figura& f, int x0, int y0, int x1, int y1) {
    Media m;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Pixel p = f.em(x, y);
            m.r += p.r;
            m.g += p.g;
            m.b += p.b;
            m.luma += luma(p);
            m.lumaMaxima = std::max(m.lumaMaxima, luma(p));
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    m.luma /= n;
    return m;
}

// ---- Every file -------------------------------------------------------

// Loads the file as the game does; false when Allegro cannot.
bool carregaComoOJogo(const std::string& a) {
    const std::string ext = fs::path(a).extension().string();
    if (ext == ".png" || ext == ".jpg") {
        // The game hands Allegro only pictures it finds whole.
        const auto dados = integridade::leArquivo(a);
        if (!dados || !figuras::figuraInteira(*dados)) return false;
        ALLEGRO_BITMAP* b = al_load_bitmap(a.c_str());
        al_destroy_bitmap(b);
        return b != nullptr;
    }
    if (ext == ".wav") {
        ALLEGRO_SAMPLE* s = al_load_sample(a.c_str());
        if (s) al_destroy_sample(s);
        return s != nullptr;
    }
    if (ext == ".ttf") {
        ALLEGRO_FONT* f = al_load_ttf_font(a.c_str(), tb::TAMANHO_PLACAR, 0);
        const bool escreve = f && al_get_text_width(f, "Fácil 0123456789") > 0;
        if (f) al_destroy_font(f);
        return escreve;
    }
    ADD_FAILURE() << "no way to load " << a;
    return false;
}

class Arquivo : public ::testing::TestWithParam<const char*> {};

TEST_P(Arquivo, ExisteECarregaComAllegro) {
    const std::string a = GetParam();
    std::error_code e;
    ASSERT_TRUE(fs::is_regular_file(a, e) && fs::file_size(a, e) > 0)
        << a << " is missing or empty";
    EXPECT_TRUE(carregaComoOJogo(a)) << a << " does not load with Allegro";
}

INSTANTIATE_TEST_SUITE_P(Arquivos, Arquivo, ::testing::ValuesIn(tb::TODOS_OS_ARQUIVOS),
                         [](const auto& info) { return nomeDeTeste(info.param); });

// The font stays fonts-liberation's, with its licence: a link, not a copy.
TEST(Arquivos, AFonteEhUmLinkParaADoSistema) {
    std::error_code e;
    ASSERT_TRUE(fs::is_symlink(tb::arquivo::FONTE, e)) << tb::arquivo::FONTE << " is not a link";
    EXPECT_EQ(fs::read_symlink(tb::arquivo::FONTE, e), fs::path(FONTE_DO_JOGO));
    EXPECT_FALSE(fs::exists("fonts/LICENSE", e)) << "fonts-liberation's licence was copied";
}

TEST(Arquivos, PastaDoRecordeExiste) { EXPECT_TRUE(fs::is_directory("recordes")); }

// ---- Sizes ------------------------------------------------------------

struct Tamanho {
    const char* arquivo;
    int l, h;           // 0: any
    tb::Ponto desenho;  // must fit in the window from here
};

std::vector<Tamanho> tamanhos() {
    std::vector<Tamanho> casos = {
        {tb::arquivo::FUNDO_MENU, tb::LARGURA, tb::ALTURA, tb::ORIGEM},
        {tb::arquivo::FUNDO_TABULEIRO, tb::LARGURA, tb::ALTURA, tb::ORIGEM},
        {tb::arquivo::FUNDO_REGRAS, tb::LARGURA, tb::ALTURA, tb::ORIGEM},
        {tb::arquivo::LOADING, tb::LARGURA, tb::ALTURA, tb::ORIGEM},
        {tb::arquivo::GAMEOVER, 0, 0, tb::GAMEOVER},
        {tb::arquivo::LOADING_BOLA, 0, 0, {tb::BOLA_X_FINAL, tb::BOLA_Y}},
    };
    // A pad and its light fill the pad's hit rectangle exactly.
    for (const tb::Pad& p : tb::PADS) {
        casos.push_back({p.imagem, p.alvo.largura(), p.alvo.altura(), p.desenho});
        casos.push_back({tb::arquivo::CLARO, p.alvo.largura(), p.alvo.altura(), p.luz});
    }
    return casos;
}

void PrintTo(const Tamanho& t, std::ostream* os) {
    *os << t.arquivo << " at " << t.desenho.x << "," << t.desenho.y;
}

class Medida : public ::testing::TestWithParam<Tamanho> {};

TEST_P(Medida, TemOTamanhoECabeNaJanela) {
    const Tamanho& c = GetParam();
    const Figura f = carrega(c.arquivo);
    ASSERT_TRUE(f.ok()) << c.arquivo << " does not load";
    if (c.l) {
        EXPECT_EQ(f.l, c.l) << c.arquivo;
        EXPECT_EQ(f.h, c.h) << c.arquivo;
    }
    EXPECT_LE(c.desenho.x + f.l, tb::LARGURA) << c.arquivo << " drawn at x " << c.desenho.x;
    EXPECT_LE(c.desenho.y + f.h, tb::ALTURA) << c.arquivo << " drawn at y " << c.desenho.y;
}

INSTANTIATE_TEST_SUITE_P(Tamanhos, Medida, ::testing::ValuesIn(tamanhos()), [](const auto& info) {
    return nomeDeTeste(info.param.arquivo) + "_em_" + std::to_string(int(info.param.desenho.x)) +
           "_" + std::to_string(int(info.param.desenho.y));
});

TEST(Tamanhos, IconeQuadradoDePeloMenos32) {
    const Figura icone = carrega(tb::arquivo::ICONE);
    ASSERT_TRUE(icone.ok());
    EXPECT_EQ(icone.l, icone.h);
    EXPECT_GE(icone.l, 32);
}

// The web app's maskable icons: opaque to the edges (a launcher shows a
// see-through pixel as black), nothing but the plate outside the circle of
// 40 % of the side that every launcher's cut keeps, and a pad in each
// quarter inside it.
TEST(Tamanhos, IconeMascaravelCheioComOsPadsNoCirculoSeguro) {
    char modelo[] = "/tmp/cromavel-icones-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr) << "cannot make a temporary folder";
    const fs::path pasta = modelo;
    std::string comando = "\"";
    comando += GERADOR;
    comando += "\" --mascaravel \"";
    comando += pasta.string();
    comando += "\" 192 512";
    ASSERT_EQ(std::system(comando.c_str()), 0);  // NOLINT(cert-env33-c)
    for (const int t : {192, 512}) {
        SCOPED_TRACE(t);
        std::string lado = std::to_string(t);
        lado += 'x';
        lado += std::to_string(t);
        const Figura f = carrega((pasta / lado / "apps/cromavel-mascaravel.png").string());
        ASSERT_TRUE(f.ok());
        ASSERT_EQ(f.l, t);
        ASSERT_EQ(f.h, t);
        const Pixel placa = f.em(0, 0);
        const auto igual = [](Pixel a, Pixel b) {
            return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f &&
                   std::fabs(a.b - b.b) < 0.01f;
        };
        int transparentes = 0, foraDaPlaca = 0;
        int pads[2][2] = {};
        const float centro = t / 2.0f, raio = 0.4f * t;
        for (int y = 0; y < t; ++y)
            for (int x = 0; x < t; ++x) {
                const Pixel p = f.em(x, y);
                if (p.a < 0.999f) ++transparentes;
                if (igual(p, placa)) continue;
                if (std::hypot(x + 0.5f - centro, y + 0.5f - centro) > raio)
                    ++foraDaPlaca;
                else
                    ++pads[y < centro][x < centro];
            }
        EXPECT_EQ(transparentes, 0);
        EXPECT_EQ(foraDaPlaca, 0) << "pixels of the pads outside the safe circle";
        for (const auto& linha : pads)
            for (const int n : linha) EXPECT_GT(n, t * t / 40) << "a quarter without its pad";
    }
    fs::remove_all(pasta);
}

// ---- Buttons ----------------------------------------------------------

// Those drawn over the menu's background (the menu and the difficulty
// choice); Voltar is drawn over the rules and the board.
const tb::Botao BOTOES_DO_MENU[] = {tb::NOVO_JOGO,
                                    tb::REGRAS,
                                    tb::SAIR,
                                    tb::REINICIAR_RECORDE,
                                    tb::DIFICULDADES[0].botao,
                                    tb::DIFICULDADES[1].botao,
                                    tb::DIFICULDADES[2].botao};

// A button in one language: its picture in that language's folder.
struct BotaoNoIdioma {
    tb::Botao botao;
    std::string lingua;
    std::string arquivo() const { return idioma::noIdioma(botao.imagem, lingua); }
};

void PrintTo(const BotaoNoIdioma& b, std::ostream* os) { *os << b.arquivo(); }

std::vector<BotaoNoIdioma> emTodosOsIdiomas(const std::vector<tb::Botao>& botoes) {
    std::vector<BotaoNoIdioma> r;
    for (const std::string& lingua : idiomas())
        for (const tb::Botao& b : botoes) r.push_back({b, lingua});
    return r;
}

class Botao : public ::testing::TestWithParam<BotaoNoIdioma> {
protected:
    void SetUp() override {
        f = carrega(imagem);
        ASSERT_TRUE(f.ok()) << imagem << " does not load";
    }
    // The picture's pixel under window point (x, y), if it covers it.
    bool cobre(int x, int y) const { return x - dx < f.l && y - dy < f.h; }
    Pixel em(int x, int y) const { return f.em(x - dx, y - dy); }

    const tb::Botao& b = GetParam().botao;
    const std::string imagem = GetParam().arquivo();
    const int dx = int(b.desenho.x), dy = int(b.desenho.y);
    Figura f;
};

TEST_P(Botao, CobreOAlvoInteiroECabeNaJanela) {
    EXPECT_TRUE(b.alvo.x0 >= dx && b.alvo.y0 >= dy && b.alvo.x1 < dx + f.l && b.alvo.y1 < dy + f.h)
        << imagem << " reaches over its whole hit rectangle";
    EXPECT_TRUE(dx + f.l <= tb::LARGURA && dy + f.h <= tb::ALTURA)
        << imagem << " fits in the window";
}

TEST_P(Botao, OpacoOndeRecebeCliques) {
    int buracos = 0, primeiroX = -1, primeiroY = -1;
    for (int y = b.alvo.y0; y <= b.alvo.y1; ++y)
        for (int x = b.alvo.x0; x <= b.alvo.x1; ++x) {
            if (cobre(x, y) && em(x, y).a >= 250 / 255.0f) continue;
            if (buracos++ == 0) primeiroX = x, primeiroY = y;
        }
    EXPECT_EQ(buracos, 0) << imagem << " has see-through pixels in its hit rectangle, the first at "
                          << primeiroX << "," << primeiroY;
}

// A face, not a filled box: the label shows in a second colour.
TEST_P(Botao, RotuloComContraste) {
    float menor = 1, maior = 0;
    for (int y = b.alvo.y0; y <= b.alvo.y1; ++y)
        for (int x = b.alvo.x0; x <= b.alvo.x1; ++x)
            if (cobre(x, y)) {
                menor = std::min(menor, luma(em(x, y)));
                maior = std::max(maior, luma(em(x, y)));
            }
    EXPECT_GT(maior - menor, 0.5f) << imagem;
}

// The label, in white on the face, inside the hit rectangle with room to
// spare, and not set so small it is hard to read. Labels are centred, so
// one running past the face does so on the right and at the bottom too;
// the top and left edges of the face catch the light, near-white as well,
// and are not looked at.
TEST_P(Botao, RotuloInteiroELegivelNoAlvo) {
    constexpr int BRILHO = 5, FOLGA_DIREITA = 3, FOLGA_ABAIXO = 2, ALTURA_MINIMA = 10;
    int x0 = tb::LARGURA, y0 = tb::ALTURA, x1 = -1, y1 = -1;
    for (int y = b.alvo.y0 + BRILHO; y < dy + f.h; ++y)
        for (int x = b.alvo.x0 + BRILHO; x < dx + f.l; ++x) {
            const Pixel p = em(x, y);
            if (p.a < 0.99f || std::min({p.r, p.g, p.b}) < 0.8f) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << imagem << " shows no label";
    EXPECT_TRUE(x1 <= b.alvo.x1 - FOLGA_DIREITA && y1 <= b.alvo.y1 - FOLGA_ABAIXO)
        << imagem << "'s label spans x " << x0 << ".." << x1 << ", y " << y0 << ".." << y1
        << ": it reaches the edge of the hit rectangle " << b.alvo.x1 << ", " << b.alvo.y1;
    EXPECT_GE(y1 - y0 + 1, ALTURA_MINIMA) << imagem << "'s label is set too small";
}

std::string nomeDoBotao(const ::testing::TestParamInfo<BotaoNoIdioma>& info) {
    return nomeDeTeste(info.param.arquivo());
}

INSTANTIATE_TEST_SUITE_P(Botoes, Botao,
                         ::testing::ValuesIn(emTodosOsIdiomas({std::begin(BOTOES_DO_MENU),
                                                               std::end(BOTOES_DO_MENU)})),
                         nomeDoBotao);
INSTANTIATE_TEST_SUITE_P(Voltar, Botao, ::testing::ValuesIn(emTodosOsIdiomas({tb::VOLTAR})),
                         nomeDoBotao);

// ---- Pads and their light ---------------------------------------------

// The colour each pad must read as, with `folga` to spare over the rest.
bool parece(int cor, const Media& m, float folga) {
    switch (cor) {
        case tb::VERDE: return m.g > m.r + folga && m.g > m.b + folga;
        case tb::VERMELHO: return m.r > m.g + folga && m.r > m.b + folga;
        case tb::AMARELO: return m.r > m.b + folga && m.g > m.b + folga;
        default: return m.b > m.r + folga && m.b > m.g + folga;
    }
}

// A pad as the board shows it, dark and under the light: the means over the pad.
struct PadNoTabuleiro {
    bool ok = false;
    Media apagado, aceso;
};

PadNoTabuleiro padNoTabuleiro(const tb::Pad& pad) {
    PadNoTabuleiro r;
    const Figura tabuleiro = carrega(tb::arquivo::FUNDO_TABULEIRO);
    const Figura claro = carrega(tb::arquivo::CLARO);
    const Figura f = carrega(pad.imagem);
    if (!tabuleiro.ok() || !claro.ok() || !f.ok()) return r;
    const int x = int(pad.desenho.x), y = int(pad.desenho.y);
    const Figura apagado = compoe(tabuleiro, f, x, y);
    const Figura aceso = compoe(apagado, claro, int(pad.luz.x), int(pad.luz.y));
    r.apagado = media(apagado, x, y, x + f.l - 1, y + f.h - 1);
    r.aceso = media(aceso, x, y, x + f.l - 1, y + f.h - 1);
    r.ok = true;
    return r;
}

class Pad : public ::testing::TestWithParam<tb::Pad> {};

TEST_P(Pad, TemASuaCorEALuzOClareiaSemApagala) {
    const tb::Pad& pad = GetParam();
    const PadNoTabuleiro p = padNoTabuleiro(pad);
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(parece(pad.cor, p.apagado, 0.15f)) << pad.imagem << " does not read as its colour";
    EXPECT_GE(p.aceso.luma, 1.25f * p.apagado.luma)
        << "the light raises " << pad.imagem << "'s brightness by a quarter";
    EXPECT_TRUE(parece(pad.cor, p.aceso, 0.03f))
        << pad.imagem << " no longer reads as its colour when lit";
}

INSTANTIATE_TEST_SUITE_P(Pads, Pad, ::testing::ValuesIn(tb::PADS),
                         [](const auto& info) { return nomeDeTeste(info.param.imagem); });

// The light marking drawn on a pad: the bright half of its middle.
std::vector<bool> marca(const Figura& f) {
    const int x0 = f.l / 5, x1 = f.l - f.l / 5, y0 = f.h / 5, y1 = f.h - f.h / 5;
    float menor = 1, maior = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            menor = std::min(menor, luma(f.em(x, y)));
            maior = std::max(maior, luma(f.em(x, y)));
        }
    std::vector<bool> m;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m.push_back(luma(f.em(x, y)) > (menor + maior) / 2);
    return m;
}

// Colour-blind players tell the pads apart by their markings.
TEST(Pads, CadaUmComUmaFormaPropria) {
    std::vector<std::pair<const char*, std::vector<bool>>> marcas;
    for (const tb::Pad& pad : tb::PADS) {
        const Figura f = carrega(pad.imagem);
        ASSERT_TRUE(f.ok()) << pad.imagem;
        marcas.push_back({pad.imagem, marca(f)});
    }
    for (size_t i = 0; i < marcas.size(); ++i)
        for (size_t j = i + 1; j < marcas.size(); ++j) {
            const auto& a = marcas[i].second;
            const auto& b = marcas[j].second;
            int uniao = 0, diferentes = 0;
            for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
                uniao += a[k] || b[k];
                diferentes += a[k] != b[k];
            }
            const float parte = uniao ? float(diferentes) / uniao : 0;
            EXPECT_GT(parte, 0.2f) << marcas[i].first << " and " << marcas[j].first
                                   << " bear the same shape: share of the marking that differs";
        }
}

// ---- The board pictured on the menu -----------------------------------

// Hue in degrees, 0 to 360.
float matiz(float r, float g, float b) {
    const float maior = std::max({r, g, b}), croma = maior - std::min({r, g, b});
    if (croma <= 0) return 0;
    float h = maior == r ? (g - b) / croma : maior == g ? (b - r) / croma + 2 : (r - g) / croma + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

// A connected area of one colour: size, centre, mean lightness, extent.
struct Mancha {
    int n = 0;
    float cx = 0, cy = 0, luma = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

std::ostream& operator<<(std::ostream& os, const Mancha& m) {
    return os << m.n << " px in " << m.x0 << "," << m.y0 << " to " << m.x1 << "," << m.y1
              << ", lightness " << m.luma;
}

// The largest 8-connected area of pixels coloured enough to have a hue, and
// of the hue `alvo` give or take 15 degrees; pale tints of it count too,
// as a lit pad turns pale.
Mancha maiorMancha(const Figura& f, float alvo) {
    auto daCor = [&](int i) {
        const Pixel& p = f.p[size_t(i)];
        const float maior = std::max({p.r, p.g, p.b}), menor = std::min({p.r, p.g, p.b});
        if (maior < 0.25f || maior - menor < 0.12f) return false;
        const float d = std::fabs(matiz(p.r, p.g, p.b) - alvo);
        return std::min(d, 360 - d) <= 15;
    };
    std::vector<char> visto(f.p.size(), 0);
    std::vector<int> pilha;
    Mancha maior;
    for (int inicio = 0; inicio < int(f.p.size()); ++inicio) {
        if (visto[size_t(inicio)] || !daCor(inicio)) continue;
        Mancha m;
        m.x0 = f.l, m.y0 = f.h, m.x1 = -1, m.y1 = -1;
        double sx = 0, sy = 0, sl = 0;
        visto[size_t(inicio)] = 1;
        pilha.push_back(inicio);
        while (!pilha.empty()) {
            const int i = pilha.back(), x = i % f.l, y = i / f.l;
            pilha.pop_back();
            ++m.n;
            sx += x;
            sy += y;
            sl += luma(f.p[size_t(i)]);
            m.x0 = std::min(m.x0, x), m.y0 = std::min(m.y0, y);
            m.x1 = std::max(m.x1, x), m.y1 = std::max(m.y1, y);
            for (int vy = std::max(0, y - 1); vy <= std::min(f.h - 1, y + 1); ++vy)
                for (int vx = std::max(0, x - 1); vx <= std::min(f.l - 1, x + 1); ++vx) {
                    const int j = vy * f.l + vx;
                    if (visto[size_t(j)] || !daCor(j)) continue;
                    visto[size_t(j)] = 1;
                    pilha.push_back(j);
                }
        }
        m.cx = float(sx / m.n), m.cy = float(sy / m.n), m.luma = float(sl / m.n);
        if (m.n > maior.n) maior = m;
    }
    return maior;
}

// Where the menu's background shows each pad, in PADS' order: the largest
// area in the hue of the pad's own picture.
std::vector<Mancha> padsNoMenu() {
    const Figura menu = carrega(tb::arquivo::FUNDO_MENU);
    std::vector<Mancha> manchas;
    for (const tb::Pad& pad : tb::PADS) {
        const Figura f = carrega(pad.imagem);
        if (!menu.ok() || !f.ok()) {
            ADD_FAILURE() << tb::arquivo::FUNDO_MENU << " or " << pad.imagem << " does not load";
            return {};
        }
        const Media cor = media(f, 0, 0, f.l - 1, f.h - 1);
        manchas.push_back(maiorMancha(menu, matiz(cor.r, cor.g, cor.b)));
    }
    return manchas;
}

// The menu shows the board as a picture, not as a control: its four pads
// in the board's layout, and none lighter than the others by even half of
// what the game's light adds to a pad, so none of them reads as lit.
TEST(FundoDoMenu, MostraOTabuleiroSemPadAceso) {
    const std::vector<Mancha> manchas = padsNoMenu();
    ASSERT_EQ(manchas.size(), 4u);
    float subida = 10;
    for (const tb::Pad& pad : tb::PADS) {
        const PadNoTabuleiro p = padNoTabuleiro(pad);
        ASSERT_TRUE(p.ok) << pad.imagem;
        subida = std::min(subida, p.aceso.luma / p.apagado.luma);
    }

    // Pads side by side on the board lie side by side in the picture (the
    // picture may lean), pads one above the other one above the other.
    auto ordem = [](float noJogo, float naFigura) {
        return noJogo == 0 || (noJogo > 0) == (naFigura > 0);
    };
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) {
            const float jx = tb::PADS[i].desenho.x - tb::PADS[j].desenho.x;
            const float jy = tb::PADS[i].desenho.y - tb::PADS[j].desenho.y;
            const float fx = manchas[i].cx - manchas[j].cx, fy = manchas[i].cy - manchas[j].cy;
            EXPECT_TRUE(ordem(jx, fx) && ordem(jy, fy) &&
                        (jx != 0 || std::fabs(fx) < std::fabs(fy)) &&
                        (jy != 0 || std::fabs(fy) < std::fabs(fx)))
                << "the menu does not show " << tb::PADS[i].imagem << " (" << manchas[i] << ") and "
                << tb::PADS[j].imagem << " (" << manchas[j] << ") placed as on the board";
        }

    const auto [escura, clara] =
        std::minmax_element(manchas.begin(), manchas.end(),
                            [](const Mancha& a, const Mancha& b) { return a.luma < b.luma; });
    EXPECT_LT(clara->luma, escura->luma * (1 + (subida - 1) / 2))
        << "on the menu, the pad " << tb::PADS[clara - manchas.begin()].imagem << " (" << *clara
        << ") looks lit beside " << tb::PADS[escura - manchas.begin()].imagem << " (" << *escura
        << "); the game's light makes a pad " << subida << " times as light";
}

// A pictured pad under a button would look like part of it.
TEST(FundoDoMenu, PadsDesenhadosLongeDosBotoes) {
    const std::vector<Mancha> manchas = padsNoMenu();
    ASSERT_EQ(manchas.size(), 4u);
    for (const tb::Botao& b : BOTOES_DO_MENU) {
        const Figura f = carrega(b.imagem);
        ASSERT_TRUE(f.ok()) << b.imagem;
        const int x0 = int(b.desenho.x), y0 = int(b.desenho.y), x1 = x0 + f.l - 1,
                  y1 = y0 + f.h - 1;
        for (size_t i = 0; i < 4; ++i) {
            const Mancha& m = manchas[i];
            EXPECT_TRUE(m.x1 < x0 || m.x0 > x1 || m.y1 < y0 || m.y0 > y1)
                << "the menu pictures " << tb::PADS[i].imagem << " (" << m << ") under "
                << b.imagem;
        }
    }
}

// ---- Areas of the backgrounds that other things are drawn over --------

// A text the game writes over the board, in the board's language: a label
// (translated) or a number.
struct Texto {
    tb::Ponto canto;  // right end, top
    const char* exemplo;
    bool traduzido;
    std::string lingua;
    std::string nome;
};

void PrintTo(const Texto& t, std::ostream* os) { *os << t.exemplo << " in '" << t.lingua << "'"; }

class Placar : public ::testing::TestWithParam<Texto> {};

TEST_P(Placar, EscuroAtrasDoTextoBranco) {
    const Texto& t = GetParam();
    const std::string texto = t.traduzido ? traduzido(t.lingua, t.exemplo) : t.exemplo;
    const std::string arquivo = idioma::noIdioma(tb::arquivo::FUNDO_TABULEIRO, t.lingua);
    ALLEGRO_FONT* fonte = al_load_ttf_font(tb::arquivo::FONTE, tb::TAMANHO_PLACAR, 0);
    const Figura tabuleiro = carrega(arquivo);
    ASSERT_TRUE(fonte && tabuleiro.ok());
    const int x1 = int(t.canto.x), y0 = int(t.canto.y);
    const int x0 = x1 - al_get_text_width(fonte, texto.c_str()),
              y1 = y0 + al_get_font_line_height(fonte);
    al_destroy_font(fonte);
    EXPECT_LT(media(tabuleiro, x0, y0, x1, y1).lumaMaxima, 0.3f)
        << arquivo << " behind the score text '" << texto << "' is too bright";
}

std::vector<Texto> textosDoPlacar() {
    std::vector<Texto> r;
    for (const std::string& l : idiomas()) {
        const std::string prefixo = l.empty() ? "" : l + "_";
        r.push_back({tb::ROTULO_RECORDE, "RECORDE:", true, l, prefixo + "RotuloDoRecorde"});
        r.push_back({tb::VALOR_RECORDE, "8888", false, l, prefixo + "ValorDoRecorde"});
        r.push_back({tb::ROTULO_PONTOS, "PONTOS:", true, l, prefixo + "RotuloDosPontos"});
        r.push_back({tb::VALOR_PONTOS, "8888", false, l, prefixo + "ValorDosPontos"});
    }
    return r;
}

INSTANTIATE_TEST_SUITE_P(AreasLivres, Placar, ::testing::ValuesIn(textosDoPlacar()),
                         [](const auto& info) { return info.param.nome; });

// Each label has its mark (the star, the four squares) just left of it, in
// the board of the label's language.
class Marca : public ::testing::TestWithParam<Texto> {};

TEST_P(Marca, LogoAntesDoRotulo) {
    const Texto& t = GetParam();
    const std::string texto = traduzido(t.lingua, t.exemplo);
    const std::string arquivo = idioma::noIdioma(tb::arquivo::FUNDO_TABULEIRO, t.lingua);
    ALLEGRO_FONT* fonte = al_load_ttf_font(tb::arquivo::FONTE, tb::TAMANHO_PLACAR, 0);
    const Figura tabuleiro = carrega(arquivo);
    ASSERT_TRUE(fonte && tabuleiro.ok());
    const int rotulo = int(t.canto.x) - al_get_text_width(fonte, texto.c_str());
    const int y0 = int(t.canto.y), y1 = y0 + al_get_font_line_height(fonte);
    al_destroy_font(fonte);
    // The mark: bright colour on the dark panel, left of the label.
    int fim = -1;
    for (int y = y0; y <= y1; ++y)
        for (int x = 600; x < rotulo; ++x) {
            const Pixel p = tabuleiro.em(x, y);
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 0.35f && luma(p) > 0.25f)
                fim = std::max(fim, x);
        }
    ASSERT_GE(fim, 0) << arquivo << " has no mark left of '" << texto << "'";
    EXPECT_TRUE(rotulo - fim >= 4 && rotulo - fim <= 18)
        << arquivo << "'s mark ends at x " << fim << ", the label '" << texto << "' starts at "
        << rotulo;
}

std::vector<Texto> rotulosDoPlacar() {
    std::vector<Texto> r;
    for (const Texto& t : textosDoPlacar())
        if (t.traduzido) r.push_back(t);
    return r;
}

INSTANTIATE_TEST_SUITE_P(AreasLivres, Marca, ::testing::ValuesIn(rotulosDoPlacar()),
                         [](const auto& info) { return info.param.nome; });

class Regras : public ::testing::TestWithParam<std::string> {};

TEST_P(Regras, DeixamOCantoDoVoltarLivreEOTextoLegivel) {
    const Figura regras = carrega(idioma::noIdioma(tb::arquivo::FUNDO_REGRAS, GetParam()));
    ASSERT_TRUE(regras.ok());
    const tb::Ponto v = tb::VOLTAR.desenho;
    const Media canto = media(regras, int(v.x) - 5, int(v.y) - 5, tb::LARGURA - 1, tb::ALTURA - 1);
    EXPECT_LT(canto.lumaMaxima - canto.luma, 0.15f)
        << "the rules leave the back button's corner free";
    const Media texto = media(regras, 40, 100, 760, 500);
    EXPECT_GT(texto.lumaMaxima - texto.luma, 0.6f)
        << "the rules text stands out from its background";
}

std::string nomeDoIdioma(const ::testing::TestParamInfo<std::string>& info) {
    return info.param.empty() ? "pt" : info.param;
}

INSTANTIATE_TEST_SUITE_P(AreasLivres, Regras, ::testing::ValuesIn(idiomas()), nomeDoIdioma);

// The ball bar must show against the groove it fills.
TEST(AreasLivres, BarraDeBolasApareceNoTrilho) {
    const Figura carregando = carrega(tb::arquivo::LOADING);
    const Figura bola = carrega(tb::arquivo::LOADING_BOLA);
    ASSERT_TRUE(carregando.ok() && bola.ok());
    Figura barra = carregando;
    for (int x = tb::BOLA_X_INICIAL + 1; x <= tb::BOLA_X_FINAL; ++x)
        compoeEm(barra, bola, x, tb::BOLA_Y);
    const int y = tb::BOLA_Y + bola.h / 2, x1 = tb::BOLA_X_FINAL + bola.l - 1;
    const Media trilho = media(carregando, tb::BOLA_X_INICIAL + 1, y - 2, x1, y + 2);
    const Media cheia = media(barra, tb::BOLA_X_INICIAL + 1, y - 2, x1, y + 2);
    EXPECT_GT(cheia.luma, trilho.luma + 0.25f);
}

// ---- The pictures with text in every language -------------------------

// Each language's folder holds the pictures with text, each the size of
// the game's own, which the places and hit rectangles are made for.
// The build's tools read each catalog from its file, whatever locales the
// machine has: the right texts and language, and a broken file refused.
TEST(Traducoes, CatalogoLidoDoArquivo) {
    const std::string catalogos = std::string(PASTA_JOGO) + "/" + idioma::PASTA_LOCAL;
    Catalogo de;
    ASSERT_TRUE(de.abre(catalogos, "de")) << de.erro();
    EXPECT_EQ(de.lingua(), "de");
    EXPECT_STREQ(de.traduz("Regras"), "Regeln");
    EXPECT_STREQ(de.traduz("not one of the game's texts"), "not one of the game's texts");

    char modelo[] = "/tmp/cromavel-catalogo-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr) << "cannot make a temporary folder";
    const fs::path pasta = fs::path(modelo) / "xx" / "LC_MESSAGES";
    fs::create_directories(pasta);
    std::string inteiro;
    {
        std::ifstream original(catalogos + "/de/LC_MESSAGES/" + idioma::DOMINIO + ".mo",
                               std::ios::binary);
        inteiro.assign(std::istreambuf_iterator<char>(original), std::istreambuf_iterator<char>());
    }
    const struct {
        const char* nome;
        std::string conteudo;
    } quebrados[] = {
        {"empty", ""},
        {"not a catalog", "Regras=Regeln\n"},
        {"cut short", inteiro.substr(0, inteiro.size() / 2)},
    };
    for (const auto& q : quebrados) {
        SCOPED_TRACE(q.nome);
        std::ofstream(pasta / (std::string(idioma::DOMINIO) + ".mo"), std::ios::binary)
            << q.conteudo;
        Catalogo c;
        EXPECT_FALSE(c.abre(modelo, "xx"));
        EXPECT_STREQ(c.traduz("Regras"), "Regras");
    }
    fs::remove_all(modelo);
}

TEST(Traducoes, CadaIdiomaTemAsFigurasComTextoNoTamanhoDasOriginais) {
    std::set<std::string> esperadas;
    for (const std::string& nome : palavras(IMAGENS_COM_TEXTO)) esperadas.insert(nome);
    ASSERT_FALSE(palavras(IDIOMAS_TRADUZIDOS).empty());
    for (const std::string& lingua : palavras(IDIOMAS_TRADUZIDOS)) {
        SCOPED_TRACE(lingua);
        std::set<std::string> achadas;
        std::error_code e;
        for (const auto& entrada : fs::directory_iterator(fs::path("images") / lingua, e))
            achadas.insert(entrada.path().filename().string());
        EXPECT_EQ(achadas, esperadas);
        for (const std::string& nome : esperadas) {
            const Figura original = carrega((fs::path("images") / nome).string());
            const Figura traduzida = carrega((fs::path("images") / lingua / nome).string());
            ASSERT_TRUE(original.ok() && traduzida.ok()) << nome;
            EXPECT_TRUE(traduzida.l == original.l && traduzida.h == original.h) << nome;
        }
    }
}

// Where a picture's text may lie, in the picture's own pixels: everywhere
// else a translated picture is the game's own, so no text of any language
// runs into a neighbour or past an edge. Rectangles are inclusive.
struct Lugar {
    const char* arquivo;
    std::vector<tb::Retangulo> texto;
};

std::vector<Lugar> lugares() {
    std::vector<Lugar> r = {
        // The subtitle, between the title and the buttons.
        {tb::arquivo::FUNDO_MENU, {{20, 170, 779, 236}}},
        // The motto, right of the pads' plate; the panel's marks, left of
        // its labels and inside it.
        {tb::arquivo::FUNDO_TABULEIRO, {{430, 262, 789, 420}, {603, 9, 791, 137}}},
        // Under the groove the loading bar fills.
        {tb::arquivo::LOADING, {{20, 312, 779, 368}}},
        // Inside the banner's frame, above the four shapes.
        {tb::arquivo::GAMEOVER, {{20, 15, 579, 135}}},
        // Clear of the sides and of the back button's row.
        {tb::arquivo::FUNDO_REGRAS, {{20, 5, 779, int(tb::VOLTAR.desenho.y) - 8}}},
    };
    // A button's label: on its face, inside its hit rectangle.
    const tb::Botao botoes[] = {tb::NOVO_JOGO,
                                tb::REGRAS,
                                tb::SAIR,
                                tb::REINICIAR_RECORDE,
                                tb::DIFICULDADES[0].botao,
                                tb::DIFICULDADES[1].botao,
                                tb::DIFICULDADES[2].botao,
                                tb::VOLTAR};
    for (const tb::Botao& b : botoes) {
        const int dx = int(b.desenho.x), dy = int(b.desenho.y);
        r.push_back({b.imagem, {{b.alvo.x0 - dx, b.alvo.y0 - dy, b.alvo.x1 - dx, b.alvo.y1 - dy}}});
    }
    return r;
}

struct LugarNoIdioma {
    Lugar lugar;
    std::string lingua;
};

void PrintTo(const LugarNoIdioma& l, std::ostream* os) {
    *os << idioma::noIdioma(l.lugar.arquivo, l.lingua);
}

std::vector<LugarNoIdioma> lugaresNosIdiomas() {
    std::vector<LugarNoIdioma> r;
    for (const std::string& lingua : palavras(IDIOMAS_TRADUZIDOS))
        for (const Lugar& l : lugares()) r.push_back({l, lingua});
    return r;
}

class TextoNoLugar : public ::testing::TestWithParam<LugarNoIdioma> {};

TEST_P(TextoNoLugar, ForaDoLugarDoTextoIgualAoOriginal) {
    const Lugar& lugar = GetParam().lugar;
    const std::string traduzida = idioma::noIdioma(lugar.arquivo, GetParam().lingua);
    const Figura a = carrega(lugar.arquivo), b = carrega(traduzida);
    ASSERT_TRUE(a.ok() && b.ok() && a.l == b.l && a.h == b.h) << traduzida;
    // JPEG codes 16 px blocks on their own; a block the text reaches may
    // change whole, and its colour bleeds a pixel further when decoded.
    const bool jpeg = fs::path(lugar.arquivo).extension() == ".jpg";
    const int bloco = jpeg ? 16 : 1, sangria = jpeg ? 1 : 0;
    auto livre = [&](int x, int y) {
        for (const tb::Retangulo& r : lugar.texto) {
            const int x0 = r.x0 / bloco * bloco - sangria, y0 = r.y0 / bloco * bloco - sangria;
            const int x1 = (r.x1 / bloco + 1) * bloco - 1 + sangria,
                      y1 = (r.y1 / bloco + 1) * bloco - 1 + sangria;
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) return false;
        }
        return true;
    };
    // Less than the eye sees: a descender's soft shadow may reach a pixel
    // past a low hit rectangle by a level or two.
    const float tolerancia = (jpeg ? 6 : 4) / 255.0f;
    int diferentes = 0, px = -1, py = -1;
    float maior = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.l; ++x) {
            if (!livre(x, y)) continue;
            const Pixel p = a.em(x, y), q = b.em(x, y);
            const float d = std::max({std::fabs(p.r - q.r), std::fabs(p.g - q.g),
                                      std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
            if (d <= tolerancia) continue;
            if (d > maior) maior = d, px = x, py = y;
            ++diferentes;
        }
    EXPECT_EQ(diferentes, 0) << traduzida << " differs from " << lugar.arquivo << " at "
                             << diferentes << " pixels outside its text's place, most at " << px
                             << "," << py << " (by " << maior * 255 << " levels)";
}

INSTANTIATE_TEST_SUITE_P(Traducoes, TextoNoLugar, ::testing::ValuesIn(lugaresNosIdiomas()),
                         [](const auto& info) {
                             return nomeDeTeste(
                                 idioma::noIdioma(info.param.lugar.arquivo, info.param.lingua));
                         });

// ---- Sounds -----------------------------------------------------------

struct Audio {
    std::vector<float> v;
    unsigned taxa = 0;
};

// 16-bit mono samples as -1..1; empty, with a failure, for anything else.
Audio leSom(const char* caminho) {
    Audio a;
    ALLEGRO_SAMPLE* s = al_load_sample(caminho);
    if (!s) {
        ADD_FAILURE() << caminho << " does not load";
        return a;
    }
    if (al_get_sample_depth(s) != ALLEGRO_AUDIO_DEPTH_INT16 ||
        al_get_sample_channels(s) != ALLEGRO_CHANNEL_CONF_1) {
        ADD_FAILURE() << caminho << " is not 16-bit mono";
    } else {
        a.taxa = al_get_sample_frequency(s);
        const int16_t* d = static_cast<const int16_t*>(al_get_sample_data(s));
        a.v.resize(al_get_sample_length(s));
        for (size_t i = 0; i < a.v.size(); ++i) a.v[i] = d[i] / 32768.0f;
    }
    al_destroy_sample(s);
    return a;
}

// Pitch by autocorrelation over the middle of the sound: the shortest lag
// (30..1000 Hz) that matches nearly as well as the best one, so a tone is not
// mistaken for its octave below.
float frequencia(const std::vector<float>& v, unsigned taxa) {
    const size_t menor = taxa / 1000, maior = taxa / 30;
    if (v.size() < 4 * maior) return 0;
    const size_t ini = v.size() / 4, n = std::min(v.size() - ini - maior - 1, size_t(taxa / 2));
    std::vector<double> r(maior + 2, 0.0);
    double melhor = 0;
    for (size_t l = menor - 1; l <= maior + 1; ++l) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = ini; i < ini + n; ++i) {
            xy += double(v[i]) * v[i + l];
            xx += double(v[i]) * v[i];
            yy += double(v[i + l]) * v[i + l];
        }
        r[l] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
        if (l >= menor && l <= maior) melhor = std::max(melhor, r[l]);
    }
    for (size_t l = menor; l <= maior; ++l)
        if (r[l] >= 0.9 * melhor && r[l] >= r[l - 1] && r[l] >= r[l + 1]) {
            const double a = r[l - 1], b = r[l], c = r[l + 1];
            const double d =
                (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;  // parabola's peak
            return float(taxa / (l + d));
        }
    return 0;
}

struct CasoDeSom {
    const char* arquivo;
    float duracaoMinima, duracaoMaxima;  // seconds
    float picoMinimo, picoMaximo;        // of full scale, before the game's gain
    float ganho;                         // the game's gain: peak x gain must not clip
    float tom;                           // Hz; 0: not checked
};

std::vector<CasoDeSom> casosDeSom() {
    std::vector<CasoDeSom> casos = {
        {tb::arquivo::SOM_GAMEOVER, 0.3f, 2.0f, 0.2f, 0.99f, 1, tb::TOM_GAMEOVER},
        {tb::arquivo::SOM_CONTAGEM, 0.02f, 0.15f, 0.2f, 0.99f, 1, 0},
        {tb::arquivo::MUSICA, 8, 20, 0.2f, 0.99f, 1, 0},
    };
    for (const tb::Pad& p : tb::PADS)
        casos.push_back({p.som, 0.1f, 0.35f, 0.2f, 0.45f, p.ganho, p.tom});
    return casos;
}

void PrintTo(const CasoDeSom& c, std::ostream* os) { *os << c.arquivo; }

class Som : public ::testing::TestWithParam<CasoDeSom> {
protected:
    void SetUp() override {
        a = leSom(c.arquivo);
        ASSERT_FALSE(a.v.empty()) << c.arquivo << " holds no sound";
    }
    const CasoDeSom& c = GetParam();
    Audio a;
};

TEST_P(Som, DuraEAtingeOPicoCertoSemSaturarNoGanhoDoJogo) {
    const float dur = float(a.v.size()) / a.taxa;
    EXPECT_GE(dur, c.duracaoMinima) << c.arquivo << " (seconds)";
    EXPECT_LE(dur, c.duracaoMaxima) << c.arquivo << " (seconds)";
    float pico = 0;
    for (float x : a.v) pico = std::max(pico, std::fabs(x));
    EXPECT_GE(pico, c.picoMinimo) << c.arquivo << "'s peak";
    EXPECT_LE(pico, c.picoMaximo) << c.arquivo << "'s peak";
    EXPECT_LT(pico * c.ganho, 1.0f) << c.arquivo << " clips at the game's gain " << c.ganho;
}

// Starting and ending at silence is what keeps a sound (and the music's
// loop seam) free of clicks.
TEST_P(Som, ComecaETerminaEmSilencio) {
    const float borda = std::max({std::fabs(a.v.front()), std::fabs(a.v[1]), std::fabs(a.v.back()),
                                  std::fabs(a.v[a.v.size() - 2])});
    EXPECT_LT(borda, 0.01f) << c.arquivo;
}

INSTANTIATE_TEST_SUITE_P(Sons, Som, ::testing::ValuesIn(casosDeSom()),
                         [](const auto& info) { return nomeDeTeste(info.param.arquivo); });

// The sounds with one pitch: the pads' tones and the buzz.
class Tom : public Som {};

TEST_P(Tom, SoaNoSeuTom) {
    EXPECT_NEAR(frequencia(a.v, a.taxa), c.tom, 0.03f * c.tom) << c.arquivo << " (Hz)";
}

std::vector<CasoDeSom> casosComTom() {
    std::vector<CasoDeSom> casos = casosDeSom();
    casos.erase(
        std::remove_if(casos.begin(), casos.end(), [](const CasoDeSom& c) { return c.tom == 0; }),
        casos.end());
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Sons, Tom, ::testing::ValuesIn(casosComTom()),
                         [](const auto& info) { return nomeDeTeste(info.param.arquivo); });

// ---- The record survives regeneration ---------------------------------

// Over a folder an older build left, with copies of the font and its
// licence in place of the link.
TEST(Gerador, RefazTudoMasDeixaORecordeComoEstava) {
    char modelo[] = "/tmp/cromavel-dados-XXXXXX";
    ASSERT_NE(mkdtemp(modelo), nullptr) << "cannot make a temporary folder";
    const fs::path pasta = modelo;
    const fs::path recorde = pasta / tb::arquivo::RECORDE;
    fs::create_directories(recorde.parent_path());
    fs::create_directories(pasta / "fonts");
    const std::string conteudo = "37\n";
    std::ofstream(recorde) << conteudo;
    std::ofstream(pasta / tb::arquivo::FONTE) << "a copy of the font";
    std::ofstream(pasta / "fonts/LICENSE") << "a copy of its licence";

    const std::string comando = std::string("\"") + GERADOR + "\" \"" + pasta.string() + "\"";
    // The generator built beside this test, at a path fixed by the build.
    EXPECT_EQ(std::system(comando.c_str()), 0)  // NOLINT(cert-env33-c)
        << "the generator over a game folder that holds a record";
    std::ifstream lido(recorde);
    std::stringstream depois;
    depois << lido.rdbuf();
    EXPECT_EQ(depois.str(), conteudo) << "the record file changed";
    for (const char* a : tb::TODOS_OS_ARQUIVOS)
        EXPECT_TRUE(fs::is_regular_file(pasta / a)) << "it did not make " << a;
    std::error_code e;
    EXPECT_EQ(fs::read_symlink(pasta / tb::arquivo::FONTE, e), fs::path(FONTE_DO_JOGO))
        << "the old copy of the font is still there";
    EXPECT_FALSE(fs::exists(pasta / "fonts/LICENSE", e)) << "the old licence is still there";
    fs::remove_all(pasta);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_ttf_addon()) {
        (void)std::fprintf(stderr, "teste_dados: cannot start Allegro\n");
        return 1;
    }
    // Samples load without a sound device, but only once the audio addon
    // has been asked for one; OSS fails at once where there is none, so no
    // sound server is touched.
    al_set_config_value(al_get_system_config(), "audio", "driver", "oss");
    al_install_audio();
    al_init_acodec_addon();
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    // The data is read by relative path, as the game reads it.
    std::error_code e;
    fs::current_path(PASTA_JOGO, e);
    if (e) {
        (void)std::fprintf(stderr, "teste_dados: no game folder at %s\n", PASTA_JOGO);
        return 1;
    }
    return RUN_ALL_TESTS();
}

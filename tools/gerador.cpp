// Makes every picture and sound the game reads, and the link to its font,
// into the game's working directory given as the only argument. Runs headless: memory
// bitmaps only, no display, no sound device.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Idioma.h"
#include "Tabuleiro.h"
#include "catalogo.h"
#include "pintura.h"
#include "sons.h"

using namespace pintura;
namespace tb = tabuleiro;
namespace fs = std::filesystem;

namespace {

// The language the pictures with text are drawn in: none (the game's own)
// unless --idioma opens one.
Catalogo catalogo;
const char* doCatalogo(const char* texto) { return catalogo.traduz(texto); }

constexpr const char* SANS_NEGRITO = PASTA_LIBERATION "/LiberationSans-Bold.ttf";
constexpr const char* SANS = PASTA_LIBERATION "/LiberationSans-Regular.ttf";
constexpr const char* SERIFA_ITALICA = PASTA_LIBERATION "/LiberationSerif-Italic.ttf";
// The face the game itself writes with (fonts/times.ttf links to it).
constexpr const char* FONTE_JOGO = FONTE_DO_JOGO;

ALLEGRO_COLOR branco() { return al_map_rgb(255, 255, 255); }

// Pictures or links that could not be written, and texts that do not fit
// their place: each is named on stderr, and the run fails.
int falhas = 0;

// A text that does not fit its place is named, and fails the run: the
// pictures of every language are made at build time.
void cabe(bool cabe, const std::string& texto, const char* onde) {
    if (cabe) return;
    (void)std::fprintf(stderr, "gerador: \"%s\" does not fit %s\n", texto.c_str(), onde);
    ++falhas;
}

// The largest size up to `maximo` at which `texto` is at most `largura`
// wide, in steps of half a pixel.
float tamanhoQueCabe(const char* fonte, float maximo, const std::string& texto, float largura) {
    float tamanho = maximo;
    while (larguraTexto(fonte, tamanho, texto) > largura && tamanho > 8) tamanho -= 0.5f;
    return tamanho;
}

// The colours as the board shows its pads, row by row from the top left:
// every picture of the four together keeps this order.
std::array<int, 4> ordenaComoNaTela() noexcept {
    std::array<int, 4> cores = {0, 1, 2, 3};
    std::sort(cores.begin(), cores.end(), [](int a, int b) {
        const tb::Ponto pa = tb::PADS[a].desenho, pb = tb::PADS[b].desenho;
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    return cores;
}
const std::array<int, 4> NA_TELA = ordenaComoNaTela();

// Every pad, and the light over it, fills its hit rectangle.
constexpr int LARGURA_PAD = tb::PADS[0].alvo.largura();
constexpr int ALTURA_PAD = tb::PADS[0].alvo.altura();

float suave(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// ---- Pads -------------------------------------------------------------

enum class Forma { TRIANGULO, QUADRADO, CIRCULO, LOSANGO };

struct EstiloPad {
    Cor cor;
    Forma forma;
};

// Each colour also has its own shape, for players who cannot tell the colours apart.
EstiloPad estiloPad(int cor) {
    switch (cor) {
        case tb::VERDE: return {hex(0x2fae4e), Forma::TRIANGULO};
        case tb::VERMELHO: return {hex(0xd8323c), Forma::QUADRADO};
        case tb::AMARELO: return {hex(0xdca118), Forma::CIRCULO};
        default: return {hex(0x2b6cd6), Forma::LOSANGO};
    }
}

// A polygon shrunk towards its centre and redrawn with a thick round-joined
// outline: the same size, with rounded corners.
void desenhaPoligonoArredondado(std::vector<float> v, float cx, float cy, float raioInterno,
                                float arredondar) {
    const float k = (raioInterno - arredondar) / raioInterno;
    for (size_t i = 0; i < v.size(); i += 2) {
        v[i] = cx + (v[i] - cx) * k;
        v[i + 1] = cy + (v[i + 1] - cy) * k;
    }
    desenhaPoligono(v);
    al_draw_polygon(v.data(), int(v.size() / 2), ALLEGRO_LINE_JOIN_ROUND, branco(), 2 * arredondar,
                    0);
}

// Shapes of about equal visual weight, centred on (cx, cy), s across.
void desenhaForma(Forma f, float cx, float cy, float s) {
    const float arred = s * 0.09f;
    switch (f) {
        case Forma::TRIANGULO: {
            const float h = s * 0.9f, lado = h / 0.866f;
            const float topo = cy - h * 0.58f, base = cy + h * 0.42f;
            const float centro = topo + h * 2 / 3;  // where the incircle sits
            desenhaPoligonoArredondado({cx, topo, cx + lado / 2, base, cx - lado / 2, base}, cx,
                                       centro, h / 3, arred);
            break;
        }
        case Forma::QUADRADO: {
            const float m = s * 0.37f;
            al_draw_filled_rounded_rectangle(cx - m, cy - m, cx + m, cy + m, arred * 1.3f,
                                             arred * 1.3f, branco());
            break;
        }
        case Forma::CIRCULO: al_draw_filled_circle(cx, cy, s * 0.42f, branco()); break;
        case Forma::LOSANGO: {
            // Taller than wide, so it is no mere square on its corner.
            const float a = s * 0.42f, b = s * 0.58f;
            desenhaPoligonoArredondado({cx, cy - b, cx + a, cy, cx, cy + b, cx - a, cy}, cx, cy,
                                       a * b / std::hypot(a, b), arred);
            break;
        }
    }
}

Mascara corpoPad(int l, int h) {
    const float r = std::min(l, h) * 0.13f;
    return mascara(l, h, [&] {
        al_draw_filled_rounded_rectangle(1.5f, 1.5f, l - 1.5f, h - 1.5f, r, r, branco());
    });
}

Imagem pad(int l, int h, const EstiloPad& e) {
    Imagem img(l, h);
    const float menor = float(std::min(l, h));
    const Mascara corpo = corpoPad(l, h);

    // Lit from the top left, like everything else in the game.
    img.preenche(corpo, [&](int x, int y) {
        const float u = float(x) / l, v = float(y) / h;
        const float d = std::hypot(u - 0.3f, v - 0.25f);
        return mistura(clareia(e.cor, 0.2f), escurece(e.cor, 0.3f), suave(0.0f, 1.1f, d));
    });
    img.sombreia(corpo, desfoca(corpo, menor * 0.07f), 7.0f);
    const Mascara borda = mascara(l, h, [&] {
        const float r = menor * 0.13f;
        al_draw_rounded_rectangle(1.5f, 1.5f, l - 1.5f, h - 1.5f, r, r, branco(), 1.2f);
    });
    img.preenche(vezes(borda, corpo), escurece(e.cor, 0.6f), 0.7f);

    const Mascara brilho =
        vezes(corpo, mascara(l, h, [&] {
                  al_draw_filled_ellipse(l * 0.5f, h * 0.02f, l * 0.62f, h * 0.42f, branco());
              }));
    img.preenche(brilho, [&](int, int y) {
        return Cor{1, 1, 1, 0.2f * (1 - float(y) / (h * 0.44f))};
    });

    // The shape stands out of the pad: a soft shadow below, a lighter top.
    const Mascara simbolo =
        mascara(l, h, [&] { desenhaForma(e.forma, l / 2.0f, h / 2.0f, menor * 0.5f); });
    img.preenche(desloca(desfoca(simbolo, menor * 0.03f), menor * 0.012f, menor * 0.02f),
                 escurece(e.cor, 0.7f), 0.55f);
    img.preenche(simbolo, [&](int, int y) {
        const float v = float(y) / h;
        return mistura(clareia(e.cor, 0.62f), clareia(e.cor, 0.38f), suave(0.3f, 0.7f, v));
    });
    img.sombreia(simbolo, desfoca(simbolo, menor * 0.025f), 4.0f);
    return img;
}

// White light in the pad's own outline, strongest in the middle.
Imagem claro(int l, int h) {
    Imagem img(l, h);
    const Mascara corpo = corpoPad(l, h);
    img.preenche(corpo, [&](int x, int y) {
        const float d = std::hypot((x - l / 2.0f) / (l / 2.0f), (y - h / 2.0f) / (h / 2.0f));
        return Cor{1, 1, 0.96f, 0.6f - 0.16f * suave(0.0f, 1.3f, d)};
    });
    const Mascara anel = menos(corpo, desfoca(corpo, 8));
    img.soma(anel, Cor{1, 1, 1, 1}, 0.2f);
    return img;
}

// ---- Backgrounds and lettering ----------------------------------------

// The backdrop the screens share: deep blue, lightest around (cx, cy).
Imagem noite(int l, int h, float cx, float cy, unsigned semente) {
    Imagem img(l, h);
    Mascara tudo(l, h);
    std::fill(tudo.v.begin(), tudo.v.end(), 1.0f);
    img.preenche(tudo, [&](int x, int y) {
        const float d = std::hypot(x - cx, (y - cy) * 1.15f) / 620.0f;
        Cor c = mistura(hex(0x2c3178), hex(0x090a1c), suave(0.0f, 1.0f, d));
        return mistura(c, hex(0x2a1245),
                       0.35f * suave(0.3f, 1.0f, float(x) / l) * suave(0.2f, 1.0f, float(y) / h));
    });
    // A few blurred discs in the pads' colours, far in the background.
    for (int i = 0; i < 14; ++i) {
        const float x = ruido(i, 1, semente) * l, y = ruido(i, 2, semente) * h;
        const float r = 10 + ruido(i, 3, semente) * 38;
        const Mascara disco =
            desfoca(mascara(l, h, [&] { al_draw_filled_circle(x, y, r, branco()); }), r * 0.5f);
        img.soma(disco, estiloPad(NA_TELA[i % 4]).cor, 0.07f + 0.06f * ruido(i, 4, semente));
    }
    return img;
}

// Letters filled by a colour function, with a dark outline, a drop shadow,
// a glow in their own colours and a bevel.
void pintaLetreiro(Imagem& img, const char* fonte, float tamanho, float x, float base,
                   int alinhamento, const std::string& texto,
                   const std::function<Cor(int, int)>& cor, float contorno, float brilhoExterno) {
    const float topo = topoParaBase(fonte, tamanho, base);
    const Mascara letras =
        mascara(img.l, img.h, [&] { escreve(fonte, tamanho, x, topo, alinhamento, texto); });
    const Mascara borda = mascara(img.l, img.h, [&] {
        for (int i = 0; i < 16; ++i) {
            const float a = i * 3.14159265f / 8;
            escreve(fonte, tamanho, x + contorno * std::cos(a), topo + contorno * std::sin(a),
                    alinhamento, texto);
        }
    });
    img.preenche(desloca(desfoca(borda, tamanho * 0.06f), tamanho * 0.03f, tamanho * 0.05f),
                 Cor{0, 0, 0, 1}, 0.7f);
    if (brilhoExterno > 0) img.preenche(desfoca(borda, tamanho * 0.22f), cor, brilhoExterno);
    img.preenche(borda, hex(0x0a0b20));
    img.preenche(letras, cor);
    img.sombreia(letras, desfoca(letras, tamanho * 0.03f), 5.0f);
}

// CROMAVEL, each letter in a pad colour in turn.
void pintaTitulo(Imagem& img, float cx, float cy, float tamanho) {
    const std::string texto = "CROMAVEL";
    const float l = larguraTexto(SANS_NEGRITO, tamanho, texto);
    const float x0 = cx - l / 2;
    std::vector<float> fim;
    for (size_t i = 1; i <= texto.size(); ++i)
        fim.push_back(x0 + larguraTexto(SANS_NEGRITO, tamanho, texto.substr(0, i)));
    const float base = linhaBaseCentrada(SANS_NEGRITO, tamanho, cy);
    const float topoLetra = base - tamanho * 0.72f;
    pintaLetreiro(
        img, SANS_NEGRITO, tamanho, x0, base, ALLEGRO_ALIGN_LEFT, texto,
        [&](int x, int y) {
            size_t i = 0;
            while (i + 1 < fim.size() && x > fim[i]) ++i;
            const Cor c = estiloPad(NA_TELA[i % 4]).cor;
            const float v = std::clamp((y - topoLetra) / (base - topoLetra), 0.0f, 1.0f);
            return mistura(clareia(c, 0.5f), c, suave(0.1f, 0.9f, v));
        },
        tamanho * 0.045f, 0.45f);
}

Mascara retanguloArredondado(int l, int h, float x0, float y0, float x1, float y1, float r) {
    return mascara(l, h, [&] { al_draw_filled_rounded_rectangle(x0, y0, x1, y1, r, r, branco()); });
}

Mascara cheia(int l, int h) {
    Mascara m(l, h);
    std::fill(m.v.begin(), m.v.end(), 1.0f);
    return m;
}

// The four pads in a little 2x2 block, for the icon.
void pintaQuatroPads(Imagem& img, float x, float y, int l, int h, int vao) {
    for (int i = 0; i < 4; ++i) {
        const int px = int(x) + (i % 2) * (l + vao), py = int(y) + (i / 2) * (h + vao);
        img.sobre(pad(l, h, estiloPad(NA_TELA[i])), px, py);
    }
}

// ---- Buttons ----------------------------------------------------------

struct Tema {
    Cor topo, base;
};

constexpr Tema AZULADO = {hex(0x5c7cf2), hex(0x2a3aa0)};
constexpr Tema ARDOSIA = {hex(0x7a819f), hex(0x3d4260)};
constexpr Tema FACIL = {hex(0x4cc46e), hex(0x1d7438)};
constexpr Tema MEDIO = {hex(0xe99a2c), hex(0x9c540c)};
constexpr Tema DIFICIL = {hex(0xec5a4e), hex(0x9a1f28)};
constexpr Cor ARO = hex(0x0a0d26);

// The largest corner radius (up to `maximo`) that keeps the hit corner, `mx`
// by `my` pixels in from the face's corner, fully covered: a click the game
// takes must never land on a see-through corner.
float raioQueCobre(float mx, float my, float maximo) {
    for (int passo = 0;; ++passo) {
        const float r = maximo - passo * 0.05f;
        if (r <= 0.5f) break;
        const float dx = r - mx - 0.125f, dy = r - my - 0.125f;  // outermost sub-sample
        if (dx <= 0 || dy <= 0 || dx * dx + dy * dy <= (r - 0.15f) * (r - 0.15f)) return r;
    }
    return 0.5f;
}

// A dark opaque rim over the hit rectangle (plus what margin the picture
// allows), a coloured glossy face inset in it, a white label. Some hit
// rectangles start on the picture's top row, leaving no room for round
// corners there; the rim, close to the backdrops' colour, takes the square
// corner and the face inside keeps its round ones.
Imagem botao(const tb::Botao& b, const std::string& rotulo, const Tema& tema, float tamanhoMaximo) {
    const int hx0 = b.alvo.x0 - int(b.desenho.x), hy0 = b.alvo.y0 - int(b.desenho.y);
    const int hx1 = b.alvo.x1 - int(b.desenho.x) + 1,
              hy1 = b.alvo.y1 - int(b.desenho.y) + 1;  // exclusive
    constexpr int MARGEM = 4, SOMBRA = 5;
    const int espacoX = tb::LARGURA - int(b.desenho.x), espacoY = tb::ALTURA - int(b.desenho.y);
    const float ml = float(std::min(hx0, MARGEM)), mt = float(std::min(hy0, MARGEM));
    const float mr = float(std::clamp(espacoX - hx1, 0, MARGEM)),
                mb = float(std::clamp(espacoY - hy1, 0, MARGEM));
    const float x0 = hx0 - ml, y0 = hy0 - mt, x1 = hx1 + mr, y1 = hy1 + mb;
    const int l = std::min(int(x1) + SOMBRA, espacoX), h = std::min(int(y1) + SOMBRA, espacoY);

    const float r = std::min({raioQueCobre(ml, mt, 10), raioQueCobre(mr, mt, 10),
                              raioQueCobre(ml, mb, 10), raioQueCobre(mr, mb, 10)});
    Imagem img(l, h);
    const Mascara aro = retanguloArredondado(l, h, x0, y0, x1, y1, r);
    img.preenche(desloca(desfoca(aro, 4), 0.5f, 2), Cor{0, 0, 0, 1}, 0.6f);
    img.preenche(aro, ARO);

    const float e = 2.5f;
    const float fy0 = y0 + e, fy1 = y1 - e;
    const Mascara face =
        retanguloArredondado(l, h, x0 + e, fy0, x1 - e, fy1, std::max(r - e, 7.0f));
    img.preenche(
        face, [&](int, int y) { return mistura(tema.topo, tema.base, suave(fy0, fy1, float(y))); });
    const Mascara metade =
        mascara(l, h, [&] { al_draw_filled_rectangle(0, 0, float(l), (fy0 + fy1) / 2, branco()); });
    img.preenche(vezes(face, metade), [&](int, int y) {
        return Cor{1, 1, 1, 0.28f - 0.18f * (y - fy0) / ((fy1 - fy0) / 2)};
    });
    img.sombreia(face, desfoca(face, 3), 6.0f);

    const float alto = fy1 - fy0, largo = (x1 - e) - (x0 + e);
    const float inicial = std::min(tamanhoMaximo, alto * 0.62f);
    const float tamanho = tamanhoQueCabe(SANS_NEGRITO, inicial, rotulo, largo - 14);
    // A longer label may be set smaller, but not so small it reads as a
    // different kind of button.
    cabe(tamanho >= 0.75f * inicial && larguraTexto(SANS_NEGRITO, tamanho, rotulo) <= largo - 14,
         rotulo, b.imagem);
    const float base = linhaBaseCentrada(SANS_NEGRITO, tamanho, (fy0 + fy1) / 2);
    const float topo = topoParaBase(SANS_NEGRITO, tamanho, base);
    const float cx = (x0 + x1) / 2;
    const Mascara texto = mascara(
        l, h, [&] { escreve(SANS_NEGRITO, tamanho, cx, topo, ALLEGRO_ALIGN_CENTRE, rotulo); });
    img.preenche(desloca(desfoca(texto, 1.5f), 0.5f, 1.2f), Cor{0, 0, 0, 1}, 0.75f);
    img.preenche(texto, [&](int, int y) {
        return mistura(Cor{1, 1, 1, 1}, hex(0xdfe5ff), suave(fy0, fy1, float(y)));
    });
    return img;
}

// ---- Whole screens -----------------------------------------------------

// A frame turned by `angulo` radians about (cx, cy): the menu's picture of
// the board leans, so it reads as a drawing and not as the board's square
// controls.
struct Giro {
    float cx, cy, angulo;

    // Coverage of what `desenho` draws in the turned frame, origin at the centre.
    Mascara mascara(int l, int h, const std::function<void()>& desenho) const {
        return pintura::mascara(l, h, [&] {
            ALLEGRO_TRANSFORM t;
            al_identity_transform(&t);
            al_rotate_transform(&t, angulo);
            al_translate_transform(&t, cx, cy);
            al_compose_transform(&t, al_get_current_transform());
            al_use_transform(&t);
            desenho();
        });
    }
    // Where a window pixel lies in the turned frame: across, and down.
    float adiante(int x, int y) const {
        return (float(x) - cx) * std::cos(angulo) + (float(y) - cy) * std::sin(angulo);
    }
    float abaixo(int x, int y) const {
        return -(float(x) - cx) * std::sin(angulo) + (float(y) - cy) * std::cos(angulo);
    }
};

float lumaDe(Cor c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// The colour, darkened or brightened without turning pale, to the lightness `alvo`.
Cor naLuma(Cor c, float alvo) {
    const float k = alvo / lumaDe(c);
    return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}

// The board in miniature, as a drawing: flat pads of one lightness, shapes
// pressed into them, nothing lit and nothing raised like a button.
void pintaTabuleiroDesenhado(Imagem& img, const Giro& giro, float escala) {
    const auto& verde = tb::PADS[tb::VERDE];
    const auto& azul = tb::PADS[tb::AZUL];
    const float l = LARGURA_PAD * escala, h = ALTURA_PAD * escala;
    const float vaoX = (azul.desenho.x - verde.desenho.x - LARGURA_PAD) * escala;
    const float vaoY = (azul.desenho.y - verde.desenho.y - ALTURA_PAD) * escala;
    const float meioX = l + vaoX / 2, meioY = h + vaoY / 2;
    const float bx = meioX + 14, by = meioY + 14, r = 20;  // the plate's half sizes

    const Mascara placa = giro.mascara(
        img.l, img.h, [&] { al_draw_filled_rounded_rectangle(-bx, -by, bx, by, r, r, branco()); });
    img.soma(desfoca(placa, 40), hex(0x5f6cff), 0.2f);
    img.preenche(desloca(desfoca(placa, 14), 4, 9), Cor{0, 0, 0, 1}, 0.55f);
    img.preenche(placa, hex(0x0c0f2a), 0.92f);
    const Mascara aro = giro.mascara(
        img.l, img.h, [&] { al_draw_rounded_rectangle(-bx, -by, bx, by, r, r, branco(), 1.6f); });
    img.preenche(aro, hex(0x3b4590), 0.9f);

    for (int i = 0; i < 4; ++i) {
        const int corPad = NA_TELA[i];
        const EstiloPad e = estiloPad(corPad);
        const int coluna = i % 2, linha = i / 2;
        const float x0 = -meioX + float(coluna) * (l + vaoX);
        const float y0 = -meioY + float(linha) * (h + vaoY);
        const float px = x0 + l / 2, py = y0 + h / 2;
        // Yellow a shade lighter: as light as the others, it turns brown.
        const Cor cor = naLuma(e.cor, corPad == tb::AMARELO ? 0.38f : 0.35f);
        const Mascara corpo = giro.mascara(img.l, img.h, [&] {
            const float rp = std::min(l, h) * 0.13f;
            al_draw_filled_rounded_rectangle(x0, y0, x0 + l, y0 + h, rp, rp, branco());
        });
        img.preenche(corpo, [&](int x, int y) {
            const float u = (giro.adiante(x, y) - x0) / l, v = (giro.abaixo(x, y) - y0) / h;
            const float d = std::hypot(u - 0.3f, v - 0.25f);
            return mistura(clareia(cor, 0.1f), escurece(cor, 0.25f), suave(0.0f, 1.1f, d));
        });
        const Mascara forma = giro.mascara(
            img.l, img.h, [&] { desenhaForma(e.forma, px, py, std::min(l, h) * 0.5f); });
        img.preenche(forma, escurece(cor, 0.4f), 0.85f);
    }
}

Imagem fundoMenu() {
    Imagem img = noite(tb::LARGURA, tb::ALTURA, 400, 120, 11);
    pintaTitulo(img, 400, 112, 112);
    // TRANSLATORS: the subtitle under the game's name on the menu.
    const std::string subtitulo = doCatalogo("o jogo da memória das cores");
    const float tamanho = tamanhoQueCabe(SERIFA_ITALICA, 30, subtitulo, 740);
    cabe(tamanho >= 24, subtitulo, "the menu's subtitle");
    pintaLetreiro(
        img, SERIFA_ITALICA, tamanho, 400, 214, ALLEGRO_ALIGN_CENTRE, subtitulo,
        [](int, int) { return hex(0xd2d6ff); }, 1.5f, 0);
    // Right of the buttons, clear of the difficulty screen's ones too.
    pintaTabuleiroDesenhado(img, Giro{612, 404, -0.16f}, 0.68f);
    img.granula(0.012f, 5);
    return img;
}

void pintaPainel(Imagem& img, float x0, float y0, float x1, float y1, float r) {
    const Mascara m = retanguloArredondado(img.l, img.h, x0, y0, x1, y1, r);
    img.preenche(desloca(desfoca(m, 8), 2, 5), Cor{0, 0, 0, 1}, 0.55f);
    img.preenche(m, hex(0x070919), 0.93f);
    const Mascara contorno = mascara(
        img.l, img.h, [&] { al_draw_rounded_rectangle(x0, y0, x1, y1, r, r, branco(), 1.6f); });
    img.preenche(contorno, hex(0x5562c8), 0.85f);
}

Imagem fundoTabuleiro() {
    Imagem img = noite(tb::LARGURA, tb::ALTURA, 260, 240, 23);
    const auto& verde = tb::PADS[tb::VERDE];
    const auto& azul = tb::PADS[tb::AZUL];
    const float x0 = verde.desenho.x, y0 = verde.desenho.y;
    const float x1 = azul.alvo.x1 + 1.0f, y1 = azul.alvo.y1 + 1.0f;

    // A sunken plate under the pads, and a shadow well under each one.
    const Mascara placa =
        retanguloArredondado(img.l, img.h, x0 - 20, y0 - 20, x1 + 20, y1 + 20, 26);
    img.soma(desfoca(placa, 50), hex(0x4a58ff), 0.22f);
    img.preenche(placa, hex(0x080a1e), 0.95f);
    img.sombreia(placa, desfoca(placa, 5), -5.0f);
    const Mascara aro = mascara(img.l, img.h, [&] {
        al_draw_rounded_rectangle(x0 - 20, y0 - 20, x1 + 20, y1 + 20, 26, 26, branco(), 2.0f);
    });
    img.preenche(aro, hex(0x3b4590), 0.9f);
    for (const auto& p : tb::PADS) {
        const float px = p.desenho.x, py = p.desenho.y;
        const Mascara poco = retanguloArredondado(
            img.l, img.h, px + 2, py + 4, px + p.alvo.largura() + 2, py + p.alvo.altura() + 4, 16);
        img.preenche(desfoca(poco, 6), Cor{0, 0, 0, 1}, 0.8f);
        img.soma(desfoca(retanguloArredondado(img.l, img.h, px, py, px + p.alvo.largura(),
                                              py + p.alvo.altura(), 16),
                         14),
                 estiloPad(p.cor).cor, 0.18f);
    }

    // The score panel: dark enough under white text.
    pintaPainel(img, 598, 4, 796, 142, 14);
    const Mascara divisor =
        mascara(img.l, img.h, [] { al_draw_line(612, 72.5f, 782, 72.5f, branco(), 1.2f); });
    img.preenche(divisor, hex(0x3b4590), 0.9f);
    // The marks stand left of the labels the game writes over the panel.
    const std::string recorde = doCatalogo("RECORDE:"), pontos = doCatalogo("PONTOS:");
    const float rec =
        tb::ROTULO_RECORDE.x - larguraTexto(FONTE_JOGO, tb::TAMANHO_PLACAR, recorde) - 22;
    const float pts =
        tb::ROTULO_PONTOS.x - larguraTexto(FONTE_JOGO, tb::TAMANHO_PLACAR, pontos) - 22;
    cabe(rec - 12 >= 598 + 8, recorde, "the score panel");
    cabe(pts - 10 >= 598 + 8, pontos, "the score panel");
    const Mascara estrela = mascara(img.l, img.h, [&] {
        std::vector<float> v;
        for (int i = 0; i < 10; ++i) {
            const float a = -3.14159265f / 2 + i * 3.14159265f / 5, r = (i % 2) ? 5.0f : 12.0f;
            v.push_back(rec + r * std::cos(a));
            v.push_back(tb::ROTULO_RECORDE.y + 16 + r * std::sin(a));
        }
        desenhaPoligono(v);
    });
    img.soma(desfoca(estrela, 8), hex(0xffc83a), 0.6f);
    img.preenche(estrela, hex(0xffc83a));
    for (int i = 0; i < 4; ++i) {
        const int coluna = i % 2, linha = i / 2;
        const float qx = pts - 10 + coluna * 11, qy = tb::ROTULO_PONTOS.y + 6 + linha * 11;
        img.preenche(retanguloArredondado(img.l, img.h, qx, qy, qx + 9, qy + 9, 2.5f),
                     estiloPad(NA_TELA[i]).cor);
    }

    // A hint for the empty right side.
    // TRANSLATORS: the board's motto, one short line each, written right
    // of the pads: what the player does in a round.
    const std::string dicas[3] = {doCatalogo("Observe."), doCatalogo("Memorize."),
                                  doCatalogo("Repita.")};
    // Between the pads' plate and the window's edge, centred on x 610.
    float tamanho = 34;
    for (const std::string& dica : dicas)
        tamanho = std::min(tamanho, tamanhoQueCabe(SERIFA_ITALICA, 34, dica, 340));
    for (const std::string& dica : dicas) cabe(tamanho >= 26, dica, "the board's motto");
    for (int i = 0; i < 3; ++i)
        pintaLetreiro(
            img, SERIFA_ITALICA, tamanho, 610, 300 + i * 48, ALLEGRO_ALIGN_CENTRE, dicas[i],
            [i](int, int) { return mistura(hex(0xc9ceff), hex(0x8d94d8), i / 2.0f); }, 1.2f, 0);
    img.granula(0.012f, 7);
    return img;
}

Imagem telaCarregando() {
    Imagem img = noite(tb::LARGURA, tb::ALTURA, 400, 250, 31);
    pintaTitulo(img, 400, 160, 78);
    // The groove the ball bar fills: balls land at x BOLA_X_INICIAL+1 .. BOLA_X_FINAL+16.
    const float x0 = tb::BOLA_X_INICIAL + 1 - 4.5f, x1 = tb::BOLA_X_FINAL + 16 + 4.5f;
    const float y0 = tb::BOLA_Y - 4.5f, y1 = tb::BOLA_Y + 16 + 4.5f;
    const Mascara trilho = retanguloArredondado(img.l, img.h, x0, y0, x1, y1, (y1 - y0) / 2);
    const Mascara moldura =
        retanguloArredondado(img.l, img.h, x0 - 3, y0 - 3, x1 + 3, y1 + 3, (y1 - y0) / 2 + 3);
    img.soma(desfoca(moldura, 24), hex(0x4a90ff), 0.35f);
    img.preenche(moldura, hex(0x3a4286));
    img.sombreia(moldura, desfoca(moldura, 3), 5.0f);
    img.preenche(trilho, hex(0x04050e));
    img.sombreia(trilho, desfoca(trilho, 3), -5.0f);
    // TRANSLATORS: under the loading bar, before a game starts.
    const std::string carregando = doCatalogo("Carregando...");
    const float tamanho = tamanhoQueCabe(SERIFA_ITALICA, 32, carregando, 560);
    cabe(tamanho >= 26, carregando, "the loading screen");
    pintaLetreiro(
        img, SERIFA_ITALICA, tamanho, 400, 350, ALLEGRO_ALIGN_CENTRE, carregando,
        [](int, int) { return hex(0xdfe3ff); }, 1.5f, 0);
    img.granula(0.012f, 9);
    return img;
}

Imagem bola() {
    const int t = 16;
    Imagem img(t, t);
    const Mascara disco = mascara(t, t, [] { al_draw_filled_circle(8, 8, 7.6f, branco()); });
    img.preenche(disco, [](int x, int y) {
        const float d = std::hypot(x + 0.5f - 6.0f, y + 0.5f - 5.5f) / 10.0f;
        return mistura(hex(0xd8f6ff), mistura(hex(0x2cb8ff), hex(0x0b3f86), suave(0.5f, 1.0f, d)),
                       suave(0.0f, 0.45f, d));
    });
    const Mascara reflexo =
        desfoca(mascara(t, t, [] { al_draw_filled_ellipse(6.0f, 4.8f, 3.0f, 2.0f, branco()); }), 1);
    img.soma(reflexo, Cor{1, 1, 1, 1}, 0.7f);
    return img;
}

Imagem fimDeJogo() {
    const int l = 600, h = 200;
    Imagem img(l, h);
    img.preenche(cheia(l, h), [&](int x, int y) {
        const float d = std::hypot((x - l / 2.0f) / l, (y - h / 2.0f) / h);
        Cor c = mistura(hex(0x6a0b16), hex(0x14030a), suave(0.0f, 0.75f, d));
        const bool listra = ((x + y) / 14) % 2 == 0;
        return listra ? escurece(c, 0.08f) : c;
    });
    const Mascara moldura =
        mascara(l, h, [&] { al_draw_rounded_rectangle(7, 7, l - 7, h - 7, 16, 16, branco(), 3); });
    img.soma(desfoca(moldura, 10), hex(0xff3b3b), 0.6f);
    img.preenche(moldura, hex(0xff7a6e));
    // TRANSLATORS: the banner shown over the board when a game is lost.
    const std::string fim = doCatalogo("FIM DE JOGO");
    float tamanho = 92;
    while (larguraTexto(SANS_NEGRITO, tamanho, fim) > l - 80) tamanho -= 1;
    cabe(tamanho >= 56, fim, "the game-over banner");
    const float base = linhaBaseCentrada(SANS_NEGRITO, tamanho, 88);
    pintaLetreiro(
        img, SANS_NEGRITO, tamanho, l / 2.0f, base, ALLEGRO_ALIGN_CENTRE, fim,
        [&](int, int y) {
            return mistura(hex(0xffffff), hex(0xff8f86),
                           suave(base - tamanho * 0.7f, base, float(y)));
        },
        4, 0.7f);
    // The four shapes, dimmed: the sequence is over.
    for (int i = 0; i < 4; ++i) {
        const EstiloPad e = estiloPad(NA_TELA[i]);
        const float cx = l / 2.0f + (i - 1.5f) * 46;
        const Mascara f = mascara(l, h, [&] { desenhaForma(e.forma, cx, 162, 24); });
        img.preenche(f, escurece(e.cor, 0.15f), 0.85f);
    }
    img.granula(0.012f, 13);
    return img;
}

struct Palavra {
    std::string texto;
    bool negrito;
};

// One item of the rules: its name in bold, then its text.
struct Item {
    std::string nome, texto;
};

// The words of an item, each with its weight, in order.
std::vector<Palavra> palavrasDe(const Item& item) {
    std::vector<Palavra> palavras = {{item.nome, true}};
    const std::string& resto = item.texto;
    for (size_t a = 0; a < resto.size();) {
        size_t b = resto.find(' ', a);
        if (b == std::string::npos) b = resto.size();
        palavras.push_back({resto.substr(a, b - a), false});
        a = b + 1;
    }
    return palavras;
}

// How the rules are set: a letter size, the line spacing and the gap
// between items follow it.
struct Composicao {
    float tamanho, entrelinha, intervalo;
    explicit Composicao(float t) : tamanho(t), entrelinha(31 * t / 24), intervalo(12 * t / 24) {}
};

constexpr float X_TEXTO_REGRAS = 96, X_FIM_REGRAS = 760, Y_REGRAS = 118;
// The last baseline stays clear of the back button, drawn over the corner.
constexpr float BASE_MAXIMA_REGRAS = tb::VOLTAR.desenho.y - 12;

// Where each word of the items goes: x and baseline, word by word.
std::vector<std::vector<tb::Ponto>> posicoes(const std::vector<Item>& itens, const Composicao& c) {
    std::vector<std::vector<tb::Ponto>> onde;
    float y = Y_REGRAS;
    const float espaco = larguraTexto(SANS, c.tamanho, " ");
    for (const Item& item : itens) {
        onde.emplace_back();
        float x = X_TEXTO_REGRAS;
        for (const Palavra& p : palavrasDe(item)) {
            const float w = larguraTexto(p.negrito ? SANS_NEGRITO : SANS, c.tamanho, p.texto);
            if (x > X_TEXTO_REGRAS && x + w > X_FIM_REGRAS) {
                x = X_TEXTO_REGRAS;
                y += c.entrelinha;
            }
            onde.back().push_back({x, y});
            x += w + espaco;
        }
        y += c.entrelinha + c.intervalo;
    }
    return onde;
}

// Whether every line of the items ends inside the text's width and the
// last one stands above the back button.
bool regrasCabem(const std::vector<Item>& itens, const Composicao& c) {
    const auto onde = posicoes(itens, c);
    for (size_t i = 0; i < itens.size(); ++i) {
        const auto palavras = palavrasDe(itens[i]);
        for (size_t j = 0; j < palavras.size(); ++j) {
            const char* f = palavras[j].negrito ? SANS_NEGRITO : SANS;
            if (onde[i][j].x + larguraTexto(f, c.tamanho, palavras[j].texto) > X_FIM_REGRAS ||
                onde[i][j].y > BASE_MAXIMA_REGRAS)
                return false;
        }
    }
    return true;
}

Imagem telaRegras() {
    Imagem img = noite(tb::LARGURA, tb::ALTURA, 400, 60, 41);
    // TRANSLATORS: the rules screen's title.
    const std::string titulo = doCatalogo("Regras");
    cabe(larguraTexto(SANS_NEGRITO, 50, titulo) <= 700, titulo, "the rules' title");
    pintaLetreiro(
        img, SANS_NEGRITO, 50, 400, linhaBaseCentrada(SANS_NEGRITO, 50, 52), ALLEGRO_ALIGN_CENTRE,
        titulo,
        [](int, int y) { return mistura(hex(0xffe27a), hex(0xf0a020), suave(30, 72, float(y))); },
        2.5f, 0.35f);

    const std::vector<Item> itens = {
        // TRANSLATORS: the rules, item by item: a short name in bold, then
        // what it says, set smaller when all would not fit. This one
        // names the three paces' buttons as translated.
        {doCatalogo("Ritmo:"), doCatalogo("escolha Fácil, Médio ou Difícil.")},
        {doCatalogo("Observe:"),
         doCatalogo("as cores acendem em sequência, cada uma com o seu próprio som.")},
        {doCatalogo("Repita:"), doCatalogo("clique nas cores na mesma ordem.")},
        {doCatalogo("Pontos:"), doCatalogo("cada clique certo vale 1 ponto.")},
        {doCatalogo("Rodadas:"),
         doCatalogo("a cada rodada a sequência ganha mais uma cor; a cada cinco "
                    "rodadas, a cor mais antiga sai dela.")},
        {doCatalogo("Erro:"), doCatalogo("clicar na cor errada encerra o jogo.")},
        {doCatalogo("Recorde:"), doCatalogo("a melhor pontuação fica guardada entre partidas.")},
        {doCatalogo("Voltar:"), doCatalogo("sai da partida ou desta tela.")},
    };
    // As large as fits, down to a size still easy to read.
    Composicao c(24);
    while (!regrasCabem(itens, c) && c.tamanho > 18) c = Composicao(c.tamanho - 0.5f);
    if (!regrasCabem(itens, c)) {
        for (const Item& item : itens) cabe(false, item.nome + " " + item.texto, "the rules");
    }
    const auto onde = posicoes(itens, c);

    Mascara negrito(img.l, img.h), normal(img.l, img.h), marcas(img.l, img.h);
    for (size_t i = 0; i < itens.size(); ++i) {
        const EstiloPad e = estiloPad(NA_TELA[i % 4]);
        const float base0 = onde[i][0].y;
        const Mascara forma =
            mascara(img.l, img.h, [&] { desenhaForma(e.forma, 70, base0 - 9, 21); });
        img.preenche(desloca(desfoca(forma, 2), 1, 1.5f), Cor{0, 0, 0, 1}, 0.6f);
        img.preenche(forma, e.cor);
        img.sombreia(forma, desfoca(forma, 1.5f), 3.0f);

        const std::vector<Palavra> palavras = palavrasDe(itens[i]);
        for (size_t j = 0; j < palavras.size(); ++j) {
            const Palavra& p = palavras[j];
            const char* f = p.negrito ? SANS_NEGRITO : SANS;
            const float x = onde[i][j].x, topo = topoParaBase(f, c.tamanho, onde[i][j].y);
            Mascara& alvo = p.negrito ? negrito : normal;
            const Mascara m = mascara(
                img.l, img.h, [&] { escreve(f, c.tamanho, x, topo, ALLEGRO_ALIGN_LEFT, p.texto); });
            for (size_t k = 0; k < alvo.v.size(); ++k) alvo.v[k] = std::max(alvo.v[k], m.v[k]);
        }
    }
    Mascara tudo = negrito;
    for (size_t k = 0; k < tudo.v.size(); ++k) tudo.v[k] = std::max(tudo.v[k], normal.v[k]);
    img.preenche(desloca(desfoca(tudo, 1.5f), 0.6f, 1.2f), Cor{0, 0, 0, 1}, 0.8f);
    img.preenche(normal, hex(0xeef0ff));
    img.preenche(negrito, hex(0xffd66b));
    img.granula(0.012f, 17);
    return img;
}

// The same artwork at any size: margins, gap and corners scale with it, and
// at 64 px it is exactly the window's icon.
Imagem icone(int t = 64) {
    Imagem img(t, t);
    const Mascara fundo =
        retanguloArredondado(t, t, 0.5f, 0.5f, t - 0.5f, t - 0.5f, 12.0f * t / 64);
    img.preenche(fundo, hex(0x10143a));
    const int margem = t / 16, vao = t / 32, lado = (t - 2 * margem - vao) / 2;
    pintaQuatroPads(img, float(margem), float(margem), lado, lado, vao);
    return img;
}

// The launcher's maskable icon: the plate fills the square, as the
// launcher cuts its own shape out of it, and the pads stay inside the
// circle of 40 % of the side around the centre that every such shape keeps.
Imagem iconeMascaravel(int t) {
    Imagem img(t, t);
    img.preenche(cheia(t, t), hex(0x10143a));
    const int vao = t / 32, lado = t / 4, margem = (t - 2 * lado - vao) / 2;
    pintaQuatroPads(img, float(margem), float(margem), lado, lado, vao);
    return img;
}

// ---- Output -----------------------------------------------------------

void salva(const Imagem& img, const fs::path& pasta, const std::string& nome) {
    const fs::path caminho = pasta / nome;
    if (!img.salva(caminho.string())) {
        (void)std::fprintf(stderr, "gerador: cannot write %s\n", caminho.c_str());
        ++falhas;
    }
}

void salva(const sons::Onda& onda, const fs::path& pasta, const std::string& nome) {
    const fs::path caminho = pasta / nome;
    if (!sons::gravaWav(caminho.string(), onda)) {
        (void)std::fprintf(stderr, "gerador: cannot write %s\n", caminho.c_str());
        ++falhas;
    }
}

// A link rather than a copy: the font and its licence stay the font
// package's. Replaces whatever stood there (a copy made by an older build).
void liga(const fs::path& alvo, const fs::path& link) {
    std::error_code erro;
    fs::remove(link, erro);
    if (!erro) fs::create_symlink(alvo, link, erro);
    if (erro) {
        (void)std::fprintf(stderr, "gerador: cannot link %s to %s: %s\n", link.c_str(),
                           alvo.c_str(), erro.message().c_str());
        ++falhas;
    }
}

// The desktop's icons, in the hicolor theme's layout: DIR/NxN/apps/cromavel.png;
// or the maskable ones beside them, as cromavel-mascaravel.png.
int geraIcones(const fs::path& pasta, int n, char** tamanhos, bool mascaravel) {
    for (int i = 0; i < n; ++i) {
        char* fim = nullptr;
        const long t = std::strtol(tamanhos[i], &fim, 10);
        if (*fim != '\0' || t < 16 || t > 1024) {
            (void)std::fprintf(stderr, "gerador: bad icon size %s\n", tamanhos[i]);
            return 2;
        }
        std::string lado = std::to_string(t);
        lado += 'x';
        lado += std::to_string(t);
        const fs::path sub = pasta / lado / "apps";
        std::error_code erro;
        fs::create_directories(sub, erro);
        if (mascaravel)
            salva(iconeMascaravel(static_cast<int>(t)), sub, "cromavel-mascaravel.png");
        else
            salva(icone(static_cast<int>(t)), sub, "cromavel.png");
    }
    return falhas ? 1 : 0;
}

// Every picture with text, in the catalog's language: in
// images/ for the game's own, in images/<language>/ for another.
void salvaTextos(const fs::path& pasta, const std::string& lingua) {
    auto nome = [&](const char* arquivo) { return idioma::noIdioma(arquivo, lingua); };
    salva(fundoMenu(), pasta, nome(tb::arquivo::FUNDO_MENU));
    // TRANSLATORS: the menu's buttons; each label is set smaller to fit
    // its button, down to three quarters of its size.
    salva(botao(tb::NOVO_JOGO, doCatalogo("Novo Jogo"), AZULADO, 22), pasta,
          nome(tb::NOVO_JOGO.imagem));
    salva(botao(tb::REGRAS, doCatalogo("Regras"), AZULADO, 22), pasta, nome(tb::REGRAS.imagem));
    salva(botao(tb::SAIR, doCatalogo("Sair"), AZULADO, 22), pasta, nome(tb::SAIR.imagem));
    salva(botao(tb::REINICIAR_RECORDE, doCatalogo("Reiniciar Recorde"), ARDOSIA, 16), pasta,
          nome(tb::REINICIAR_RECORDE.imagem));
    // TRANSLATORS: the three paces' buttons, from the slowest.
    salva(botao(tb::DIFICULDADES[0].botao, doCatalogo("Fácil"), FACIL, 22), pasta,
          nome(tb::DIFICULDADES[0].botao.imagem));
    salva(botao(tb::DIFICULDADES[1].botao, doCatalogo("Médio"), MEDIO, 22), pasta,
          nome(tb::DIFICULDADES[1].botao.imagem));
    salva(botao(tb::DIFICULDADES[2].botao, doCatalogo("Difícil"), DIFICIL, 24), pasta,
          nome(tb::DIFICULDADES[2].botao.imagem));
    // TRANSLATORS: the button that leaves a game or the rules.
    salva(botao(tb::VOLTAR, doCatalogo("Voltar"), AZULADO, 24), pasta, nome(tb::VOLTAR.imagem));
    salva(fundoTabuleiro(), pasta, nome(tb::arquivo::FUNDO_TABULEIRO));
    salva(telaCarregando(), pasta, nome(tb::arquivo::LOADING));
    salva(fimDeJogo(), pasta, nome(tb::arquivo::GAMEOVER));
    salva(telaRegras(), pasta, nome(tb::arquivo::FUNDO_REGRAS));
}

// The pictures with text in `lingua`, from its catalog in the game's
// folder. A catalog whose header names another language would give
// pictures that disagree with the game's text: that fails the run.
int geraIdioma(const fs::path& pasta, const std::string& lingua) {
    const fs::path catalogos = pasta / idioma::PASTA_LOCAL;
    if (!catalogo.abre(catalogos.string(), lingua)) {
        (void)std::fprintf(stderr, "gerador: %s\n", catalogo.erro().c_str());
        return 1;
    }
    if (catalogo.lingua() != lingua) {
        (void)std::fprintf(stderr,
                           "gerador: the catalog of \"%s\" in %s names the language \"%s\"\n",
                           lingua.c_str(), catalogos.c_str(), catalogo.lingua().c_str());
        return 1;
    }
    std::error_code erro;
    fs::create_directories(pasta / "images" / lingua, erro);
    if (erro) {
        (void)std::fprintf(stderr, "gerador: cannot create %s: %s\n",
                           (pasta / "images" / lingua).c_str(), erro.message().c_str());
        return 1;
    }
    salvaTextos(pasta, lingua);
    return falhas ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modo = argc >= 2 ? argv[1] : "";
    const bool mascaravel = modo == "--mascaravel";
    const bool icones = argc >= 3 && (modo == "--icones" || mascaravel);
    const bool traducao = argc == 4 && modo == "--idioma";
    if (argc != 2 && !icones && !traducao) {
        (void)std::fprintf(stderr,
                           "usage: gerador GAME_DIR | gerador --idioma LANGUAGE GAME_DIR | "
                           "gerador --icones DIR SIZE... | gerador --mascaravel DIR SIZE...\n");
        return 2;
    }
    const fs::path pasta = argv[icones ? 2 : traducao ? 3 : 1];
    if (!al_init() || !al_init_image_addon() || !al_init_primitives_addon() ||
        !al_init_font_addon() || !al_init_ttf_addon()) {
        (void)std::fprintf(stderr, "gerador: cannot start Allegro\n");
        return 1;
    }
    if (icones) return geraIcones(pasta, argc - 3, argv + 3, mascaravel);
    al_set_config_value(al_get_system_config(), "image", "jpeg_quality_level", "92");
    if (traducao) return geraIdioma(pasta, argv[2]);

    std::error_code erro;
    for (const char* sub : {"images", "sounds", "fonts", "recordes"}) {
        // Only ever creates: a record already in recordes/ must survive.
        fs::create_directories(pasta / sub, erro);
        if (erro) {
            (void)std::fprintf(stderr, "gerador: cannot create %s: %s\n", (pasta / sub).c_str(),
                               erro.message().c_str());
            return 1;
        }
    }

    // No locale is set: the texts are the game's own.
    salva(icone(), pasta, tb::arquivo::ICONE);
    salvaTextos(pasta, "");
    for (const auto& p : tb::PADS)
        salva(pad(p.alvo.largura(), p.alvo.altura(), estiloPad(p.cor)), pasta, p.imagem);
    salva(claro(LARGURA_PAD, ALTURA_PAD), pasta, tb::arquivo::CLARO);
    salva(bola(), pasta, tb::arquivo::LOADING_BOLA);

    for (const auto& p : tb::PADS) salva(sons::tomPad(p.tom), pasta, p.som);
    salva(sons::zumbidoFim(tb::TOM_GAMEOVER), pasta, tb::arquivo::SOM_GAMEOVER);
    salva(sons::tique(), pasta, tb::arquivo::SOM_CONTAGEM);
    salva(sons::musica(), pasta, tb::arquivo::MUSICA);

    liga(FONTE_DO_JOGO, pasta / tb::arquivo::FONTE);
    // Older builds copied the font's licence beside it; fonts-liberation's
    // own copyright file covers the link.
    std::error_code semLicenca;
    fs::remove(pasta / "fonts/LICENSE", semLicenca);
    return falhas ? 1 : 0;
}

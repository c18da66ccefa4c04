// Checks the generated data against how the game uses it: every file is
// there and loads with Allegro, buttons are solid where they take clicks,
// the light shows on every pad, and sounds neither clip nor click.
//
//   teste_dados DIR                 checks the game's working directory DIR
//   teste_dados --recorde GERADOR   runs GERADOR over a folder that already
//                                   holds a record, which must survive
//
// Headless: memory bitmaps only, no display and no sound device.
#include <allegro5/allegro.h>
#include <allegro5/allegro_audio.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Tabuleiro.h"

namespace tb = tabuleiro;
namespace fs = std::filesystem;

namespace {

int aprovados = 0, reprovados = 0;

void confere(bool ok, const std::string& o_que) {
    std::printf("%s %s\n", ok ? "ok    " : "FAILED", o_que.c_str());
    ++(ok ? aprovados : reprovados);
}

template <typename... T>
std::string fmt(const char* f, T... v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, f, v...);
    return buf;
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

Figura carregar(const std::string& caminho) {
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
void compor_em(Figura& r, const Figura& cima, int x, int y) {
    for (int j = 0; j < cima.h; ++j)
        for (int i = 0; i < cima.l; ++i) {
            if (x + i >= r.l || y + j >= r.h) continue;
            const Pixel s = cima.em(i, j);
            Pixel& d = r.p[size_t(y + j) * r.l + x + i];
            d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), s.a + d.a * (1 - s.a)};
        }
}

Figura compor(Figura baixo, const Figura& cima, int x, int y) {
    compor_em(baixo, cima, x, y);
    return baixo;
}

struct Media {
    float r = 0, g = 0, b = 0, luma = 0, luma_max = 0;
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
            m.luma_max = std::max(m.luma_max, luma(p));
            ++n;
        }
    m.r /= n;
    m.g /= n;
    m.b /= n;
    m.luma /= n;
    return m;
}

std::string nome_imagem(const char* caminho) { return fs::path(caminho).filename().string(); }

void arquivos_existem_e_carregam() {
    std::vector<std::string> todos(std::begin(tb::TODOS_OS_ARQUIVOS), std::end(tb::TODOS_OS_ARQUIVOS));
    confere(todos.size() == 28, fmt("the game lists 28 data files (it lists %zu)", todos.size()));
    for (const std::string& a : todos) {
        std::error_code e;
        const bool existe = fs::is_regular_file(a, e) && fs::file_size(a, e) > 0;
        confere(existe, a + " exists and is not empty");
        if (!existe) continue;
        const std::string ext = fs::path(a).extension().string();
        bool carregou = false;
        if (ext == ".png" || ext == ".jpg") {
            ALLEGRO_BITMAP* b = al_load_bitmap(a.c_str());
            carregou = b != nullptr;
            al_destroy_bitmap(b);
        } else if (ext == ".wav") {
            ALLEGRO_SAMPLE* s = al_load_sample(a.c_str());
            carregou = s != nullptr;
            if (s) al_destroy_sample(s);
        } else if (ext == ".ttf") {
            ALLEGRO_FONT* f = al_load_ttf_font(a.c_str(), tb::TAMANHO_PLACAR, 0);
            carregou = f && al_get_text_width(f, "Fácil 0123456789") > 0;
            if (f) al_destroy_font(f);
        }
        confere(carregou, a + " loads with Allegro");
    }
    std::ifstream licenca("fonts/LICENSE");
    const std::string texto((std::istreambuf_iterator<char>(licenca)), std::istreambuf_iterator<char>());
    std::string minusculo = texto;
    std::transform(minusculo.begin(), minusculo.end(), minusculo.begin(), [](unsigned char c) { return std::tolower(c); });
    confere(minusculo.find("liberation") != std::string::npos, "fonts/LICENSE is the Liberation fonts' licence");
    confere(fs::is_directory("recordes"), "recordes/ exists for the record file");
}

void tamanhos() {
    struct Caso {
        const char* arquivo;
        int l, h;  // 0: any
        tb::Ponto desenho;  // must fit in the window from here
    };
    std::vector<Caso> casos = {
        {tb::arquivo::FUNDO_MENU, 800, 600, tb::ORIGEM},
        {tb::arquivo::FUNDO_TABULEIRO, 800, 600, tb::ORIGEM},
        {tb::arquivo::FUNDO_REGRAS, 800, 600, tb::ORIGEM},
        {tb::arquivo::LOADING, 800, 600, tb::ORIGEM},
        {tb::arquivo::GAMEOVER, 0, 0, tb::GAMEOVER},
        {tb::arquivo::LOADING_BOLA, 0, 0, {tb::BOLA_X_FINAL, tb::BOLA_Y}},
    };
    // A pad and its light fill the pad's hit rectangle exactly.
    for (const tb::Pad& p : tb::PADS) {
        const int l = p.alvo.largura(), h = p.alvo.altura();
        casos.push_back({p.imagem, l, h, p.desenho});
        casos.push_back({tb::arquivo::CLARO, l, h, p.luz});
    }
    for (const Caso& c : casos) {
        const Figura f = carregar(c.arquivo);
        if (!f.ok()) continue;  // already reported
        if (c.l) confere(f.l == c.l && f.h == c.h, fmt("%s is %dx%d (it is %dx%d)", c.arquivo, c.l, c.h, f.l, f.h));
        confere(c.desenho.x + f.l <= tb::LARGURA && c.desenho.y + f.h <= tb::ALTURA,
                fmt("%s fits in the window drawn at (%g,%g)", c.arquivo, c.desenho.x, c.desenho.y));
    }
    const Figura icone = carregar(tb::arquivo::ICONE);
    if (icone.ok()) confere(icone.l == icone.h && icone.l >= 32, "the icon is square, at least 32 px");
}

void botoes_solidos_onde_clicam() {
    const tb::Botao botoes[] = {tb::NOVO_JOGO,
                                tb::REGRAS,
                                tb::SAIR,
                                tb::REINICIAR_RECORDE,
                                tb::DIFICULDADES[0].botao,
                                tb::DIFICULDADES[1].botao,
                                tb::DIFICULDADES[2].botao,
                                tb::VOLTAR};
    for (const tb::Botao& b : botoes) {
        const Figura f = carregar(b.imagem);
        if (!f.ok()) continue;
        const std::string nome = nome_imagem(b.imagem);
        const int dx = int(b.desenho.x), dy = int(b.desenho.y);
        confere(b.alvo.x0 >= dx && b.alvo.y0 >= dy && b.alvo.x1 < dx + f.l && b.alvo.y1 < dy + f.h,
                nome + " reaches over its whole hit rectangle");
        confere(dx + f.l <= tb::LARGURA && dy + f.h <= tb::ALTURA, nome + " fits in the window");
        int buracos = 0, primeiro_x = -1, primeiro_y = -1;
        for (int y = b.alvo.y0; y <= b.alvo.y1; ++y)
            for (int x = b.alvo.x0; x <= b.alvo.x1; ++x) {
                const int px = x - dx, py = y - dy;
                if (px < f.l && py < f.h && f.em(px, py).a >= 250 / 255.0f) continue;
                if (buracos++ == 0) primeiro_x = x, primeiro_y = y;
            }
        confere(buracos == 0, fmt("%s is opaque over its hit rectangle (%d see-through pixels, first at %d,%d)",
                                  nome.c_str(), buracos, primeiro_x, primeiro_y));
        // A face, not a filled box: the label shows in a second colour.
        float menor = 1, maior = 0;
        for (int y = b.alvo.y0; y <= b.alvo.y1; ++y)
            for (int x = b.alvo.x0; x <= b.alvo.x1; ++x)
                if (x - dx < f.l && y - dy < f.h) {
                    menor = std::min(menor, luma(f.em(x - dx, y - dy)));
                    maior = std::max(maior, luma(f.em(x - dx, y - dy)));
                }
        confere(maior - menor > 0.5f, nome + " shows a label with contrast");
    }
}

// The colour each pad must read as, with `folga` to spare over the rest.
bool parece(int cor, const Media& m, float folga) {
    switch (cor) {
        case tb::VERDE: return m.g > m.r + folga && m.g > m.b + folga;
        case tb::VERMELHO: return m.r > m.g + folga && m.r > m.b + folga;
        case tb::AMARELO: return m.r > m.b + folga && m.g > m.b + folga;
        default: return m.b > m.r + folga && m.b > m.g + folga;
    }
}

void pads_e_luz() {
    const Figura tabuleiro = carregar(tb::arquivo::FUNDO_TABULEIRO);
    const Figura claro = carregar(tb::arquivo::CLARO);
    if (!tabuleiro.ok() || !claro.ok()) return;
    const char* nomes[4] = {"blue", "yellow", "green", "red"};  // by tb::Cor
    for (const tb::Pad& pad : tb::PADS) {
        const Figura f = carregar(pad.imagem);
        if (!f.ok()) continue;
        const int x = int(pad.desenho.x), y = int(pad.desenho.y);
        const Figura apagado = compor(tabuleiro, f, x, y);
        const Figura aceso = compor(apagado, claro, int(pad.luz.x), int(pad.luz.y));
        const Media antes = media(apagado, x, y, x + f.l - 1, y + f.h - 1);
        const Media depois = media(aceso, x, y, x + f.l - 1, y + f.h - 1);
        confere(parece(pad.cor, antes, 0.15f), fmt("%s reads as %s", pad.imagem, nomes[pad.cor]));
        confere(depois.luma >= 1.25f * antes.luma,
                fmt("the light raises %s's brightness by a quarter (%.3f -> %.3f)", pad.imagem, antes.luma,
                    depois.luma));
        confere(parece(pad.cor, depois, 0.03f), fmt("%s still reads as %s when lit", pad.imagem, nomes[pad.cor]));
    }
}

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
void pads_com_marcas_distintas() {
    std::vector<std::pair<const char*, std::vector<bool>>> marcas;
    for (const tb::Pad& pad : tb::PADS) {
        const Figura f = carregar(pad.imagem);
        if (f.ok()) marcas.push_back({pad.imagem, marca(f)});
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
            confere(parte > 0.2f, fmt("%s and %s bear different shapes (%.0f%% of the marking differs)",
                                       marcas[i].first, marcas[j].first, 100 * parte));
        }
}

// Areas of the backgrounds that other things are drawn over.
void areas_livres() {
    ALLEGRO_FONT* fonte = al_load_ttf_font(tb::arquivo::FONTE, tb::TAMANHO_PLACAR, 0);
    const Figura tabuleiro = carregar(tb::arquivo::FUNDO_TABULEIRO);
    if (fonte && tabuleiro.ok()) {
        struct Texto {
            tb::Ponto canto;  // right end, top
            const char* exemplo;
        };
        const Texto textos[] = {{tb::ROTULO_RECORDE, "RECORDE:"},
                                {tb::VALOR_RECORDE, "8888"},
                                {tb::ROTULO_PONTOS, "PONTOS:"},
                                {tb::VALOR_PONTOS, "8888"}};
        for (const Texto& t : textos) {
            const int x1 = int(t.canto.x), y0 = int(t.canto.y);
            const int x0 = x1 - al_get_text_width(fonte, t.exemplo), y1 = y0 + al_get_font_line_height(fonte);
            const Media m = media(tabuleiro, x0, y0, x1, y1);
            confere(m.luma_max < 0.3f,
                    fmt("the board is dark behind the white score text '%s' (brightest %.2f)", t.exemplo, m.luma_max));
        }
    }
    if (fonte) al_destroy_font(fonte);

    const Figura regras = carregar(tb::arquivo::FUNDO_REGRAS);
    if (regras.ok()) {
        const tb::Ponto v = tb::VOLTAR.desenho;
        const Media m = media(regras, int(v.x) - 5, int(v.y) - 5, tb::LARGURA - 1, tb::ALTURA - 1);
        confere(m.luma_max - m.luma < 0.15f, "the rules leave the back button's corner free");
        const Media texto = media(regras, 40, 100, 760, 500);
        confere(texto.luma_max - texto.luma > 0.6f, "the rules text stands out from its background");
    }

    // The ball bar must show against the groove it fills.
    const Figura carregando = carregar(tb::arquivo::LOADING);
    const Figura bola = carregar(tb::arquivo::LOADING_BOLA);
    if (carregando.ok() && bola.ok()) {
        Figura barra = carregando;
        for (int x = tb::BOLA_X_INICIAL + 1; x <= tb::BOLA_X_FINAL; ++x) compor_em(barra, bola, x, tb::BOLA_Y);
        const int y = tb::BOLA_Y + bola.h / 2, x1 = tb::BOLA_X_FINAL + bola.l - 1;
        const Media trilho = media(carregando, tb::BOLA_X_INICIAL + 1, y - 2, x1, y + 2);
        const Media cheia = media(barra, tb::BOLA_X_INICIAL + 1, y - 2, x1, y + 2);
        confere(cheia.luma > trilho.luma + 0.25f,
                fmt("the ball bar shows in the loading track (%.2f over %.2f)", cheia.luma, trilho.luma));
    }
}

// ---- Sounds -----------------------------------------------------------

struct Audio {
    std::vector<float> v;
    unsigned taxa = 0;
};

Audio ler_som(const char* caminho, std::string& problema) {
    Audio a;
    ALLEGRO_SAMPLE* s = al_load_sample(caminho);
    if (!s) {
        problema = "does not load";
        return a;
    }
    if (al_get_sample_depth(s) != ALLEGRO_AUDIO_DEPTH_INT16 || al_get_sample_channels(s) != ALLEGRO_CHANNEL_CONF_1) {
        problema = "is not 16-bit mono";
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
            const double d = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;  // parabola's peak
            return float(taxa / (l + d));
        }
    return 0;
}

void sons() {
    struct Caso {
        const char* arquivo;
        float dur_min, dur_max;  // seconds
        float pico_min, pico_max;  // of full scale, before the game's gain
        float ganho;  // the game's gain: peak x gain must not clip
        float freq;  // 0: not checked
    };
    std::vector<Caso> casos = {
        {tb::arquivo::SOM_GAMEOVER, 0.3f, 2.0f, 0.2f, 0.99f, 1, tb::TOM_GAMEOVER},
        {tb::arquivo::SOM_CONTAGEM, 0.02f, 0.15f, 0.2f, 0.99f, 1, 0},
        {tb::arquivo::MUSICA, 8, 20, 0.2f, 0.99f, 1, 0},
    };
    for (const tb::Pad& p : tb::PADS) casos.push_back({p.som, 0.1f, 0.35f, 0.2f, 0.45f, p.ganho, p.tom});

    for (const Caso& c : casos) {
        std::string problema;
        const Audio a = ler_som(c.arquivo, problema);
        confere(problema.empty(), std::string(c.arquivo) + " " + (problema.empty() ? "reads" : problema));
        if (a.v.empty()) continue;
        const float dur = float(a.v.size()) / a.taxa;
        confere(dur >= c.dur_min && dur <= c.dur_max,
                fmt("%s lasts %.2f..%.2f s (it lasts %.3f s)", c.arquivo, c.dur_min, c.dur_max, dur));
        float pico = 0;
        for (float x : a.v) pico = std::max(pico, std::fabs(x));
        confere(pico >= c.pico_min && pico <= c.pico_max,
                fmt("%s peaks within %.2f..%.2f (it peaks at %.3f)", c.arquivo, c.pico_min, c.pico_max, pico));
        confere(pico * c.ganho < 1.0f, fmt("%s does not clip at the game's gain %.1f", c.arquivo, c.ganho));
        // Starting and ending at silence is what keeps a sound (and the
        // music's loop seam) free of clicks.
        const float borda = std::max({std::fabs(a.v.front()), std::fabs(a.v[1]), std::fabs(a.v.back()),
                                      std::fabs(a.v[a.v.size() - 2])});
        confere(borda < 0.01f, fmt("%s starts and ends at silence (edge %.4f)", c.arquivo, borda));
        if (c.freq > 0) {
            const float f = frequencia(a.v, a.taxa);
            confere(std::fabs(f - c.freq) <= 0.03f * c.freq,
                    fmt("%s sounds at %.0f Hz (measured %.1f Hz)", c.arquivo, c.freq, f));
        }
    }
}

// ---- The record survives regeneration ---------------------------------

int recorde_sobrevive(const std::string& gerador) {
    char modelo[] = "/tmp/cromavel-dados-XXXXXX";
    if (!mkdtemp(modelo)) {
        std::printf("FAILED: cannot make a temporary folder\n");
        return 1;
    }
    const fs::path pasta = modelo;
    const fs::path recorde = pasta / tb::arquivo::RECORDE;
    fs::create_directories(recorde.parent_path());
    const std::string conteudo = "37\n";
    std::ofstream(recorde) << conteudo;

    const std::string comando = "\"" + gerador + "\" \"" + pasta.string() + "\"";
    confere(std::system(comando.c_str()) == 0, "the generator runs over a game folder that holds a record");
    std::ifstream lido(recorde);
    std::stringstream depois;
    depois << lido.rdbuf();
    confere(depois.str() == conteudo, "the record file is left as it was");
    for (const char* a : tb::TODOS_OS_ARQUIVOS) confere(fs::is_regular_file(pasta / a), std::string("it made ") + a);
    fs::remove_all(pasta);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--recorde") {
        recorde_sobrevive(argv[2]);
    } else if (argc == 2) {
        if (!al_init() || !al_init_image_addon() || !al_init_font_addon() || !al_init_ttf_addon()) {
            std::printf("FAILED: cannot start Allegro\n");
            return 1;
        }
        // Samples load without a sound device, but only once the audio addon
        // has been asked for one; OSS fails at once where there is none, so
        // no sound server is touched.
        al_set_config_value(al_get_system_config(), "audio", "driver", "oss");
        al_install_audio();
        al_init_acodec_addon();
        al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
        std::error_code e;
        fs::current_path(argv[1], e);
        if (e) {
            std::printf("FAILED: no game folder at %s\n", argv[1]);
            return 1;
        }
        arquivos_existem_e_carregam();
        tamanhos();
        botoes_solidos_onde_clicam();
        pads_e_luz();
        pads_com_marcas_distintas();
        areas_livres();
        sons();
    } else {
        std::fprintf(stderr, "usage: teste_dados GAME_DIR | teste_dados --recorde GENERATOR\n");
        return 2;
    }
    std::printf("%d passed, %d failed\n", aprovados, reprovados);
    return reprovados ? 1 : 0;
}

// A small painting kit for the data generator. Shapes and letters are drawn
// by Allegro into memory bitmaps at ESCALA times the size and averaged down:
// memory bitmaps get no multisampling, and this is what smooths every edge.
#ifndef CROMAVEL_PINTURA_H
#define CROMAVEL_PINTURA_H

#include <functional>
#include <string>
#include <vector>

namespace pintura {

constexpr int ESCALA = 4;

// Straight (not premultiplied) colour, channels 0..1.
struct Cor {
    float r, g, b, a;
};
constexpr Cor hex(unsigned rgb, float a = 1.0f) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
Cor mistura(Cor de, Cor para, float t);
Cor clareia(Cor c, float t);   // towards white
Cor escurece(Cor c, float t);  // towards black

// Coverage, 0..1, one value per picture pixel.
struct Mascara {
    int l = 0, h = 0;
    std::vector<float> v;
    Mascara() = default;
    Mascara(int largura, int altura) : l(largura), h(altura), v(size_t(largura) * altura, 0.0f) {}
    float em(int x, int y) const {
        return (x < 0 || y < 0 || x >= l || y >= h) ? 0.0f : v[size_t(y) * l + x];
    }
    float& ref(int x, int y) { return v[size_t(y) * l + x]; }
};

// Runs `desenho` with the target set to a clear ESCALA-sized memory bitmap
// and a transform that lets it draw in picture pixels; returns the coverage.
Mascara mascara(int l, int h, const std::function<void()>& desenho);

// For use inside mascara(): any opaque colour marks coverage.
void escreve(const char* arquivoFonte, float tamanho, float x, float y, int alinhamento,
             const std::string& texto);
// Baseline such that capital letters sit centred on cy.
float linhaBaseCentrada(const char* arquivoFonte, float tamanho, float cy);
// Top-of-line y for al_draw_text given a baseline.
float topoParaBase(const char* arquivoFonte, float tamanho, float base);
float larguraTexto(const char* arquivoFonte, float tamanho, const std::string& texto);
// Filled polygon, star-shaped about its centroid (x, y pairs).
void desenhaPoligono(const std::vector<float>& xy);

Mascara desfoca(const Mascara& m, float raio);
Mascara desloca(const Mascara& m, float dx, float dy);
Mascara menos(const Mascara& a, const Mascara& b);  // a without b
Mascara vezes(const Mascara& a, const Mascara& b);

// Light falling from the top left on a shape whose height is `relevo`
// (a blurred mask): > 0 on slopes facing the light, < 0 facing away.
float luz(const Mascara& relevo, int x, int y);

// Premultiplied RGBA picture.
struct Imagem {
    int l, h;
    std::vector<Cor> p;
    Imagem(int largura, int altura);

    // Paints the colour function through the mask's coverage.
    void preenche(const Mascara& m, const std::function<Cor(int x, int y)>& cor,
                  float opacidade = 1.0f);
    void preenche(const Mascara& m, Cor cor, float opacidade = 1.0f);
    // Adds light (for glows): only where `m` covers.
    void soma(const Mascara& m, Cor cor, float forca = 1.0f);
    // Shades with luz(relevo): brightens towards white, darkens towards black.
    void sombreia(const Mascara& onde, const Mascara& relevo, float forca);
    void sobre(const Imagem& outra, int dx, int dy, float opacidade = 1.0f);
    // Faint noise so smooth gradients do not band in JPEG.
    void granula(float forca, unsigned semente);
    bool salva(const std::string& caminho) const;
};

// Unit square wave of pseudo-random values, stable across runs.
float ruido(int x, int y, unsigned semente);

}  // namespace pintura

#endif

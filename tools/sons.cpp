#include "sons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace sons {

namespace {

constexpr double PI = 3.14159265358979323846;

// Raised-cosine ramp 0..1: a fade of this shape starts and ends without a click.
float rampa(double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    return float(0.5 - 0.5 * std::cos(PI * x));
}

void normaliza(Onda& o, float alvo) {
    const float p = pico(o);
    if (p > 0)
        for (float& v : o) v *= alvo / p;
}

float midi(int nota) { return 440.0f * std::pow(2.0f, (nota - 69) / 12.0f); }

struct Harmonico {
    int ordem;
    float amplitude;
    float queda;  // seconds for the harmonic to fall to 1/e; 0 keeps it
};

struct Timbre {
    std::initializer_list<Harmonico> harmonicos;
    float ataque, queda, soltura;  // seconds
};

// Bright at the strike, mellow after: a soft mallet.
const Timbre MARTELO = {
    {{1, 1.0f, 0}, {2, 0.35f, 0.15f}, {3, 0.12f, 0.08f}, {4, 0.05f, 0.05f}}, 0.006f, 0.9f, 0.12f};
const Timbre BAIXO = {{{1, 1.0f, 0}, {2, 0.4f, 0.4f}, {3, 0.15f, 0.2f}}, 0.01f, 1.2f, 0.1f};
const Timbre SINO = {{{1, 1.0f, 0}, {3, 0.1f, 0.1f}}, 0.004f, 0.25f, 0.05f};

// Adds one note; it is cut short (with its release) rather than run past the end.
void toca(Onda& o, double inicio, double duracao, float freq, const Timbre& t, float ganho) {
    const size_t ini = size_t(inicio * TAXA);
    if (ini >= o.size()) return;
    const size_t total = std::min(size_t((duracao + t.soltura) * TAXA), o.size() - ini);
    const double soltura = t.soltura * TAXA;
    for (size_t i = 0; i < total; ++i) {
        const double s = double(i) / TAXA;
        double v = 0;
        for (const Harmonico& h : t.harmonicos)
            v += h.amplitude * (h.queda > 0 ? std::exp(-s / h.queda) : 1.0) *
                 std::sin(2 * PI * freq * h.ordem * s);
        const double env =
            rampa(s / t.ataque) * std::exp(-s / t.queda) * rampa((total - 1 - i) / soltura);
        o[ini + i] += float(v * env * ganho);
    }
}

// A short bright noise on the off-beats keeps the music moving.
void tocaChimbal(Onda& o, double inicio, float ganho) {
    const size_t ini = size_t(inicio * TAXA), total = std::min(size_t(0.04 * TAXA), o.size() - ini);
    uint32_t estado = 12345u + uint32_t(ini);
    float antes = 0, antes2 = 0;
    for (size_t i = 0; i < total; ++i) {
        estado = estado * 1664525u + 1013904223u;
        const float branco = (estado >> 8) / float(1 << 24) * 2 - 1;
        const float agudo = branco - 2 * antes + antes2;  // second difference: only the top end
        antes2 = antes;
        antes = branco;
        const double s = double(i) / TAXA;
        o[ini + i] += float(agudo * 0.25 * ganho * rampa(s / 0.001) * std::exp(-s / 0.012) *
                            rampa((total - 1 - i) / (0.01 * TAXA)));
    }
}

}  // namespace

float pico(const Onda& o) {
    float p = 0;
    for (float v : o) p = std::max(p, std::fabs(v));
    return p;
}

// Sine-phase harmonics this weak never add zero crossings, so the pitch
// stays plain to the ear and to a crossing count.
// 0.28 s: over before the hard pace (0.3 s lit) releases the sample, so a
// press never cuts a tone short with a click.
Onda tomPad(float f) {
    const size_t n = size_t(0.28 * TAXA);
    Onda o(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / TAXA;
        const double brilho = std::exp(-t / 0.06);
        const double w = 2 * PI * f * t;
        const double v =
            std::sin(w) + (0.18 + 0.17 * brilho) * std::sin(2 * w) + 0.1 * brilho * std::sin(3 * w);
        const double corpo = 0.55 + 0.45 * std::exp(-t / 0.12);
        o[i] = float(v * corpo * rampa(t / 0.012) * rampa((n - 1 - i) / (0.08 * TAXA)));
    }
    // Green plays at gain 2: 0.42 keeps even that under full scale.
    normaliza(o, 0.42f);
    return o;
}

// A soft-edged sawtooth (harmonics rolled off) with a slightly detuned twin.
Onda zumbidoFim(float f) {
    const size_t n = size_t(1.6 * TAXA);
    Onda o(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / TAXA;
        double v = 0;
        for (int k = 1; k <= 24; ++k) {
            const double a = std::exp(-(k - 1) / 6.0) / k;
            v += a * (std::sin(2 * PI * f * k * t) + 0.5 * std::sin(2 * PI * (f - 0.4) * k * t));
        }
        o[i] = float(v * rampa(t / 0.04) * rampa((n - 1 - i) / (0.45 * TAXA)));
    }
    normaliza(o, 0.7f);
    return o;
}

Onda tique() {
    const size_t n = size_t(0.07 * TAXA);
    Onda o(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / TAXA;
        const double v = std::sin(2 * PI * 1760 * t) * std::exp(-t / 0.012) +
                         0.5 * std::sin(2 * PI * 2640 * t) * std::exp(-t / 0.006);
        o[i] = float(v * rampa(t / 0.0015) * rampa((n - 1 - i) / (0.01 * TAXA)));
    }
    normaliza(o, 0.5f);
    return o;
}

// Eight bars in E major at 120 bpm, I-vi-IV-V twice, ending on the dominant
// with a pick-up note so the loop falls back onto the first bar.
Onda musica() {
    constexpr double BATIDA = 0.5;
    constexpr int BATIDAS = 32;
    Onda o(size_t(BATIDAS * BATIDA * TAXA));

    struct Nota {
        int midi;
        double inicio, duracao;  // in beats
    };
    const Nota melodia[] = {
        {71, 0, 1},    {68, 1, .5},    {71, 1.5, .5},  {76, 2, 1},     {71, 3, 1},   // E
        {73, 4, 1},    {71, 5, .5},    {68, 5.5, .5},  {64, 6, 1.5},                 // C#m
        {69, 8, 1},    {73, 9, 1},     {76, 10, 1},    {73, 11, 1},                  // A
        {75, 12, 1.5}, {73, 13.5, .5}, {71, 14, 2},                                  // B
        {68, 16, 1},   {71, 17, 1},    {76, 18, 1},    {78, 19, 1},                  // E
        {80, 20, 1.5}, {78, 21.5, .5}, {75, 22, 1},    {71, 23, 1},                  // G#m
        {73, 24, 1},   {76, 25, .5},   {73, 25.5, .5}, {71, 26, 1},    {69, 27, 1},  // A
        {66, 28, 1},   {69, 29, 1},    {71, 30, 1},    {66, 31.5, .5},               // B7
    };
    for (const Nota& n : melodia)
        toca(o, n.inicio * BATIDA, n.duracao * BATIDA * 0.9, midi(n.midi), MARTELO, 0.3f);

    const int raizes[8] = {40, 37, 45, 47, 40, 44, 45, 47};
    for (int c = 0; c < 8; ++c) {
        const double b = c * 4;
        const int r = raizes[c];
        if (c < 7) {
            toca(o, b * BATIDA, 1.4 * BATIDA, midi(r), BAIXO, 0.34f);
            toca(o, (b + 1.5) * BATIDA, 0.45 * BATIDA, midi(r), BAIXO, 0.3f);
            toca(o, (b + 2) * BATIDA, 0.9 * BATIDA, midi(r + 7), BAIXO, 0.3f);
            toca(o, (b + 3) * BATIDA, 0.9 * BATIDA, midi(r), BAIXO, 0.3f);
        } else {
            // The last bar thins out to leave room for the pick-up note.
            toca(o, b * BATIDA, 1.4 * BATIDA, midi(r), BAIXO, 0.34f);
            toca(o, (b + 1.5) * BATIDA, 0.45 * BATIDA, midi(r), BAIXO, 0.3f);
            toca(o, (b + 2) * BATIDA, 0.9 * BATIDA, midi(r - 5), BAIXO, 0.3f);
        }
    }

    const int acordes[8][4] = {{64, 68, 71, 76}, {61, 64, 68, 73}, {61, 64, 69, 73},
                               {59, 63, 66, 71}, {64, 68, 71, 76}, {56, 59, 63, 68},
                               {61, 64, 69, 73}, {59, 63, 66, 69}};
    const int desenho[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 8; ++k) {
            if (c == 7 && k >= 6) break;
            const double b = c * 4 + k * 0.5;
            toca(o, b * BATIDA, 0.4 * BATIDA, midi(acordes[c][desenho[k]]), SINO, 0.1f);
            if (k % 2) tocaChimbal(o, b * BATIDA, 0.2f);
        }

    normaliza(o, 0.45f);
    return o;
}

bool gravaWav(const std::string& caminho, const Onda& onda) {
    FILE* f = std::fopen(caminho.c_str(), "wb");
    if (!f) return false;
    // A short write (a full disk) must not leave a cut file that looks made.
    bool ok = true;
    auto bytes = [f, &ok](const void* b, size_t n) { ok = ok && std::fwrite(b, 1, n, f) == n; };
    auto u32 = [&bytes](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        bytes(b, 4);
    };
    auto u16 = [&bytes](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        bytes(b, 2);
    };
    const uint32_t dados = uint32_t(onda.size() * 2);
    bytes("RIFF", 4);
    u32(36 + dados);
    bytes("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(TAXA);
    u32(TAXA * 2);
    u16(2);
    u16(16);
    bytes("data", 4);
    u32(dados);
    for (float v : onda) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    return std::fclose(f) == 0 && ok;
}

}  // namespace sons

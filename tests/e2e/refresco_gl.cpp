// A stand-in for the displays most players have, whose flip waits for the
// screen's next refresh, for the end-to-end tests and the benchmark:
// preloaded into a program (LD_PRELOAD), this wraps glXSwapBuffers so that
// the picture is shown, and the call returns, at the next 1/60 s boundary of
// the monotonic clock (Xvfb's swap shows it and returns at once), as with a
// driver's swap interval of 1: it sleeps until then, and swaps. Two swaps
// within one refresh: the second waits for the one after.
//
// Like a real driver it advertises GLX_EXT_swap_control,
// GLX_MESA_swap_control and GLX_SGI_swap_control and takes the interval a
// program asks for through glXSwapIntervalEXT, glXSwapIntervalMESA or
// glXSwapIntervalSGI, by name or through glXGetProcAddress(ARB): 0 returns
// at once, N waits for the Nth boundary after the last swap's. SGI's 0,
// which its extension forbids, is taken as 0 too, as some drivers do.
// With CROMAVEL_REFRESCO_DIZ set, each interval asked for is told on
// stderr.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr double PERIODO = 1.0 / 60.0;
constexpr const char* EXTENSOES = "GLX_EXT_swap_control GLX_MESA_swap_control GLX_SGI_swap_control";

int intervalo = 1;
double ultima = 0.0;  // the boundary the last swap returned at

double agora() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void dorme(double t) {
    timespec alvo{};
    alvo.tv_sec = static_cast<time_t>(t);
    alvo.tv_nsec = static_cast<long>((t - static_cast<double>(alvo.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &alvo, nullptr) != 0) {}
}

int pedeIntervalo(int n, const char* quem) {
    if (n < 0) return GLX_BAD_VALUE;
    intervalo = n;
    if (std::getenv("CROMAVEL_REFRESCO_DIZ"))
        (void)std::fprintf(stderr, "refresco_gl: %s(%d)\n", quem, n);
    return 0;
}

template <class F>
F real(const char* nome) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* tela, GLXDrawable janela) {
    using Troca = void (*)(Display*, GLXDrawable);
    static const auto troca = real<Troca>("glXSwapBuffers");
    if (intervalo != 0) {
        // The next boundary after now, and at least `intervalo` after the last.
        const double t = agora();
        double limite = std::floor(t / PERIODO + 1.0) * PERIODO;
        if (ultima + intervalo * PERIODO > limite + PERIODO / 2)
            limite = ultima + intervalo * PERIODO;
        dorme(limite);
        ultima = limite;
    }
    if (troca) troca(tela, janela);
}

void glXSwapIntervalEXT(Display* /*tela*/, GLXDrawable /*janela*/, int n) {
    (void)pedeIntervalo(n, "glXSwapIntervalEXT");
}
int glXSwapIntervalMESA(unsigned int n) {
    return pedeIntervalo(static_cast<int>(n), "glXSwapIntervalMESA");
}
int glXSwapIntervalSGI(int n) { return pedeIntervalo(n, "glXSwapIntervalSGI"); }
int glXGetSwapIntervalMESA() { return intervalo; }

const char* glXQueryExtensionsString(Display* tela, int tela_n) {
    using Consulta = const char* (*)(Display*, int);
    static const auto consulta = real<Consulta>("glXQueryExtensionsString");
    static std::string com;
    const char* tem = consulta ? consulta(tela, tela_n) : "";
    com = std::string(tem ? tem : "") + " " + EXTENSOES + " ";
    return com.c_str();
}

using Funcao = void (*)();

static Funcao nossa(const GLubyte* nome) {
    const char* n = reinterpret_cast<const char*>(nome);
    if (!n) return nullptr;
    if (!std::strcmp(n, "glXSwapIntervalEXT")) return reinterpret_cast<Funcao>(glXSwapIntervalEXT);
    if (!std::strcmp(n, "glXSwapIntervalMESA"))
        return reinterpret_cast<Funcao>(glXSwapIntervalMESA);
    if (!std::strcmp(n, "glXSwapIntervalSGI")) return reinterpret_cast<Funcao>(glXSwapIntervalSGI);
    if (!std::strcmp(n, "glXGetSwapIntervalMESA"))
        return reinterpret_cast<Funcao>(glXGetSwapIntervalMESA);
    if (!std::strcmp(n, "glXSwapBuffers")) return reinterpret_cast<Funcao>(glXSwapBuffers);
    return nullptr;
}

Funcao glXGetProcAddress(const GLubyte* nome) {
    using Busca = Funcao (*)(const GLubyte*);
    static const auto busca = real<Busca>("glXGetProcAddress");
    if (Funcao f = nossa(nome)) return f;
    return busca ? busca(nome) : nullptr;
}

Funcao glXGetProcAddressARB(const GLubyte* nome) {
    using Busca = Funcao (*)(const GLubyte*);
    static const auto busca = real<Busca>("glXGetProcAddressARB");
    if (Funcao f = nossa(nome)) return f;
    return busca ? busca(nome) : nullptr;
}

}  // extern "C"

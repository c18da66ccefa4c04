// Stand-ins for the GL drivers players have, whose back buffer does not
// survive a flip, for the end-to-end tests: preloaded into a program
// (LD_PRELOAD), this wraps glXSwapBuffers. The real swap runs first (Mesa's
// software renderer under Xvfb keeps the back buffer), then the back buffer
// is left the way such a driver leaves it. Built twice:
//
//   gl_descarta  a driver that discards it: painted magenta (255, 0, 255),
//                a colour no picture of the game holds, after every swap;
//   gl_troca     a driver that swaps two buffers: it holds the frame shown
//                before last (magenta until there is one).
//
// The program's GL state is put back as it was, so only the back buffer's
// content tells the stand-in is there.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>

#ifndef CROMAVEL_GL_TROCA
#error "define CROMAVEL_GL_TROCA: 0 discards the back buffer, 1 hands back the frame before last"
#endif

namespace {

constexpr GLfloat MAGENTA[4] = {1.0f, 0.0f, 1.0f, 1.0f};

using TrocaBuffers = void (*)(Display*, GLXDrawable);

template <class F>
F funcao(const char* nome) {
    return reinterpret_cast<F>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(nome)));
}

// The framebuffer functions, which libGL does not export by name.
struct Fbo {
    PFNGLBINDFRAMEBUFFERPROC bind = funcao<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    PFNGLGENFRAMEBUFFERSPROC gera = funcao<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    PFNGLGENRENDERBUFFERSPROC geraRb = funcao<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    PFNGLBINDRENDERBUFFERPROC bindRb = funcao<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    PFNGLRENDERBUFFERSTORAGEPROC guardaRb =
        funcao<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    PFNGLFRAMEBUFFERRENDERBUFFERPROC ligaRb =
        funcao<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    PFNGLBLITFRAMEBUFFERPROC copia = funcao<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
};

const Fbo& fbo() {
    static const Fbo f;
    return f;
}

// The state the stand-in touches, saved and put back around its work; in
// between, drawing and reading go to the window's back buffer, whole.
class Estado {
public:
    Estado() {
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &leitura);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &escrita);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        tesoura = glIsEnabled(GL_SCISSOR_TEST);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, limpeza);
        glGetBooleanv(GL_COLOR_WRITEMASK, mascara);
        fbo().bind(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_READ_BUFFER, &bufferLido);
        glGetIntegerv(GL_DRAW_BUFFER, &bufferEscrito);
        glReadBuffer(GL_BACK);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ~Estado() {
        fbo().bind(GL_FRAMEBUFFER, 0);
        glReadBuffer(static_cast<GLenum>(bufferLido));
        glDrawBuffer(static_cast<GLenum>(bufferEscrito));
        fbo().bind(GL_READ_FRAMEBUFFER, static_cast<GLuint>(leitura));
        fbo().bind(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(escrita));
        fbo().bindRb(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
        if (tesoura) glEnable(GL_SCISSOR_TEST);
        glClearColor(limpeza[0], limpeza[1], limpeza[2], limpeza[3]);
        glColorMask(mascara[0], mascara[1], mascara[2], mascara[3]);
    }
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;

private:
    GLint leitura = 0, escrita = 0, renderbuffer = 0, bufferLido = GL_BACK, bufferEscrito = GL_BACK;
    GLboolean tesoura = GL_FALSE;
    GLfloat limpeza[4] = {};
    GLboolean mascara[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
};

// Inside an Estado: the back buffer painted magenta.
void pintaMagenta() {
    glClearColor(MAGENTA[0], MAGENTA[1], MAGENTA[2], MAGENTA[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

// The two frames last shown, each in a renderbuffer of the window's size:
// before a swap the back buffer is copied into one, and after it the other
// goes back into the back buffer.
class DoisBuffers {
public:
    void antes(Display* tela, GLXDrawable janela) {
        unsigned int largura = 0, altura = 0;
        glXQueryDrawable(tela, janela, GLX_WIDTH, &largura);
        glXQueryDrawable(tela, janela, GLX_HEIGHT, &altura);
        Estado estado;
        if (static_cast<GLint>(largura) != w || static_cast<GLint>(altura) != h)
            refaz(largura, altura);
        if (w == 0 || h == 0) return;
        fbo().bind(GL_DRAW_FRAMEBUFFER, quadros[proximo]);
        copia();
        cheio[proximo] = true;
    }
    void depois() {
        Estado estado;
        const int anterior = 1 - proximo;
        if (cheio[anterior]) {
            fbo().bind(GL_READ_FRAMEBUFFER, quadros[anterior]);
            copia();
        } else {
            pintaMagenta();
        }
        proximo = anterior;
    }

private:
    void refaz(unsigned int largura, unsigned int altura) {
        w = static_cast<GLint>(largura);
        h = static_cast<GLint>(altura);
        if (!quadros[0]) {
            fbo().gera(2, quadros);
            fbo().geraRb(2, cores);
        }
        for (int i = 0; i < 2; ++i) {
            fbo().bindRb(GL_RENDERBUFFER, cores[i]);
            fbo().guardaRb(GL_RENDERBUFFER, GL_RGBA8, w, h);
            fbo().bind(GL_FRAMEBUFFER, quadros[i]);
            fbo().ligaRb(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, cores[i]);
            cheio[i] = false;
        }
        fbo().bind(GL_FRAMEBUFFER, 0);
    }
    void copia() const { fbo().copia(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST); }

    GLuint quadros[2] = {}, cores[2] = {};
    bool cheio[2] = {};
    int proximo = 0;
    GLint w = 0, h = 0;
};

}  // namespace

extern "C" void glXSwapBuffers(Display* tela, GLXDrawable janela) {
    static const auto real = reinterpret_cast<TrocaBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (!real) return;
    const bool temContexto = glXGetCurrentContext() != nullptr;
#if CROMAVEL_GL_TROCA
    static DoisBuffers buffers;
    if (temContexto) buffers.antes(tela, janela);
    real(tela, janela);
    if (temContexto) buffers.depois();
#else
    real(tela, janela);
    if (temContexto) {
        Estado estado;
        pintaMagenta();
    }
#endif
}

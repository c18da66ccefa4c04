// The call log: how a record reads in a failure message, and the queries a
// test makes on the log.
#include <cmath>
#include <sstream>

#include "interno.h"

using namespace sim::interno;

namespace sim {

// Compares the four channels exactly, alpha included, so opaque white and half-transparent white
// differ. No tolerance is needed between colours that cor() has already rounded to whole numbers.
bool operator==(const Cor& a, const Cor& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Scales Allegro's float channels by 255 and rounds to the nearest whole number, halves away from
// zero: 0.5f gives 127.5 and so 128. Nothing is clamped, so a channel of 2.0f comes out as 510.
Cor cor(ALLEGRO_COLOR c) {
    auto para255 = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    return Cor{para255(c.r), para255(c.g), para255(c.b), para255(c.a)};
}

// There is no default label, so a compiler with switch warnings on can point at a Tipo added
// without a name here. A value with no case reads as "?". descreve prints these names, so renaming
// one changes the failure messages.
std::string nome(Tipo tipo) {
    switch (tipo) {
        case Tipo::INSTALA: return "INSTALA";
        case Tipo::DESINSTALA: return "DESINSTALA";
        case Tipo::CARGA: return "CARGA";
        case Tipo::LIBERA: return "LIBERA";
        case Tipo::ALVO: return "ALVO";
        case Tipo::TRAVA: return "TRAVA";
        case Tipo::DESTRAVA: return "DESTRAVA";
        case Tipo::LIMPA: return "LIMPA";
        case Tipo::DESENHO: return "DESENHO";
        case Tipo::TEXTO: return "TEXTO";
        case Tipo::MOSTRA: return "MOSTRA";
        case Tipo::PAUSA: return "PAUSA";
        case Tipo::ESPERA: return "ESPERA";
        case Tipo::REGISTRA: return "REGISTRA";
        case Tipo::DESREGISTRA: return "DESREGISTRA";
        case Tipo::RESERVA: return "RESERVA";
        case Tipo::TOQUE: return "TOQUE";
        case Tipo::PARA: return "PARA";
        case Tipo::CAIXA: return "CAIXA";
        case Tipo::TITULO: return "TITULO";
        case Tipo::ICONE: return "ICONE";
        case Tipo::CURSOR: return "CURSOR";
        case Tipo::JANELA: return "JANELA";
        case Tipo::VOZ: return "VOZ";
        case Tipo::SERVIDOR: return "SERVIDOR";
    }
    return "?";
}

std::string nome(Recurso recurso) {
    switch (recurso) {
        case Recurso::IMAGEM: return "IMAGEM";
        case Recurso::SOM: return "SOM";
        case Recurso::FONTE: return "FONTE";
        case Recurso::FILA: return "FILA";
        case Recurso::TELA: return "TELA";
    }
    return "?";
}

std::string descreve(const Registro& r) {
    std::ostringstream os;
    os << "t=" << r.t << ' ' << nome(r.tipo);
    // Used by the types whose outcome is worth reading. A case that does not call it, such as
    // DESENHO, prints nothing about sucesso.
    auto ok = [&] { os << (r.sucesso ? " ok" : " FALHOU"); };
    auto onde = [&] {
        os << " (" << r.x << ',' << r.y << ") flags=" << r.flags
           << (r.naTela ? " tela" : " imagem");
    };
    auto mostraCor = [&] {
        os << " cor=" << r.cor.r << ',' << r.cor.g << ',' << r.cor.b << ',' << r.cor.a;
    };
    switch (r.tipo) {
        case Tipo::INSTALA:
        case Tipo::DESINSTALA:
            os << ' ' << r.arquivo;
            ok();
            break;
        case Tipo::CARGA:
            os << ' ' << nome(r.recurso) << " '" << r.arquivo << '\'';
            ok();
            break;
        case Tipo::LIBERA: os << ' ' << nome(r.recurso) << " '" << r.arquivo << '\''; break;
        case Tipo::ALVO: os << (r.naTela ? " tela" : " imagem"); break;
        case Tipo::TRAVA:
            os << " '" << r.arquivo << '\'' << (r.naTela ? " tela" : " imagem");
            ok();
            break;
        case Tipo::DESTRAVA:
            os << " '" << r.arquivo << '\'' << (r.naTela ? " tela" : " imagem");
            break;
        case Tipo::LIMPA:
            mostraCor();
            os << (r.naTela ? " tela" : " imagem");
            break;
        case Tipo::DESENHO:
            os << " '" << r.arquivo << '\'';
            onde();
            break;
        case Tipo::TEXTO:
            os << " \"" << r.texto << "\" " << r.arquivo << '@' << r.tamanho;
            mostraCor();
            onde();
            break;
        case Tipo::PAUSA: os << ' ' << r.segundos << 's'; break;
        case Tipo::ESPERA:
            os << ' ' << r.segundos << "s, " << r.quantidade << " queued";
            ok();
            break;
        case Tipo::RESERVA:
            os << ' ' << r.quantidade;
            ok();
            break;
        case Tipo::TOQUE:
            os << " '" << r.arquivo << "' ganho=" << r.ganho << " pan=" << r.pan
               << " vel=" << r.velocidade << " modo=" << r.modo << (r.comId ? " com id" : "");
            ok();
            break;
        case Tipo::PARA: os << " '" << r.arquivo << '\''; break;
        case Tipo::CAIXA:
            os << " \"" << r.titulo << "\" \"" << r.cabecalho << "\" \"" << r.texto << '"';
            break;
        case Tipo::TITULO: os << " \"" << r.texto << '"'; break;
        case Tipo::ICONE: os << " '" << r.arquivo << '\''; break;
        case Tipo::CURSOR: os << ' ' << r.quantidade; break;
        case Tipo::JANELA:
            os << " event " << r.quantidade;
            ok();
            break;
        // Prints whether a handle was given and not its address, so the line reads the same from
        // run to run.
        case Tipo::VOZ:
            os << (r.alca ? " voice" : " none");
            ok();
            break;
        case Tipo::SERVIDOR:
            os << ' ' << r.arquivo;
            ok();
            break;
        // Time and name say it all for these three; they are listed to keep the switch complete.
        case Tipo::MOSTRA:
        case Tipo::REGISTRA:
        case Tipo::DESREGISTRA: break;
    }
    return os.str();
}

// GoogleTest prints values through operator<<, so a failed comparison of records shows the
// descreve line instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Registro& r) { return os << descreve(r); }

// Hands out the log itself and not a copy. The reference shows records added later, but iterators
// and references to single records can go stale as soon as another call appends.
const std::vector<Registro>& registro() { return e().registro; }
// Empties the log and nothing else, so a test can look at what one action recorded while the clock
// and the script stay as they were.
void limpaRegistro() { e().registro.clear(); }

// Returns copies in the order of the list, so the result outlives limpaRegistro. Taking a list
// lets a test filter a part of the log, or filter twice.
std::vector<Registro> doTipo(const std::vector<Registro>& lista, Tipo tipo) {
    std::vector<Registro> saida;
    for (const Registro& r : lista)
        if (r.tipo == tipo) saida.push_back(r);
    return saida;
}
std::vector<Registro> doTipo(Tipo tipo) { return doTipo(e().registro, tipo); }
std::vector<Registro> desenhos() { return doTipo(Tipo::DESENHO); }
std::vector<Registro> textos() { return doTipo(Tipo::TEXTO); }
std::vector<Registro> toques() { return doTipo(Tipo::TOQUE); }
std::vector<Registro> pausas() { return doTipo(Tipo::PAUSA); }

// File names in drawing order, repeats kept. Other types are skipped, so a whole log can be passed
// without a file that was merely loaded counting as drawn.
std::vector<std::string> arquivos(const std::vector<Registro>& lista) {
    std::vector<std::string> saida;
    for (const Registro& r : lista)
        if (r.tipo == Tipo::DESENHO) saida.push_back(r.arquivo);
    return saida;
}
std::vector<std::string> escritos(const std::vector<Registro>& lista) {
    std::vector<std::string> saida;
    for (const Registro& r : lista)
        if (r.tipo == Tipo::TEXTO) saida.push_back(r.texto);
    return saida;
}

}  // namespace sim

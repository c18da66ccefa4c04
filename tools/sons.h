// Sound synthesis for the data generator: every sound is built from sines
// so it needs no recording, and written as a plain 16-bit mono WAV.
#ifndef CROMAVEL_SONS_H
#define CROMAVEL_SONS_H

#include <string>
#include <vector>

namespace sons {

constexpr int TAXA = 44100;
using Onda = std::vector<float>;

Onda tom_pad(float frequencia);
Onda zumbido_fim();
Onda tique();
Onda musica();

bool gravar_wav(const std::string& caminho, const Onda& onda);
float pico(const Onda& onda);

}  // namespace sons

#endif

// Sound synthesis for the data generator: every sound is built from sines
// so it needs no recording, and written as a plain 16-bit mono WAV.
#ifndef CROMAVEL_SONS_H
#define CROMAVEL_SONS_H

#include <string>
#include <vector>

namespace sons {

constexpr int TAXA = 44100;
using Onda = std::vector<float>;

Onda tomPad(float frequencia);
// A low buzz at `frequencia` Hz, with a twin 0.4 Hz below beating against it.
Onda zumbidoFim(float frequencia);
Onda tique();
Onda musica();

bool gravaWav(const std::string& caminho, const Onda& onda);
float pico(const Onda& onda);

}  // namespace sons

#endif

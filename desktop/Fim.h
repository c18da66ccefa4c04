// How the desktop game ends when its menu does not end it: its display gone
// (the session ended) or a signal that ends it (SIGTERM at a shutdown,
// SIGHUP when its session or terminal goes, SIGINT from Ctrl+C in the
// terminal it was started from). Either way the records the
// board has shown reach the disk first, for as long as ESPERA_NO_FIM_MS.
#ifndef CROMAVEL_FIM_H
#define CROMAVEL_FIM_H

#include <string>

namespace fim {

// From now on SIGTERM, SIGHUP and SIGINT end the game through termina (one
// ignored from the start, as nohup or a shell's background job leaves it,
// stays ignored). Once, before
// any record is handed over.
void vigiaSinais();

// Ends the program, once, whichever thread comes first; a thread that comes
// after waits for that end. `linha`, unless empty, goes to stderr first.
// Ended by `sinal`, as the signal would have ended it; with 0, status 1.
[[noreturn]] void termina(const std::string& linha, int sinal);

}  // namespace fim

#endif

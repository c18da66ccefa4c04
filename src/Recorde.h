// The record file: one decimal number, the best score, kept between runs,
// leading blanks allowed. None of these stop the game: it goes on with its
// record in memory. No kill, full disk or failing call leaves the file
// reading as anything but the old number or the new one (a store in place
// cut short may leave a note of the new one at the file's end, which counts
// and which the next store clears). Where the file system refuses locks (a
// network home without a lock manager) the record is kept without one,
// and one line on stderr says so.
#ifndef CROMAVEL_RECORDE_H
#define CROMAVEL_RECORDE_H

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Tabuleiro.h"

// Reads the record, creating the file holding 0 when it is missing (its
// folder is never created). A file with no number, or one that is not a
// plain file (a pipe, a folder), reads as 0; so does one that cannot be
// read, which no store then writes over. So is a file whose number does not
// begin within its first 64 KiB (leading zeros count as blanks there): one
// line on stderr says so, once a run. A link is followed.
int carregaRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
// Stores a new record, unless the file already holds a number at least as
// high (another copy of the game may have stored one meanwhile) or cannot
// be read.
void salvaRecorde(int recorde, const char* caminho = tabuleiro::arquivo::RECORDE);
// Writes 0, whatever the file held. True when the record now reads 0;
// otherwise one line on stderr says why not.
bool zeraRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
// Why no record could be kept at `caminho`, or "" when it can be.
std::string recordeSemLugar(const char* caminho = tabuleiro::arquivo::RECORDE);

// How long the program's end waits for the records handed to a
// GravadorDeRecorde: a store on a slow disk takes hundreds of milliseconds,
// and as long as this when another copy of the game holds the file; a dead
// disk must not keep the program from ending.
constexpr int ESPERA_NO_FIM_MS = 2000;
// Waits, at most `esperaMs`, until every record handed to a
// GravadorDeRecorde is stored; true when none is left. Also waited for by
// exit().
bool esperaOsRecordes(int esperaMs = ESPERA_NO_FIM_MS);

// Stores a game's new records off the game's thread, so that a slow disk
// never holds the board up. One store runs at a time; records handed over
// meanwhile wait, and only the latest of them is stored. Each is stored as
// salvaRecorde stores it, all of them by the time the object is gone, and
// also when the program ends through exit() before that (for at most
// ESPERA_NO_FIM_MS).
class GravadorDeRecorde {
public:
    explicit GravadorDeRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
    ~GravadorDeRecorde();
    GravadorDeRecorde(const GravadorDeRecorde&) = delete;
    GravadorDeRecorde& operator=(const GravadorDeRecorde&) = delete;

    void guarda(int recorde);

private:
    void trabalha();

    const std::string caminho;
    std::mutex trava;
    std::condition_variable chegou;
    std::optional<int> pendente;
    bool ocupado = false;  // a record handed over is not stored yet
    bool fim = false;
    std::thread trabalhador;
};

#endif

// The record file: one decimal number, the best score, kept between runs.
// None of these report failure: the game goes on with its record in memory.
// No kill, full disk or failing call leaves the file holding anything but
// the old number or the new one.
#ifndef CROMAVEL_RECORDE_H
#define CROMAVEL_RECORDE_H

#include <string>

#include "Tabuleiro.h"

// Reads the record, creating the file holding 0 when it is missing (its
// folder is never created). A file with no number, or one that is not a
// plain file (a pipe, a folder), reads as 0. A link is followed.
int carregaRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
// Stores a new record, unless the file already holds a number at least as
// high (another copy of the game may have stored one meanwhile).
void salvaRecorde(int recorde, const char* caminho = tabuleiro::arquivo::RECORDE);
// Writes 0, whatever the file held.
void zeraRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
// Why no record could be kept at `caminho`, or "" when it can be.
std::string recordeSemLugar(const char* caminho = tabuleiro::arquivo::RECORDE);

#endif

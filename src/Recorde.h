// The record file: one decimal number, the best score, kept between runs.
// None of these report failure: the game goes on with its record in memory.
#ifndef CROMAVEL_RECORDE_H
#define CROMAVEL_RECORDE_H

#include "Tabuleiro.h"

// Reads the record, creating the file holding 0 when it is missing (its
// folder is never created). A file with no number reads as 0.
int carregaRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);
// Replaces the file's content with `recorde`; the old content stays whole
// if the new one cannot be written.
void salvaRecorde(int recorde, const char* caminho = tabuleiro::arquivo::RECORDE);
void zeraRecorde(const char* caminho = tabuleiro::arquivo::RECORDE);

#endif

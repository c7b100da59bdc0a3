#pragma once
// PesquisaLista: the multiple-choice list over a data source's rows.
//
// The list comes in and goes out as the key-field values of the chosen rows, in the list's
// order, joined by "," without blanks ("S01,S05"); the empty text when none is chosen. Rows
// whose key is in the incoming list start marked. Cancelling keeps the list it was given.
// The flag is accepted for the callers' sake and has no effect.

#include "toolkit/AnsiString.h"

class TDataSource;

void PesquisaLista(TDataSource* source, const AnsiString& keyField, const AnsiString& title, bool flag,
                   AnsiString& list);

#pragma once
// Validation helpers of the client's in-house library.

#include "toolkit/AnsiString.h"
#include <QDate>

namespace Consiste {

// True when the text holds no value: empty or blanks only. A masked field's Text carries
// neither the mask's literals nor unfilled positions, so an untouched masked field is empty.
bool EmptyString(const AnsiString& text);

// The code at the width the database keeps it: a shorter code gets zeros on the left
// ("1" at width 2 gives "01"), a blank code stays blank, a longer one is left as it is.
AnsiString Ajusta(const AnsiString& code, int width);

// The display mask of a registration number for a legal-entity type: CPF for "F", CNPJ for
// "J" (letters or digits in its first twelve positions, upper case); any other type shows the
// number as stored. Every mask keeps only the bare number in the field's Text
// (data/PartyNumber.h).
AnsiString PictPess(const AnsiString& type);

// The remark "dígito verificador não confere" for a number of type "F" or "J" that is not a
// valid CPF or CNPJ (wrong check digits, length or characters); the empty text for a valid
// number, an empty one and any other type. It judges only: a registered number with wrong
// digits is still the party's number.
AnsiString NotaDigitos(const AnsiString& type, const AnsiString& number);

template <class T>
T iif(bool condition, const T& whenTrue, const T& whenFalse)
{
    return condition ? whenTrue : whenFalse;
}
inline AnsiString iif(bool condition, const char* whenTrue, const char* whenFalse)
{
    return AnsiString::FromBytes(condition ? whenTrue : whenFalse);
}

QDate PriDiaMes(const QDate& date);

// Shows the text as an error message and, with raise on (every caller passes it), ends the
// current operation with a silent EAbort: the user has seen the message once.
void MensErro(const AnsiString& text, bool raise);

}  // namespace Consiste

// The client's current branch and its processing date.
namespace Varnika {
AnsiString FiliProc();
QDate DataProc(const AnsiString& branch);
// Set by the client from its settings.
void Configure(const AnsiString& branch, const QDate& processingDate);
}  // namespace Varnika

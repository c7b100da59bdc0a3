#pragma once
// Registration numbers of the parties in the customer and supplier registers, as the screens
// and the report runner show and judge them. Both reach this layer, so the masks and the
// check-digit rule live here once.
//
// A CPF (legal-entity type "F") is eleven digits, the last two check digits. A CNPJ (type "J")
// is fourteen characters: twelve letters or digits (numbers given since July 2026 may hold
// letters) and two check digits. Every character counts as its ASCII code minus 48, so a digit
// keeps its value and "A" counts 17; each check digit is the modulo 11 of the weighted sum
// (a remainder of 0 or 1 gives 0, any other 11 minus the remainder). For a CNPJ of digits only
// this is the rule of the older numbers. Only upper-case letters A to Z are valid.

#include <QString>

namespace PartyNumber {

// The note shown where a CPF or CNPJ is judged and its check digits do not match.
extern const char* const kWrongCheckDigits;

// The display mask of a number of legal-entity type `type`: CPF for "F", CNPJ for "J" (its
// first twelve positions take a letter or a digit, turned to upper case); twenty free
// positions for any other type. Every mask keeps the bare number as the field's text.
QString DisplayMask(const QString& type);

// The number laid into its type's mask, characters the mask refuses shown as they are (the
// classic formatter); the number as stored when the mask would cut it (longer than the mask)
// or change it (a lower-case letter under an upper-case position).
QString Formatted(const QString& type, const QString& number);

// The two check digits that the rule gives for the first nine characters of a CPF or the first
// twelve of a CNPJ; empty when `base` is not of that form.
QString CpfCheckDigits(const QString& base);
QString CnpjCheckDigits(const QString& base);

// True for a well-formed number whose check digits match and that is not one digit repeated
// (000.000.000-00 matches its check digits). Anything else, a wrong length, a lower-case
// letter, a blank or punctuation included, is not a valid number.
bool IsValidCpf(const QString& number);
bool IsValidCnpj(const QString& number);

// True when a party of type `type` holds a number that is not a valid CPF ("F") or CNPJ ("J").
// Other types are not judged.
bool CheckDigitsWrong(const QString& type, const QString& number);

}  // namespace PartyNumber

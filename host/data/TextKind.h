#pragma once
// What a value given as the engine's own text is for a writer of texts (the CSV export): a
// text, an integer, a decimal number, a date. A reading that gives its values so says which
// of these each column's are (RowReading::TextKindOf).

enum class TextKind { Text, Integer, Decimal, Date };

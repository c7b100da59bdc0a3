#pragma once
// Parser of the text form files: `object Name: TClass ... end` trees of property lines.
// It only builds the tree; FormLoader turns the tree into components.

#include "toolkit/AnsiString.h"
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FormValue {
    enum class Kind { Integer, String, Identifier, Set, StringList, Collection };
    Kind kind = Kind::Integer;
    long long integer = 0;
    AnsiString string;                // String
    std::string identifier;           // Identifier (True, clInfoBk, dtmDBGeral.adcGeral)
    std::vector<std::string> set;     // Set
    std::vector<AnsiString> strings;  // StringList
    struct Property;
    std::vector<std::vector<Property>> items;  // Collection: each item's properties
    int line = 0;
};

struct FormValue::Property {
    std::string name;
    FormValue value;
    int line = 0;
};

struct FormNode {
    bool inherited = false;
    std::string name;  // empty for an unnamed object (a notebook page)
    std::string className;
    int line = 0;
    std::vector<FormValue::Property> properties;
    std::vector<FormNode> children;
};

// Parses a whole file; throws EFormLoadError naming the file and the line.
FormNode ParseFormText(const QString& text, const std::string& fileName);

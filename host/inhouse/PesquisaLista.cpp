#include "inhouse/PesquisaLista.h"
#include "data/Db.h"
#include "inhouse/LookupList.h"

#include <set>
#include <sstream>

void PesquisaLista(TDataSource* source, const AnsiString& keyField, const AnsiString& title, bool /*flag*/,
                   AnsiString& list)
{
    if (!source || !source->DataSet)
        return;
    TADOIBQuery* query = source->DataSet;
    TField* key = query->FieldByName(keyField.Bytes());
    std::set<std::string> incoming;
    std::stringstream in(list.Bytes());
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            incoming.insert(item);
    // Marking needs the keys of the rows; only rows whose keys came in are looked for, and
    // the list of one direction's operation types is short.
    std::vector<int> marked;
    if (!incoming.empty()) {
        for (int row = 0; query->MoveTo(row); ++row)
            if (incoming.count(key->AsString().Bytes()))
                marked.push_back(row);
    }
    const auto chosen = ShowSelectionList(source, title, marked);
    if (!chosen)
        return;
    std::string out;
    for (int row : *chosen) {
        if (!query->MoveTo(row))
            continue;
        if (!out.empty())
            out += ",";
        out += key->AsString().Bytes();
    }
    list = AnsiString(out);
}

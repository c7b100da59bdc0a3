#include "inhouse/PesquisaLista.h"
#include "data/Db.h"
#include "inhouse/LookupList.h"
#include "inhouse/BtnPesquisa.h"

#include <set>
#include <sstream>

namespace {
// A chosen row as the button's tooltip names it: its key and the last column shown (the
// name, in the lists of codes and names).
AnsiString RowName(TADOIBQuery& query, TField* key)
{
    TField* last = nullptr;
    for (TField* f : query.Fields())
        if (f->Visible && f != key)
            last = f;
    const QString keyText = key->AsString().ToQString().trimmed();
    const QString name = last ? last->DisplayText().ToQString().trimmed() : QString();
    return AnsiString::FromQString(name.isEmpty() ? keyText : keyText + QStringLiteral(" - ") + name);
}
}  // namespace

void PesquisaLista(TDataSource* source, const AnsiString& keyField, const AnsiString& title, bool /*flag*/,
                   AnsiString& list)
{
    if (!source || !source->DataSet)
        return;
    TADOIBQuery* query = source->DataSet;
    TField* key = query->FieldByName(std::string(keyField.Bytes()));
    std::set<std::string> incoming;
    std::stringstream in{std::string(list.Bytes())};
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            incoming.insert(item);
    // Marking needs the keys of the rows; only rows whose keys came in are looked for, and
    // the list of one direction's operation types is short.
    std::vector<int> marked;
    if (!incoming.empty()) {
        for (int row = 0; query->MoveTo(row); ++row)
            if (incoming.count(std::string(key->AsString().Bytes())))
                marked.push_back(row);
    }
    const auto chosen = ShowSelectionList(source, title, marked);
    if (!chosen)
        return;
    std::string out;
    std::vector<AnsiString> names;
    for (int row : *chosen) {
        if (!query->MoveTo(row))
            continue;
        if (!out.empty())
            out += ",";
        out += key->AsString().Bytes();
        names.push_back(RowName(*query, key));
    }
    list = AnsiString(out);
    // The list button that opened the list shows what is chosen without opening it again.
    if (TBtnPesquisa* button = TBtnPesquisa::Pressed())
        button->ShowChosen(names);
}

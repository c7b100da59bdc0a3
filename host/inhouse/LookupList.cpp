#include "inhouse/LookupList.h"
#include "inhouse/LookupDialog.h"
#include "toolkit/BusyCursor.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/ModalDialog.h"

#include <QApplication>

#include <algorithm>

namespace {

TADOIBQuery* QueryOf(TDataSource* source)
{
    if (!source || !source->DataSet)
        throw Exception(AnsiString::FromQString(QStringLiteral("A lista de pesquisa n\u00e3o tem origem de dados.")));
    return source->DataSet;
}

}  // namespace
std::optional<int> ShowLookupList(TDataSource* source, const AnsiString& title, const AnsiString& start)
{
    TADOIBQuery* query = QueryOf(source);
    const int before = query->RecNo();
    const TListView viewBefore = query->ListView();
    // The rows the query holds up to its row, for going back to them after a cancel without
    // running the statement again (an order that no index serves sorts the register, a search
    // reads it all). A few hundred rows, copied.
    std::optional<TFirstPage> rowsBefore = query->HeldRows(std::max(LookupModel::kPageRows, before + 1));
    LookupDialog dialog(query, title, LookupDialog::Mode::Single, QApplication::activeWindow());
    dialog.StartAt(start.ToQString());
    const bool accepted = ExecModal(dialog) == QDialog::Accepted;
    const int row = dialog.CurrentRow();
    // The caller's after-lookup handler reads the chosen row from the query (of the list as
    // searched and ordered); after a cancel the query goes back to where it stood, since
    // painting moved it and a search or an order ran it again.
    if (accepted && row >= 0 && query->MoveTo(row))
        return row;
    if (!(query->ListView() == viewBefore)) {
        if (rowsBefore) {
            // The rows after those go on from the engine when they are wanted.
            query->OpenOnFirstPage(viewBefore, std::move(*rowsBefore));
        } else {
            const BusyCursor busy;
            query->SetListView(viewBefore);
            query->Open();
        }
    }
    if (before >= 0)
        query->MoveTo(before);
    return std::nullopt;
}

std::optional<std::vector<int>> ShowSelectionList(TDataSource* source, const AnsiString& title,
                                                  const std::vector<int>& marked)
{
    TADOIBQuery* query = QueryOf(source);
    const int before = query->RecNo();
    LookupDialog dialog(query, title, LookupDialog::Mode::Multiple, QApplication::activeWindow());
    dialog.Model()->SetMarks(marked);
    const bool accepted = ExecModal(dialog) == QDialog::Accepted;
    std::optional<std::vector<int>> result;
    if (accepted)
        result = dialog.Model()->MarkedRows();
    if (before >= 0)
        query->MoveTo(before);
    return result;
}

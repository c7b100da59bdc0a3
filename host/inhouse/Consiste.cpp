#include "inhouse/Consiste.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"

namespace Consiste {

bool EmptyString(const AnsiString& text)
{
    return text.Trim().IsEmpty();
}

AnsiString Ajusta(const AnsiString& code, int width)
{
    const AnsiString trimmed = code.Trim();
    if (trimmed.IsEmpty() || trimmed.Length() >= width)
        return trimmed;
    return AnsiString(std::string(static_cast<size_t>(width - trimmed.Length()), '0') + trimmed.Bytes());
}

AnsiString PictPess(const AnsiString& type)
{
    if (type == "F")
        return "000.000.000-00;0;_";
    if (type == "J")
        return "00.000.000/0000-00;0;_";
    // State-registration style and other numbers have no fixed length: twenty free positions
    // with a blank for the unfilled ones show them as stored.
    return "cccccccccccccccccccc;0; ";
}

QDate PriDiaMes(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

void MensErro(const AnsiString& text, bool raise)
{
    if (Application)
        Application->ShowErrorMessage(text);
    if (raise)
        throw EAbort();
}

}  // namespace Consiste

namespace Varnika {
namespace {
AnsiString g_branch = "01";
QDate g_date = QDate::currentDate();
}  // namespace

AnsiString FiliProc()
{
    return g_branch;
}

QDate DataProc(const AnsiString& /*branch*/)
{
    // One processing date for the client's branch; other branches are not served here.
    return g_date;
}

void Configure(const AnsiString& branch, const QDate& processingDate)
{
    g_branch = branch;
    g_date = processingDate;
}
}  // namespace Varnika

/*
 * Small helpers for checking and completing what screens enter, and the branch and processing date
 * the program works with. The helpers keep no state; the branch and date are shared by the whole
 * program and are replaced together by Configure.
 */
#include "inhouse/Consiste.h"
#include "data/PartyNumber.h"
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
    // Leaving here keeps the subtraction below above zero: "7" at width 3 gets two zeros, "1234"
    // comes back unchanged.
    if (trimmed.IsEmpty() || trimmed.Length() >= width)
        return trimmed;
    return AnsiString(std::string(static_cast<size_t>(width - trimmed.Length()), '0').append(trimmed.Bytes()));
}

AnsiString PictPess(const AnsiString& type)
{
    return AnsiString::FromQString(PartyNumber::DisplayMask(type.ToQString()));
}

AnsiString NotaDigitos(const AnsiString& type, const AnsiString& number)
{
    if (EmptyString(number) || !PartyNumber::CheckDigitsWrong(type.ToQString(), number.ToQString()))
        return {};
    return AnsiString::FromQString(QString::fromUtf8(PartyNumber::kWrongCheckDigits));
}

QDate PriDiaMes(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

void MensErro(const AnsiString& text, bool raise)
{
    if (Application)
        Application->ShowErrorMessage(text);
    // Without an Application no message appears, but the operation still ends.
    if (raise)
        throw EAbort();
}

}  // namespace Consiste

namespace Varnika {
namespace {
AnsiString g_branch = "01";
// Taken once at program start; it does not move on at midnight, and stands until Configure
// replaces it.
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

#pragma once
// Filter sets: the values of a report screen's filters, kept in a small INI file that a
// person can read and write by hand.
//
//   ; comment
//   [conjunto]
//   versao=1
//   tela=KWZ36000
//   nome=Contabilidade diário
//   base=SQLite /dados/kwz.sqlite
//   [filtros]
//   medCdEmpresa=01
//   depEmissaoIni=inicio-do-mes
//
// The [filtros] section names the screen's controls by their Name, with the value as a user
// types or chooses it: a field's text, a combo box's item text, True or False for a check
// box or radio button, a date as dd/mm/yyyy or one of the date rules below. [conjunto] is
// optional; a file of [filtros] and one line is a valid set. A set names the database only
// by its description (engine, user, host, database), never with a password, and refuses any
// key it does not know, so a password cannot be slipped into one.
//
// Files are UTF-8 and written through a temporary file that is renamed over the old one, so
// a crash leaves the old set or the new one, never half a set.

#include "toolkit/Exceptions.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kFilterSetVersion = 1;
// The name of the set kept when the screen closes.
inline const char* const kLastFiltersName = "Últimos filtros";

// A set that cannot be used; the message names the file and the line.
class EFilterSet : public Exception {
public:
    using Exception::Exception;
};

struct FilterSetEntry {
    std::string name;  // the control's Name
    QString value;
    int line = 0;  // in the file read; 0 for a set made in memory
};

struct FilterSet {
    QString name;
    QString screen;  // the screen code, as its lblCodTela shows it
    int screenLine = 0;
    QString database;  // the description of the database it was saved on; empty: any
    std::vector<FilterSetEntry> entries;
    QString file;  // where it was read from, for messages

    const FilterSetEntry* Find(const std::string& control) const;
};

// Parses the text of a set file; throws EFilterSet naming `file` and the line.
FilterSet ParseFilterSet(const QString& text, const QString& file);
QString FormatFilterSet(const FilterSet& set);
// Reads a file; throws EFilterSet for a missing, unreadable or malformed one.
FilterSet ReadFilterSetFile(const QString& path);
// Writes atomically; throws Exception when the file cannot be written.
void WriteFilterSetFile(const FilterSet& set, const QString& path);

// A message for a fault at one line of a set file.
QString FilterSetError(const QString& file, int line, const QString& why);

// Date rules, worked out from the processing date:
//   data-de-processamento   the processing date
//   inicio-do-mes           the first day of its month
//   inicio-do-mes-anterior  the first day of the month before
//   fim-do-mes-anterior     the last day of the month before
std::optional<QDate> FilterDateRule(const QString& rule, const QDate& processingDate);
// The rule that gives `date` on that processing date, or nothing.
QString FilterDateRuleFor(const QDate& date, const QDate& processingDate, bool endOfRange);
// A rule in the clerk's words ("o último dia do mês anterior"); empty for no rule.
QString FilterDateRuleWords(const QString& rule);

// Where a user's sets live: <data folder>/filtros/<screen>/FILE.ini, FILE the set's name made
// a safe file name (FileNameOf), and the last filters of each database in
// ultimos-<hash of the database>.ini beside them.
namespace FilterSetStore {
QString Folder(const QString& screen);
// The file name a set's name is stored under, without ".ini": letters of any script, digits,
// blanks, "-" and "_" as they are; every other character (".", ":", "%", "/" ...) as "%XX" of
// its UTF-8 bytes; a name the system reserves (CON, NUL, COM1 ...) with its first letter
// so written. No separator, no leading dot, no second extension: "mensal.ini" is stored as
// "mensal%2Eini.ini". NameOfFile is its inverse; empty for a file name FileNameOf does not
// give.
QString FileNameOf(const QString& name);
QString NameOfFile(const QString& fileName);
QString NamedFile(const QString& screen, const QString& name);
QString LastFile(const QString& screen, const QString& database);
// The named sets of the screen, sorted.
QStringList Names(const QString& screen);
// Empty when the name can be a set's name, else why not.
QString NameProblem(const QString& name);
// Throws Exception with a message for the user.
void Rename(const QString& screen, const QString& from, const QString& to);
void Remove(const QString& screen, const QString& name);
// The saved set of that name when there is one; otherwise the path of a file.
QString Resolve(const QString& screen, const QString& nameOrFile);

// The user's choice to bring the last filters back at every opening; off unless set.
bool RestoreAtOpening();
void SetRestoreAtOpening(bool on);
}  // namespace FilterSetStore

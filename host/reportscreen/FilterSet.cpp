/*
 * Stores report filter values as small INI-style text files and reads them back, with one folder
 * per screen under the application's local data. ParseFilterSet and FormatFilterSet convert
 * between text and a FilterSet; the file functions around them add a size limit, a UTF-8 check and
 * atomic replacement. FilterSetStore maps a set's name to a file name that can be decoded again,
 * so the folder listing is itself the index of saved sets. Problems in a set's text are thrown as
 * EFilterSet with file and line, problems with names as Exception. The date rules stand apart:
 * they translate between rule words and dates relative to a processing date.
 */
#include "reportscreen/FilterSet.h"

#include "toolkit/AtomicFile.h"
#include "toolkit/BoundedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <set>

namespace {

// Longer lines are not a set anyone wrote; the values' own limits are the controls'.
constexpr qsizetype kMaxLine = 4096;
constexpr qsizetype kMaxFile = 256 * 1024;
// Counted in UTF-16 units of the name as typed. Eighty dots escape to 240 bytes and still fit in a
// file name with ".ini", but a sign of three UTF-8 bytes takes nine, so NameProblem also checks
// the escaped length.
constexpr qsizetype kMaxName = 80;

[[noreturn]] void Refuse(const QString& file, int line, const QString& why)
{
    throw EFilterSet(AnsiString::FromQString(FilterSetError(file, line, why)));
}

QString DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

}  // namespace

// Compares names exactly, case included. The result points into entries, so it must not be used
// after entries changes or the set is gone; nullptr means the set does not mention the control.
const FilterSetEntry* FilterSet::Find(const std::string& control) const
{
    for (const FilterSetEntry& e : entries)
        if (e.name == control)
            return &e;
    return nullptr;
}

QString FilterSetError(const QString& file, int line, const QString& why)
{
    if (line > 0)
        return QStringLiteral("Conjunto de filtros %1, linha %2: %3").arg(file).arg(line).arg(why);
    return QStringLiteral("Conjunto de filtros %1: %2").arg(file, why);
}

// Reads strictly from top to bottom and throws at the first problem, so a set that is returned was
// accepted whole. [conjunto] and each of its keys may be missing; [filtros] may not.
FilterSet ParseFilterSet(const QString& text, const QString& file)
{
    FilterSet set;
    set.file = file;
    enum class Section { None, Header, Filters } section = Section::None;
    bool sawFilters = false;
    std::set<QString> headerKeys;
    std::set<std::string> controls;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        QString line = lines[i];
        // Dropped before the length check, so a line of exactly kMaxLine characters passes with
        // either kind of line ending.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > kMaxLine)
            Refuse(file, number, QStringLiteral("linha longa demais."));
        const QString trimmed = line.trimmed();
        // Comment signs count only at the start of a line: in "A=1 ; x" the value is "1 ; x".
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (!trimmed.endsWith(QLatin1Char(']')))
                Refuse(file, number, QStringLiteral("seção mal formada."));
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // section never goes back to None, so [conjunto] is taken once at most, and only
            // before [filtros].
            if (name == QLatin1String("conjunto") && section == Section::None && !sawFilters) {
                section = Section::Header;
            } else if (name == QLatin1String("filtros") && !sawFilters) {
                section = Section::Filters;
                sawFilters = true;
            } else {
                Refuse(file, number, QStringLiteral("seção inesperada (só [conjunto] e [filtros], nesta ordem)."));
            }
            continue;
        }
        // The first "=" divides the line, so a value may hold others: "A=b=c" gives the value
        // "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            Refuse(file, number, QStringLiteral("esperava NOME=VALOR."));
        const QString key = line.left(eq).trimmed();
        // A value is taken as written, but for the blanks around the "="; a field's own
        // rules decide what a blank inside it means.
        const QString value = line.mid(eq + 1).trimmed();
        if (key.isEmpty())
            Refuse(file, number, QStringLiteral("falta o nome antes de \"=\"."));
        switch (section) {
        case Section::None: Refuse(file, number, QStringLiteral("linha fora de uma seção."));
        case Section::Header:
            if (!headerKeys.insert(key).second)
                Refuse(file, number, QStringLiteral("\"%1\" repetido.").arg(key));
            if (key == QLatin1String("versao")) {
                // Six digits at most keep toInt() from overflowing; the test against 1 then
                // refuses "0" and "000".
                static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
                if (!digits.match(value).hasMatch() || value.toInt() < 1)
                    Refuse(file, number, QStringLiteral("versão inválida."));
                // A newer format is refused rather than half understood. The number is not kept in
                // the set: FormatFilterSet writes the current version.
                if (value.toInt() > kFilterSetVersion)
                    Refuse(file, number,
                           QStringLiteral("versão %1 é mais nova que a deste programa (%2).")
                               .arg(value)
                               .arg(kFilterSetVersion));
            } else if (key == QLatin1String("tela")) {
                set.screen = value;
                set.screenLine = number;
            } else if (key == QLatin1String("nome")) {
                set.name = value;
            } else if (key == QLatin1String("base")) {
                set.database = value;
            } else {
                Refuse(file, number, QStringLiteral("chave desconhecida em [conjunto]."));
            }
            break;
        case Section::Filters: {
            // Plain ASCII, at most 64 characters. Case matters, so "Data" and "data" are two
            // controls to the duplicate check below.
            static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
            if (!identifier.match(key).hasMatch())
                Refuse(file, number, QStringLiteral("nome de controle inválido."));
            const std::string control = key.toStdString();
            if (!controls.insert(control).second)
                Refuse(file, number, QStringLiteral("\"%1\" repetido.").arg(key));
            set.entries.push_back({control, value, number});
            break;
        }
        }
    }
    // An empty [filtros] is a valid set without entries; a missing one is an error with no line to
    // point to.
    if (!sawFilters)
        Refuse(file, 0, QStringLiteral("falta a seção [filtros]."));
    return set;
}

// Writes what ParseFilterSet reads. Values are not escaped, and the parser trims around "=", so
// blanks at the ends of a value do not survive the round trip.
QString FormatFilterSet(const FilterSet& set)
{
    QString out;
    out += QStringLiteral("; Conjunto de filtros do kwz-client. Uma linha por controle da tela, pelo seu nome;\n"
                          "; um controle que falta fica como a tela abre.\n");
    out += QStringLiteral("[conjunto]\nversao=%1\n").arg(kFilterSetVersion);
    // Empty header fields are left out; the parser leaves a missing key's field untouched, so they
    // read back as empty.
    if (!set.screen.isEmpty())
        out += QStringLiteral("tela=%1\n").arg(set.screen);
    if (!set.name.isEmpty())
        out += QStringLiteral("nome=%1\n").arg(set.name);
    if (!set.database.isEmpty())
        out += QStringLiteral("base=%1\n").arg(set.database);
    out += QStringLiteral("\n[filtros]\n");
    for (const FilterSetEntry& e : set.entries)
        out += QString::fromStdString(e.name) + QLatin1Char('=') + e.value + QLatin1Char('\n');
    return out;
}

FilterSet ReadFilterSetFile(const QString& path)
{
    const BoundedRead read = ReadBoundedFile(path, kMaxFile);
    if (!read.ok)
        Refuse(path, 0, read.reason + QLatin1Char('.'));
    const QByteArray& bytes = read.bytes;
    // Stateless makes a sequence cut off at the end of the file an error instead of a remainder
    // kept for a next call. Decoding happens on conversion to QString, so hasError() must be asked
    // after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        // The line of the first byte that is not UTF-8.
        int line = 0;
        // No multi-byte UTF-8 sequence contains the newline byte, so the raw bytes can be split
        // before decoding. Each line gets a fresh decoder: if the first bad byte comes after one
        // newline, the loop stops with line at 2.
        for (const QByteArray& bytesOfLine : bytes.split('\n')) {
            ++line;
            QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = probe.decode(bytesOfLine);
            if (probe.hasError())
                break;
        }
        Refuse(path, line, QStringLiteral("o texto não é UTF-8."));
    }
    return ParseFilterSet(text, path);
}

void WriteFilterSetFile(const FilterSet& set, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole beside the old set and renamed over it: a full disk leaves the old set.
    WriteFileAtomically(path, FormatFilterSet(set).toUtf8(), QStringLiteral("o conjunto de filtros"));
}

// For 15 March of a leap year the rules give 15 March, 1 March, 1 February and 29 February.
// nullopt means an unknown rule; an invalid processing date gives an invalid date instead.
std::optional<QDate> FilterDateRule(const QString& rule, const QDate& processingDate)
{
    const QDate first(processingDate.year(), processingDate.month(), 1);
    if (rule == QLatin1String("data-de-processamento"))
        return processingDate;
    if (rule == QLatin1String("inicio-do-mes"))
        return first;
    if (rule == QLatin1String("inicio-do-mes-anterior"))
        return first.addMonths(-1);
    if (rule == QLatin1String("fim-do-mes-anterior"))
        return first.addDays(-1);
    return std::nullopt;
}

// The reverse of FilterDateRule: tries each rule and returns the first that yields this date, or
// an empty string. The four dates coincide only on the first of a month, so the order of the lists
// matters only then.
QString FilterDateRuleFor(const QDate& date, const QDate& processingDate, bool endOfRange)
{
    // The end of a range prefers the processing date, its start the first of the month:
    // on the first of a month both rules give the same day.
    const char* const startRules[] = {"inicio-do-mes", "inicio-do-mes-anterior", "fim-do-mes-anterior",
                                      "data-de-processamento"};
    const char* const endRules[] = {"data-de-processamento", "fim-do-mes-anterior", "inicio-do-mes",
                                    "inicio-do-mes-anterior"};
    for (const char* rule : endOfRange ? endRules : startRules)
        if (FilterDateRule(QString::fromLatin1(rule), processingDate) == date)
            return QString::fromLatin1(rule);
    return {};
}

namespace FilterSetStore {

// Only builds the path. The folder is created by WriteFilterSetFile when a set is saved.
QString Folder(const QString& screen)
{
    return QDir(DataFolder()).absoluteFilePath(QStringLiteral("filtros/") + screen);
}

// Returns the message to show, or an empty string for a usable name. NamedFile throws the message,
// while Names, AdoptEarlierFiles and Resolve use it as a plain test.
QString NameProblem(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("O nome do conjunto de filtros não pode ser vazio.");
    if (name != name.trimmed())
        return QStringLiteral("O nome do conjunto de filtros não pode começar nem terminar com espaço.");
    if (name.size() > kMaxName)
        return QStringLiteral("O nome do conjunto de filtros pode ter até %1 caracteres.").arg(kMaxName);
    if (name == QString::fromUtf8(kLastFiltersName))
        return QStringLiteral("\"%1\" é o nome do conjunto que a tela guarda ao fechar.").arg(name);
    // "ultimos-" is the prefix of LastFile's files, which share the folder. FileNameOf would keep
    // it unchanged, and Names would then skip the set.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1String("ultimos-")))
        return QStringLiteral("O nome do conjunto de filtros não pode começar com \"%1\".").arg(name.left(1));
    // FileNameOf would escape slashes anyway; refusing them here lets Resolve take text with a "/"
    // as a path.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral(
                "O nome do conjunto de filtros não pode ter \"/\", \"\\\" nem caracteres de controle.");
    // A file name has at most 255 bytes: signs written as %XX take three each.
    if (FileNameOf(name).toUtf8().size() + 4 > 255)
        return QStringLiteral("O nome do conjunto de filtros tem sinais demais para um nome de arquivo.");
    return {};
}

namespace {
// Letters of any script stay readable. "%" must not be added here, since it marks an escape, and
// "." is escaped too, so "a.b" becomes "a%2Eb".
bool KeptInFileName(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_');
}

// Device names that Windows reserves in any case. The whole name must match: "COM1" does, "COM10"
// does not.
bool Reserved(const QString& name)
{
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

// The cast to unsigned keeps bytes from 0x80 up at two digits. The upper case is part of the
// format, because NameOfFile compares spellings exactly.
QString Escaped(const QString& text)
{
    QString out;
    for (const char byte : text.toUtf8())
        out += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}
}  // namespace

// Gives the base name without ".ini": "Contabilidade (mensal)" becomes "Contabilidade
// %28mensal%29". Changing the mapping would orphan the files already saved, as NameOfFile accepts
// only its present output.
QString FileNameOf(const QString& name)
{
    QString out;
    // A surrogate pair is one character: it stays whole, or is escaped whole.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString c = name.mid(i, width);
        const bool kept = width == 2 ? QChar::isLetterOrNumber(QChar::surrogateToUcs4(name[i], name[i + 1]))
                                     : KeptInFileName(name[i]);
        out += kept ? c : Escaped(c);
        i += width - 1;
    }
    // One escaped letter is enough to avoid the device name: "CON" becomes "%43ON", which
    // NameOfFile still turns back into "CON".
    if (Reserved(out))
        out = Escaped(out.left(1)) + out.mid(1);
    return out;
}

// Undoes FileNameOf by collecting bytes and decoding them together, since one character may span
// several escapes. Empty means the file name is not one the mapping gives: "a%2Eb" yields "a.b",
// but "a.b" and "a%2eb" yield nothing.
QString NameOfFile(const QString& fileName)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != QLatin1Char('%')) {
            // A run of plain characters at once: a surrogate pair is one character.
            qsizetype end = fileName.indexOf(QLatin1Char('%'), i);
            if (end < 0)
                end = fileName.size();
            bytes += fileName.mid(i, end - i).toUtf8();
            // Stops one short because the loop's ++i then lands on the "%".
            i = end - 1;
            continue;
        }
        bool ok = false;
        const int byte = fileName.mid(i + 1, 2).toInt(&ok, 16);
        // The size test catches an escape cut off at the end: the "4" in "a%4" would convert
        // without error.
        if (!ok || fileName.mid(i + 1, 2).size() != 2)
            return {};
        bytes += static_cast<char>(byte);
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(bytes);
    // Only the file names the mapping gives: another spelling of the same name is not a set.
    if (utf8.hasError() || name.isEmpty() || FileNameOf(name) != fileName)
        return {};
    return name;
}

QString NamedFile(const QString& screen, const QString& name)
{
    if (const QString why = NameProblem(name); !why.isEmpty())
        throw Exception(AnsiString::FromQString(why));
    return QDir(Folder(screen)).absoluteFilePath(FileNameOf(name) + QStringLiteral(".ini"));
}

// Sixteen hex digits of the hash give a file name of fixed length whatever characters the database
// text holds. Each database thus has its own last filters per screen; another spelling of it leads
// to another file.
QString LastFile(const QString& screen, const QString& database)
{
    const QByteArray hash = QCryptographicHash::hash(database.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(Folder(screen)).absoluteFilePath(QStringLiteral("ultimos-%1.ini").arg(QString::fromLatin1(hash)));
}

namespace {
// Sets saved before names had file names of their own were stored as NAME.ini, the name as
// typed: "Contabilidade (mensal).ini", "a.b.ini", "mensal.ini.ini". Each is moved once to the
// file name its name now has, so that it is still listed and found by its name (a crontab
// line that names it keeps working); one whose new file name is taken already is left as it
// was.
void AdoptEarlierFiles(const QString& screen)
{
    const QDir folder(Folder(screen));
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const QString base = info.fileName().chopped(4);
        // Skips the last-filters files, names already in the mapped form and names no longer
        // allowed. "a.b" passes all three and moves to "a%2Eb.ini". A moved file is skipped from
        // then on, so running this again does no harm.
        if (base.startsWith(QLatin1String("ultimos-")) || !NameOfFile(base).isEmpty() || !NameProblem(base).isEmpty())
            continue;
        const QString target = folder.absoluteFilePath(FileNameOf(base) + QStringLiteral(".ini"));
        // A rename that fails is not reported; the file stays and is tried again at the next call.
        if (!QFileInfo::exists(target))
            QFile::rename(info.absoluteFilePath(), target);
    }
}
}  // namespace

// Adoption runs first, or sets under their earlier file names would be left out. A missing folder
// gives an empty list.
QStringList Names(const QString& screen)
{
    AdoptEarlierFiles(screen);
    QStringList names;
    for (const QFileInfo& info : QDir(Folder(screen)).entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const QString base = info.fileName().chopped(4);
        if (base.startsWith(QLatin1String("ultimos-")))
            continue;
        if (const QString name = NameOfFile(base); !name.isEmpty() && NameProblem(name).isEmpty())
            names << name;
    }
    // The folder's order is that of the escaped file names, so the decoded names are sorted anew.
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Rewrites the set instead of moving the file, because the name is also stored inside as "nome". A
// set that cannot be parsed therefore cannot be renamed, and nothing has changed when that throws.
void Rename(const QString& screen, const QString& from, const QString& to)
{
    const QString source = NamedFile(screen, from);
    const QString target = NamedFile(screen, to);
    if (!QFileInfo::exists(source))
        throw Exception(AnsiString::FromQString(QStringLiteral("Não há conjunto de filtros \"%1\".").arg(from)));
    if (QFileInfo::exists(target))
        throw Exception(AnsiString::FromQString(QStringLiteral("Já existe um conjunto de filtros \"%1\".").arg(to)));
    FilterSet set = ReadFilterSetFile(source);
    set.name = to;
    WriteFilterSetFile(set, target);
    // The source goes only after the target is written, so a failed write does not lose the set.
    // If the source cannot be removed, the new copy is withdrawn so that the set is not listed
    // twice.
    if (!QFile::remove(source)) {
        QFile::remove(target);
        throw Exception(AnsiString::FromQString(QStringLiteral("Não foi possível renomear %1.").arg(source)));
    }
}

// NamedFile refuses names starting with "ultimos-", so LastFile's files cannot be deleted through
// here.
void Remove(const QString& screen, const QString& name)
{
    const QString file = NamedFile(screen, name);
    if (!QFileInfo::exists(file))
        throw Exception(AnsiString::FromQString(QStringLiteral("Não há conjunto de filtros \"%1\".").arg(name)));
    if (!QFile::remove(file))
        throw Exception(AnsiString::FromQString(QStringLiteral("Não foi possível excluir %1.").arg(file)));
}

QString Resolve(const QString& screen, const QString& nameOrFile)
{
    // A saved set of that name comes first: "mensal.ini" is the set, not ./mensal.ini.
    // Otherwise a file's path; a name that is neither is the set that is not there.
    const bool looksLikeAFile = nameOrFile.contains(QLatin1Char('/')) || nameOrFile.endsWith(QLatin1String(".ini"));
    // Tested first because NamedFile throws on such names; here they simply fall through to being
    // a path.
    if (NameProblem(nameOrFile).isEmpty()) {
        AdoptEarlierFiles(screen);
        const QString named = NamedFile(screen, nameOrFile);
        // With no saved set "mensal" and no such file in the working directory, the store's path
        // is returned although nothing is there. An unsaved "mensal.ini" becomes a path in the
        // working directory instead.
        if (QFileInfo::exists(named) || (!looksLikeAFile && !QFileInfo::exists(nameOrFile)))
            return named;
    }
    return QFileInfo(nameOrFile).absoluteFilePath();
}

namespace {
// Lies beside the screens' folders, not inside one, so it is not listed as a set.
QString OptionsFile()
{
    return QDir(DataFolder()).absoluteFilePath(QStringLiteral("filtros/opcoes.ini"));
}
}  // namespace

// Off unless the file can be read and holds exactly this line. Sections are ignored and only
// blanks at the ends are trimmed: "restaurar-ao-abrir = True" counts as off.
bool RestoreAtOpening()
{
    const BoundedRead read = ReadBoundedFile(OptionsFile(), kMaxFile);
    if (!read.ok)
        return false;
    for (const QByteArray& line : read.bytes.split('\n'))
        if (line.trimmed() == "restaurar-ao-abrir=True")
            return true;
    return false;
}

// Replaces the whole file, so an option added later must be written here too or it is lost at the
// next change.
void SetRestoreAtOpening(bool on)
{
    QDir().mkpath(QFileInfo(OptionsFile()).absolutePath());
    WriteFileAtomically(OptionsFile(), QByteArray("[opcoes]\nrestaurar-ao-abrir=") + (on ? "True" : "False") + "\n");
}

}  // namespace FilterSetStore

// Covers the same four rules as FilterDateRule; a new rule needs its words here and a place in
// both lists of FilterDateRuleFor. An unknown rule gives an empty string.
QString FilterDateRuleWords(const QString& rule)
{
    if (rule == QLatin1String("data-de-processamento"))
        return QStringLiteral("a data de processamento");
    if (rule == QLatin1String("inicio-do-mes"))
        return QStringLiteral("o primeiro dia do mês da data de processamento");
    if (rule == QLatin1String("inicio-do-mes-anterior"))
        return QStringLiteral("o primeiro dia do mês anterior");
    if (rule == QLatin1String("fim-do-mes-anterior"))
        return QStringLiteral("o último dia do mês anterior");
    return {};
}

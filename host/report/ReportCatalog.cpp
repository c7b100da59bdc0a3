/*
 * Parses definition files into ReportDefinition values and writes copies back in the same format.
 * Find filters the list from All, which walks SearchPath and hands each file name not met before
 * to Read; a fault thrown there through Fail becomes one entry in the error list and the walk goes
 * on. SaveCopy writes what Read parses, so a change to the sections, the column fields or the kind
 * names belongs in both. The folders are shared by the whole process and looked up on every call,
 * and no parsed definition is kept between calls.
 */
#include "report/ReportCatalog.h"
#include "toolkit/Exceptions.h"
#include "toolkit/AtomicFile.h"
#include "toolkit/BoundedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace {
// Empty until SetSearchPath fills it; SearchPath then answers with the folder beside the program.
QStringList g_folders;
QString g_writable;
constexpr qint64 kMaxDefinitionBytes = 1024 * 1024;

// The part of a file name that a text gives: letters without accents, digits, "_" and "-".
QString FileNamePart(const QString& text, const QString& fallback)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, and the
    // next step removes the mark: "ç" leaves "c".
    QString base = text.normalized(QString::NormalizationForm_D);
    static const QRegularExpression notInName(QStringLiteral("[^A-Za-z0-9 _-]"));
    base.remove(notInName);
    // Collapsing comes after the removal because a dropped character can leave two blanks
    // together: "A & B" becomes "A  B", then "A_B". A text with no usable character ends empty and
    // takes the fallback.
    base = base.simplified().replace(' ', '_');
    return base.isEmpty() ? fallback : base;
}

[[noreturn]] void Fail(const QString& file, int line, const QString& what)
{
    throw Exception(AnsiString::FromQString(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what)));
}

// Sets decimals only for the "number:" form, so the other kinds leave the caller's value as it
// was. A word it doesn't know gives Text instead of a fault.
ReportColumn::Kind ParseKind(const QString& s, int* decimals)
{
    // "number:3": a quantity shown with three decimals.
    if (s.startsWith(QStringLiteral("number:"))) {
        bool ok = false;
        const int n = s.mid(7).toInt(&ok);
        *decimals = ok ? std::clamp(n, 0, 6) : -1;
        return ReportColumn::Kind::Number;
    }
    if (s == "number")
        return ReportColumn::Kind::Number;
    if (s == "money")
        return ReportColumn::Kind::Money;
    if (s == "date")
        return ReportColumn::Kind::Date;
    return ReportColumn::Kind::Text;
}

// The inverse of ParseKind, used by SaveCopy: each name given here must parse back to the same
// kind and decimals.
QString KindName(ReportColumn::Kind k, int decimals)
{
    switch (k) {
    case ReportColumn::Kind::Number: return decimals >= 0 ? QStringLiteral("number:%1").arg(decimals) : "number";
    case ReportColumn::Kind::Money: return "money";
    case ReportColumn::Kind::Date: return "date";
    default: return "text";
    }
}
}  // namespace

QString ReportDefinition::SqlFor(const QString& engine) const
{
    auto it = sqlByEngine.find(engine);
    return it != sqlByEngine.end() ? it->second : sql;
}

int ReportDefinition::FileLineOf(const QString& engine, int line) const
{
    auto it = sqlLines.find(sqlByEngine.count(engine) ? engine : QString());
    return it != sqlLines.end() ? it->second + line - 1 : 0;
}

QStringList ReportCatalog::SearchPath()
{
    if (!g_folders.isEmpty())
        return g_folders;
    // The result always holds at least one folder, which Folder relies on when it takes the first.
    return {QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("reports"))};
}

QString ReportCatalog::Folder()
{
    return g_writable.isEmpty() ? SearchPath().constFirst() : g_writable;
}

void ReportCatalog::SetSearchPath(const QStringList& folders, const QString& writableFolder)
{
    g_folders = folders;
    g_writable = writableFolder;
}

void ReportCatalog::SetFolder(const QString& folder)
{
    SetSearchPath({folder}, folder);
}

ReportDefinition ReportCatalog::Read(const QString& path)
{
    // A definition is a few kilobytes; a huge file, a device or a FIFO is no definition, and
    // is not read at all.
    const BoundedRead read = ReadBoundedFile(path, kMaxDefinitionBytes);
    if (!read.ok)
        Fail(path, 0, QStringLiteral("não foi possível ler o arquivo: %1").arg(read.reason));
    QString content = QString::fromUtf8(read.bytes);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QTextStream in(&content, QIODevice::ReadOnly);
    ReportDefinition def;
    def.file = path;
    QString section;
    QString* sqlTarget = nullptr;
    QString sqlKey;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++lineNo;
        const QString line = raw.trimmed();
        // Tested before the SQL branch, since a header is what ends a statement. A line of SQL
        // that both starts with "[" and ends with "]" is therefore taken for a header too.
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            sqlTarget = nullptr;
            if (section == "sql") {
                sqlTarget = &def.sql;
                sqlKey.clear();
            } else if (section.startsWith("sql.")) {
                sqlKey = section.mid(4);
                // The pointer stays valid while later sections add engines, because a std::map
                // doesn't move its elements.
                sqlTarget = &def.sqlByEngine[sqlKey];
            }
            else if (section != "report" && section != "columns")
                Fail(path, lineNo, QStringLiteral("seção desconhecida [%1]").arg(section));
            continue;
        }
        // SQL lines are kept raw, with their indentation and any "#" lines; the skipping of blanks
        // and comments below applies to the other sections only.
        if (sqlTarget) {
            // Blank lines before the text are not kept: the text begins at its first line.
            if (sqlTarget->isEmpty() && !raw.isEmpty())
                def.sqlLines[sqlKey] = lineNo;
            // The break goes before each line but the first, so blank lines inside the statement
            // survive and its line count matches the file's, as FileLineOf needs.
            if (!sqlTarget->isEmpty())
                sqlTarget->append('\n');
            sqlTarget->append(raw);
            continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (section == "report") {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                Fail(path, lineNo, QStringLiteral("esperado nome = valor"));
            // Only the first "=" separates, so a title may contain others.
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == "code")
                def.code = value;
            else if (key == "title")
                def.title = value;
            else if (key == "orientation")
                def.orientation = value;
            else
                Fail(path, lineNo, QStringLiteral("campo desconhecido '%1'").arg(key));
        } else if (section == "columns") {
            const QStringList parts = line.split('|');
            if (parts.size() < 2)
                Fail(path, lineNo, QStringLiteral("coluna: CAMPO | Título | largura | tipo | total"));
            ReportColumn col;
            col.field = parts[0].trimmed();
            col.heading = parts[1].trimmed();
            if (parts.size() > 2)
                col.width = parts[2].trimmed().toInt();
            if (parts.size() > 3)
                col.kind = ParseKind(parts[3].trimmed(), &col.decimals);
            if (parts.size() > 4)
                col.total = parts[4].trimmed() == "total";
            // A width that isn't a number reads as 0, so it gets the default here, as a zero or
            // negative one does.
            if (col.width <= 0)
                col.width = 10;
            def.columns.push_back(col);
        } else {
            Fail(path, lineNo, QStringLiteral("linha fora de uma seção"));
        }
    }
    // Trailing blank lines of a SQL section are layout, not statement.
    auto trim = [](QString& s) {
        while (s.endsWith('\n'))
            s.chop(1);
    };
    trim(def.sql);
    for (auto& [engine, text] : def.sqlByEngine)
        trim(text);
    // Checked once the whole file is read, since the sections may come in any order; the line
    // reported is the file's last.
    if (def.code.isEmpty() || def.title.isEmpty())
        Fail(path, lineNo, QStringLiteral("code e title são obrigatórios"));
    // Engine sections alone are enough, in which case SqlFor gives an empty text for an engine
    // that has none.
    if (def.sql.trimmed().isEmpty() && def.sqlByEngine.empty())
        Fail(path, lineNo, QStringLiteral("a definição não tem [sql]"));
    return def;
}

std::vector<ReportDefinition> ReportCatalog::All(QStringList* errors)
{
    std::vector<ReportDefinition> out;
    QSet<QString> seen;
    for (const QString& folder : SearchPath()) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.kwzrpt")}, QDir::Files, QDir::Name)) {
            // An earlier folder's file of the same name stands in for this one, broken or not.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            try {
                out.push_back(Read(dir.absoluteFilePath(name)));
            } catch (const Exception& e) {
                if (errors)
                    errors->append(e.Message().ToQString());
            }
        }
    }
    return out;
}

std::vector<ReportDefinition> ReportCatalog::Find(const QString& code, QStringList* errors)
{
    std::vector<ReportDefinition> out = All(errors);
    // Codes match without regard to case. The errors from All aren't filtered, as a file that
    // failed to parse has no code to compare.
    std::erase_if(out, [&](const ReportDefinition& def) { return def.code.compare(code, Qt::CaseInsensitive) != 0; });
    std::sort(out.begin(), out.end(), [](const ReportDefinition& a, const ReportDefinition& b) {
        return QString::localeAwareCompare(a.title, b.title) < 0;
    });
    return out;
}

QString ReportCatalog::SaveCopy(const ReportDefinition& source, const QString& title)
{
    QDir dir(Folder());
    if (!dir.mkpath(QStringLiteral(".")))
        throw Exception(AnsiString::FromQString(QStringLiteral("Não foi possível criar a pasta %1.").arg(dir.path())));
    // Looks in every searched folder, because a copy with the name of an installed file would hide
    // that file in All.
    const auto taken = [](const QString& name) {
        for (const QString& folder : SearchPath())
            if (QFileInfo::exists(QDir(folder).absoluteFilePath(name)))
                return true;
        return false;
    };
    // The code comes from a file too: it names the new file only through its plain characters.
    const QString code = FileNamePart(source.code, QStringLiteral("relatorio"));
    const QString base = FileNamePart(title, QStringLiteral("relatorio"));
    QString name = QStringLiteral("%1-%2.kwzrpt").arg(code, base);
    // The writable folder is tested apart, as it need not be on the search path. Numbering starts
    // at 2: "V01-Vendas.kwzrpt" is followed by "V01-Vendas-2.kwzrpt".
    for (int n = 2; QFile::exists(dir.absoluteFilePath(name)) || taken(name); ++n)
        name = QStringLiteral("%1-%2-%3.kwzrpt").arg(code, base).arg(n);
    const QString file = dir.absoluteFilePath(name);
    QString text;
    QTextStream out(&text);
    // simplified() turns line breaks in the title into blanks, so that it stays on the one line
    // Read takes it from.
    out << "[report]\ncode = " << source.code << "\ntitle = " << title.simplified()
        << "\norientation = " << source.orientation << "\n\n[columns]\n";
    for (const ReportColumn& c : source.columns)
        out << c.field << " | " << c.heading << " | " << c.width << " | " << KindName(c.kind, c.decimals)
            << (c.total ? " | total" : "") << "\n";
    out << "\n[sql]\n" << source.sql << "\n";
    for (const auto& [engine, sql] : source.sqlByEngine)
        out << "\n[sql." << engine << "]\n" << sql << "\n";
    out.flush();
    const QByteArray bytes = text.toUtf8();
    // Written whole to a temporary file that takes the name only at the end: a full disk or
    // any other failure leaves no file, never a cut one.
    WriteFileAtomically(file, bytes);
    return file;
}

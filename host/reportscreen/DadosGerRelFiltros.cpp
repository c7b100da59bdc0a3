// TfrmDadosGerRel's filter sets: capture, check and apply the screen's filters by Name, the
// opening defaults ("Limpar"), the last filters and the named sets of the menu panel.

#include "reportscreen/DadosGerRel.h"
#include "data/DataModule.h"
#include "inhouse/Consiste.h"
#include "inhouse/DateEditPlus.h"
#include "toolkit/ModalDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <utility>

namespace {

QString DateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate ProcessingDate()
{
    return Varnika::DataProc(Varnika::FiliProc());
}

// A date as a set gives it: dd/mm/yyyy, a rule, or empty; nothing when it is neither.
std::optional<QString> DateValue(const QString& value)
{
    // A blank date is a value in its own right. It must not be confused with nullopt, by which
    // CheckFilters knows that the text has to be refused.
    if (value.isEmpty())
        return value;
    if (const auto rule = FilterDateRule(value, ProcessingDate()))
        return DateText(*rule);
    // The pattern checks the form and fromString the calendar: "31/02/2024" has the right form but
    // is no date, and "1/2/2024" is a date in the wrong form. Both are refused.
    static const QRegularExpression shape(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    if (shape.match(value).hasMatch() && QDate::fromString(value, QStringLiteral("dd/MM/yyyy")).isValid())
        return value;
    return std::nullopt;
}

// Walks up the parents; a control counts as being under itself, so the panel passed as container
// is excluded along with its contents.
bool IsUnder(const TControl* control, const TControl* container)
{
    for (const TControl* p = control; p; p = p->Parent())
        if (p == container)
            return true;
    return false;
}

// The one way CheckFilters refuses a set: it ends the check at the first problem, with the set's
// file and line in the message.
[[noreturn]] void RefuseEntry(const FilterSet& set, int line, const QString& why)
{
    throw EFilterSet(AnsiString::FromQString(FilterSetError(set.file, line, why)));
}

// True for "Sim" alone. That is also the default button, so Enter agrees, even where the question
// is about deleting or replacing a set.
bool AskYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, Application->Title().ToQString(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName(QStringLiteral("kwzMessage"));
    box.setDefaultButton(QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
    return ExecModal(box) == QMessageBox::Yes;
}

}  // namespace

QString TfrmDadosGerRel::ScreenCode() const
{
    return lblCodTela->Caption().ToQString();
}

QString TfrmDadosGerRel::DatabaseIdentity() const
{
    const TDtmDBGeral* module = DataModule();
    if (!module)
        return {};
    // A copy of the settings, so clearing the password does not touch the ones the module works
    // with.
    DatabaseSettings s = module->Settings();
    s.password.clear();
    // The same SQLite file may be opened by a relative or by a full path. Identities are compared
    // as plain text in LoadFilters and choose the last-filters file, so the path is made absolute
    // first.
    if (s.engine == DatabaseSettings::Engine::Sqlite)
        s.path = QFileInfo(s.path).absoluteFilePath();
    return s.Describe();
}

// Keeps the pointer, not the value: captures read the variable and sets write to it later, so it
// has to live as long as the screen uses its filters.
void TfrmDadosGerRel::AddFilterVariable(const std::string& name, AnsiString* variable, int maxLength,
                                        FilterVariableCheck check, std::string focus, std::function<void()> show)
{
    filterVariables_.push_back({name, variable, maxLength, std::move(check), focus, std::move(show)});
}

void TfrmDadosGerRel::ShowFilterVariable(const FilterVariable& v)
{
    if (v.show)
        SafeDispatch(v.show);
}

// Collects the filters while the components are being bound, so Enabled() still tells how the form
// file has them. A field that handlers enable or disable later stays in or out of the list
// regardless. The order of Components() becomes the order in which ApplyEntries fills the screen.
void TfrmDadosGerRel::FindFilterControls()
{
    filterControls_.clear();
    for (TComponent* c : Components()) {
        auto* control = dynamic_cast<TControl*>(c);
        if (!control || !control->Enabled() || IsUnder(control, panRelat) || IsUnder(control, panMenu))
            continue;
        if (dynamic_cast<TCustomEdit*>(c) || dynamic_cast<TComboBox*>(c) || dynamic_cast<TButtonControl*>(c))
            filterControls_.push_back(control);
    }
}

namespace {
// The rule that gives a date field's date on `processingDate`: the end of a range prefers
// the processing date itself, its start the first of the month.
QString DateRuleOf(const TDateEditPlus* date, const QDate& processingDate)
{
    if (!date->HasValidDate())
        return {};
    // The search for "Fim" looks anywhere in the name and minds capitals; a date field without it
    // is treated as the start of a range.
    const bool end = date->Name().find("Fim") != std::string::npos;
    return FilterDateRuleFor(date->GetDate(), processingDate, end);
}
}  // namespace

// A date without a rule keeps its place with an empty text. AskSaveFilters counts on each control
// in the result being a TDateEditPlus, so other kinds must not be added here.
std::vector<std::pair<TControl*, QString>> TfrmDadosGerRel::DateRulesNow() const
{
    std::vector<std::pair<TControl*, QString>> rules;
    for (TControl* c : filterControls_)
        if (auto* date = dynamic_cast<TDateEditPlus*>(c))
            rules.emplace_back(c, DateRuleOf(date, ProcessingDate()));
    return rules;
}

QString TfrmDadosGerRel::DatesFromRules(const FilterSet& set) const
{
    QStringList given;
    for (const FilterSetEntry& e : set.entries) {
        const QString words = FilterDateRuleWords(e.value);
        // A date typed in full has no rule words and is left out. The test on the component keeps
        // a text field out as well, should its value happen to read like a rule.
        if (words.isEmpty() || !dynamic_cast<TDateEditPlus*>(FindComponent(e.name)))
            continue;
        if (const auto date = FilterDateRule(e.value, ProcessingDate()))
            given << QStringLiteral("%1, %2").arg(DateText(*date), words);
    }
    if (given.isEmpty())
        return {};
    return QStringLiteral("Datas do conjunto pela data de processamento %1: %2.")
        .arg(DateText(ProcessingDate()), given.join(QStringLiteral("; ")));
}

// Reads the screen into a set without changing it. Date fields are tested before TCustomEdit
// because they are edits too and would otherwise lose their rule. The entries follow the order of
// filterControls_, then come the variables.
FilterSet TfrmDadosGerRel::CaptureFilters(bool dateRules) const
{
    FilterSet set;
    set.screen = ScreenCode();
    set.database = DatabaseIdentity();
    // Needed to tell a field that opens empty from one the user has emptied. The latter is written
    // as an empty entry, since applying the set starts from the opening defaults and would
    // otherwise bring the default back. On the first capture, from AfterShow, this map is empty.
    std::map<std::string, QString> defaults;
    for (const FilterSetEntry& e : openingDefaults_)
        defaults[e.name] = e.value;
    for (TControl* c : filterControls_) {
        QString value;
        if (auto* date = dynamic_cast<TDateEditPlus*>(c)) {
            value = date->Text().ToQString();
            // The text in the field stays when rules are not asked for or none gives this date, so
            // one set may mix rules and typed dates.
            if (const QString rule = DateRuleOf(date, ProcessingDate()); dateRules && !rule.isEmpty())
                value = rule;
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(c)) {
            value = edit->Text().ToQString();
            // An empty field that opens empty says nothing.
            if (value.isEmpty() && defaults[c->Name()].isEmpty())
                continue;
        } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
            // With nothing picked there is no item text to store. The set then says nothing about
            // this combo box, and applying it leaves the opening choice.
            if (combo->ItemIndex() < 0)
                continue;
            value = combo->Text().ToQString();
        } else if (auto* button = dynamic_cast<TButtonControl*>(c)) {
            value = button->Checked() ? QStringLiteral("True") : QStringLiteral("False");
        }
        set.entries.push_back({c->Name(), value, 0});
    }
    // An empty variable is not written, and ApplyEntries leaves a variable alone when the set does
    // not name it.
    for (const FilterVariable& v : filterVariables_)
        if (!v.variable->IsEmpty())
            set.entries.push_back({v.name, v.variable->ToQString(), 0});
    return set;
}

// Goes through the whole set without touching the screen, so LoadFilters can refuse it before any
// field has changed. A set that names no screen is accepted on this point and judged by its
// entries.
void TfrmDadosGerRel::CheckFilters(const FilterSet& set) const
{
    if (!set.screen.isEmpty() && set.screen != ScreenCode())
        RefuseEntry(set, set.screenLine,
                    QStringLiteral("o conjunto é da tela %1, não da tela %2.").arg(set.screen, ScreenCode()));
    for (const FilterSetEntry& e : set.entries) {
        const QString name = QString::fromStdString(e.name);
        // The screen's controls work with AnsiString. A text that does not come back the same from
        // the conversion would be changed without notice when applied.
        if (AnsiString::FromQString(e.value).ToQString() != e.value)
            RefuseEntry(set, e.line, QStringLiteral("o valor de %1 tem caracteres que a tela não aceita.").arg(name));
        const AnsiString value = AnsiString::FromQString(e.value);
        auto variable = std::find_if(filterVariables_.begin(), filterVariables_.end(),
                                     [&](const FilterVariable& v) { return v.name == e.name; });
        if (variable != filterVariables_.end()) {
            // Just the length is tested here. The variable's own check runs in ApplyEntries, when
            // the value is about to be set.
            if (value.Length() > variable->maxLength)
                RefuseEntry(set, e.line,
                            QStringLiteral("o valor de %1 tem %2 caracteres; cabem até %3.")
                                .arg(name)
                                .arg(value.Length())
                                .arg(variable->maxLength));
            continue;
        }
        auto control = std::find_if(filterControls_.begin(), filterControls_.end(),
                                    [&](const TControl* c) { return c->Name() == e.name; });
        if (control == filterControls_.end()) {
            // Two messages, so that the user can tell a control that exists but is no filter from
            // a name the screen does not have.
            if (FindComponent(e.name))
                RefuseEntry(set, e.line, QStringLiteral("%1 não é um filtro da tela %2.").arg(name, ScreenCode()));
            RefuseEntry(set, e.line, QStringLiteral("a tela %1 não tem o controle %2.").arg(ScreenCode(), name));
        }
        TControl* c = *control;
        if (dynamic_cast<TDateEditPlus*>(c)) {
            if (!DateValue(e.value))
                RefuseEntry(
                    set, e.line,
                    QStringLiteral("%1 não é uma data (dd/mm/aaaa) nem uma regra de data: %2").arg(name, e.value));
        } else if (auto* edit = dynamic_cast<TCustomEdit*>(c)) {
            // A maximum length of 0 means the field has no limit.
            if (edit->MaxLength() > 0 && value.Length() > edit->MaxLength())
                RefuseEntry(set, e.line,
                            QStringLiteral("o valor de %1 tem %2 caracteres; o campo aceita até %3.")
                                .arg(name)
                                .arg(value.Length())
                                .arg(edit->MaxLength()));
        } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
            const auto items = combo->Items();
            // The item has to match exactly, capitals included, because ApplyEntries finds its
            // index by the same comparison. The message lists the items there are.
            if (std::find(items.begin(), items.end(), value) == items.end()) {
                QStringList shown;
                for (const AnsiString& item : items)
                    shown << item.ToQString();
                RefuseEntry(set, e.line,
                            QStringLiteral("%1 não tem o item \"%2\" (itens: %3).")
                                .arg(name, e.value, shown.join(QStringLiteral(", "))));
            }
        } else if (e.value != QLatin1String("True") && e.value != QLatin1String("False")) {
            // Check boxes and radio buttons end up here. The two words are the ones CaptureFilters
            // writes, and "true" in small letters is refused.
            RefuseEntry(set, e.line, QStringLiteral("%1 aceita True ou False, não \"%2\".").arg(name, e.value));
        }
    }
}

// Puts values on the screen in the order of the controls, not of the entries, because a handler
// run for one control may enable or fill the ones after it. A value that cannot be taken is
// reported and the loop goes on; firstFailed keeps the first control concerned, for the caller to
// put the focus there.
void TfrmDadosGerRel::ApplyEntries(const std::vector<FilterSetEntry>& entries, const QString& file,
                                   TWinControl** firstFailed)
{
    // When a name comes twice, the later entry counts. The map points into entries, which must
    // stay unchanged during the call.
    std::map<std::string, const FilterSetEntry*> byName;
    for (const FilterSetEntry& e : entries)
        byName[e.name] = &e;
    auto refuse = [&](TWinControl* control, const FilterSetEntry& e, const QString& why) {
        if (!*firstFailed)
            *firstFailed = control;
        Application->ShowErrorMessage(AnsiString::FromQString(FilterSetError(file, e.line, why)));
    };
    // For use inside a catch block: HandleCurrentException works on the exception being handled at
    // that moment.
    auto failed = [&](TWinControl* control) {
        if (!*firstFailed)
            *firstFailed = control;
        HandleCurrentException();
    };
    for (TControl* c : filterControls_) {
        const auto found = byName.find(c->Name());
        if (found == byName.end())
            continue;
        const FilterSetEntry& e = *found->second;
        auto* control = static_cast<TWinControl*>(c);
        const QString name = QString::fromStdString(e.name);
        // What a user cannot reach (a party field of a kind not chosen) cannot be typed.
        bool reachable = c->Widget() && c->Widget()->isVisibleTo(WindowWidget());
        for (const TControl* p = c; p && reachable; p = p->Parent())
            reachable = p->Enabled();
        if (auto* edit = dynamic_cast<TCustomEdit*>(c)) {
            QString value = e.value;
            // A rule becomes the date it gives for the current processing date. The opening
            // defaults come here without passing CheckFilters, so a text that is no date is used
            // as it stands.
            if (dynamic_cast<TDateEditPlus*>(c))
                value = DateValue(e.value).value_or(e.value);
            // A field that already holds the value is left alone, and its enter and exit handlers
            // do not run. This also lets an unreachable field pass without a message when there is
            // nothing to change.
            if (edit->Text().ToQString() == value)
                continue;
            if (!reachable) {
                refuse(control, e,
                       QStringLiteral("%1 não está disponível com os outros filtros do conjunto.").arg(name));
                continue;
            }
            SetActiveControl(edit);
            try {
                edit->DoEnter();
                edit->SetText(AnsiString::FromQString(value));
                // The field may cut or reshape what it is given. Such a value is reported and the
                // exit handler skipped; the field keeps what it made of the text, for the user to
                // correct.
                if (edit->Text().ToQString() != value) {
                    refuse(control, e,
                           QStringLiteral("\"%1\" não cabe no campo %2 (ficou \"%3\").")
                               .arg(value, name, edit->Text().ToQString()));
                    continue;
                }
                edit->DoExit();
            } catch (...) {
                failed(control);
            }
        } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
            const auto items = combo->Items();
            const auto it = std::find(items.begin(), items.end(), AnsiString::FromQString(e.value));
            if (it == items.end())
                continue;  // refused by CheckFilters before
            if (!reachable) {
                // An unreachable combo box that already shows the wanted item is no failure.
                if (combo->Text().ToQString() != e.value)
                    refuse(control, e, QStringLiteral("%1 não está disponível.").arg(name));
                continue;
            }
            // Unlike an edit, a combo box is picked again even when it already shows the item, so
            // its change handler runs and the controls that depend on it are brought into line.
            combo->SetItemIndex(static_cast<int>(it - items.begin()));
            try {
                combo->DoChange();
            } catch (...) {
                failed(control);
            }
        } else if (auto* button = dynamic_cast<TButtonControl*>(c)) {
            const bool wanted = e.value == QLatin1String("True");
            const bool radio = dynamic_cast<TRadioButton*>(c) != nullptr;
            // A radio button is chosen by naming it True; False says the other one is.
            if (button->Checked() == wanted || (radio && !wanted))
                continue;
            if (reachable)
                button->Click();
            // Tested after the click, because an unreachable button was not pressed and a
            // reachable one may not have taken the new state.
            if (button->Checked() != wanted)
                refuse(control, e, QStringLiteral("%1 não está disponível.").arg(name));
        }
    }
    // Variables come after the controls, so their checks see the screen as the set has left it.
    for (const FilterVariable& v : filterVariables_) {
        const auto found = byName.find(v.name);
        if (found == byName.end())
            continue;
        const AnsiString value = AnsiString::FromQString(found->second->value);
        auto* focus = dynamic_cast<TWinControl*>(FindComponent(v.focus));
        QString why;
        if (v.check) {
            try {
                why = v.check(value);
            } catch (...) {
                // A check that throws leaves the variable with its old value. One that returns a
                // reason empties it, as is done below.
                failed(focus);
                continue;
            }
        }
        *v.variable = why.isEmpty() ? value : AnsiString();
        ShowFilterVariable(v);
        // The set meant to replace the value: the old one does not stay in its place.
        if (!why.isEmpty())
            refuse(focus, *found->second, why);
    }
}

// Works in two rounds, so the result does not depend on what the user had in the fields: filters
// the set does not name go back to their opening values. Variables are not among the defaults and
// keep their value unless the set gives one.
bool TfrmDadosGerRel::ApplyFilters(const FilterSet& set)
{
    TWinControl* firstFailed = nullptr;
    ApplyEntries(openingDefaults_, QString(), &firstFailed);
    // Done between the two rounds, so that the set's values are typed into fields that have their
    // opening masks.
    RestoreOpeningMasks();
    // Trouble in bringing back the defaults has been shown already and does not count against the
    // set. The result and the focus depend on the second round.
    firstFailed = nullptr;
    ApplyEntries(set.entries, set.file, &firstFailed);
    SetActiveControl(firstFailed ? firstFailed : openingControl_);
    return firstFailed == nullptr;
}

// The first round of ApplyFilters by itself. A default that cannot be restored is reported and
// gets the focus; otherwise the focus returns to where it was at opening. The variables are not
// touched.
void TfrmDadosGerRel::ClearFilters()
{
    TWinControl* firstFailed = nullptr;
    ApplyEntries(openingDefaults_, QString(), &firstFailed);
    RestoreOpeningMasks();
    SetActiveControl(firstFailed ? firstFailed : openingControl_);
}

void TfrmDadosGerRel::RestoreOpeningMasks()
{
    // A field emptied by the defaults may still carry the display mask that its last value
    // gave it (a party's CPF mask after a kind is chosen again): a new screen has none. The
    // mask is not a change of the value, so the field's change event does not run.
    for (const auto& [edit, mask] : openingMasks_) {
        // A field that still holds a value keeps its present mask, since that mask may belong to
        // the value.
        if (edit->EditMask() == mask || !Consiste::EmptyString(edit->Text()))
            continue;
        const TNotifyEvent change = std::exchange(edit->OnChange, nullptr);
        edit->SetEditMask(mask);
        edit->OnChange = change;
    }
}

// Reads, checks, asks about the database and then applies. The screen changes in the last step
// alone, so Refused and Declined leave it as it was, whereas CheckFailed means the set was applied
// with at least one value not taken.
TfrmDadosGerRel::LoadResult TfrmDadosGerRel::LoadFilters(const QString& nameOrFile,
                                                         const std::function<bool(const QString&)>& confirm,
                                                         bool storedOnly)
{
    FilterSet set;
    try {
        set = ReadFilterSetFile(storedOnly ? FilterSetStore::NamedFile(ScreenCode(), nameOrFile)
                                           : FilterSetStore::Resolve(ScreenCode(), nameOrFile));
        CheckFilters(set);
    } catch (const Exception& e) {
        Application->ShowErrorMessage(e.Message());
        return LoadResult::Refused;
    }
    const QString here = DatabaseIdentity();
    // A set that names no database is applied without a question.
    if (!set.database.isEmpty() && set.database != here) {
        const QString text =
            QStringLiteral(
                "O conjunto de filtros %1 foi salvo na base %2; a base aberta é %3. Aplicar os filtros nesta base?")
                .arg(set.file, set.database, here);
        // Without a confirm function there is nobody to ask, so a set from another database is
        // refused with a message.
        if (!confirm) {
            Application->ShowErrorMessage(AnsiString::FromQString(
                QStringLiteral("O conjunto de filtros %1 foi salvo na base %2, não na base aberta %3.")
                    .arg(set.file, set.database, here)));
            return LoadResult::Refused;
        }
        if (!confirm(text))
            return LoadResult::Declined;
    }
    const bool applied = ApplyFilters(set);
    // A rule gives another date on another day: the clerk is told which dates it gave.
    if (const QString dates = DatesFromRules(set); !dates.isEmpty())
        Application->ShowStatus(AnsiString::FromQString(dates));
    return applied ? LoadResult::Applied : LoadResult::CheckFailed;
}

TfrmDadosGerRel::LoadResult TfrmDadosGerRel::RestoreLastFilters()
{
    // The file is chosen by screen and database, so the set found should name the open database.
    // LoadFilters is still called without a confirm function, and refuses the set if it names
    // another one.
    const QString file = FilterSetStore::LastFile(ScreenCode(), DatabaseIdentity());
    if (!QFileInfo::exists(file)) {
        Application->ShowInformation(
            AnsiString::FromQString(QStringLiteral("Não há últimos filtros guardados desta tela nesta base.")));
        return LoadResult::Refused;
    }
    return LoadFilters(file, {});
}

// Does not ask before writing over a set of the same name; spbFiltrosClick puts that question
// first.
void TfrmDadosGerRel::SaveFiltersAs(const QString& name, bool dateRules)
{
    FilterSet set = CaptureFilters(dateRules);
    set.name = name;
    WriteFilterSetFile(set, FilterSetStore::NamedFile(ScreenCode(), name));
}

void TfrmDadosGerRel::SaveLastFilters() const
{
    // The last filters keep their dates as typed, so restoring them brings back the same days even
    // if the processing date has moved on.
    FilterSet set = CaptureFilters(false);
    set.name = QString::fromUtf8(kLastFiltersName);
    WriteFilterSetFile(set, FilterSetStore::LastFile(ScreenCode(), DatabaseIdentity()));
}

// Records the opening state and then, if the user wants it, restores the last filters. The order
// matters: restoring goes through ApplyFilters, which needs the defaults, the masks and the
// opening control already in place, and a capture made afterwards would take the restored values
// for defaults.
void TfrmDadosGerRel::AfterShow()
{
    // On a later show the fields hold the user's own values, which must not become the defaults.
    if (shown_)
        return;
    shown_ = true;
    openingDefaults_ = CaptureFilters(false).entries;
    // A variable may hold a value brought from an earlier screen. Kept among the defaults, it
    // would be written back each time filters are cleared or a set is applied.
    openingDefaults_.erase(std::remove_if(openingDefaults_.begin(), openingDefaults_.end(),
                                          [&](const FilterSetEntry& e) {
                                              return std::any_of(
                                                  filterVariables_.begin(), filterVariables_.end(),
                                                  [&](const FilterVariable& v) { return v.name == e.name; });
                                          }),
                           openingDefaults_.end());
    // Empty fields that open empty are not in a capture; the defaults name them all.
    for (TControl* c : filterControls_)
        if (auto* edit = dynamic_cast<TCustomEdit*>(c); edit && edit->Text().IsEmpty())
            openingDefaults_.push_back({c->Name(), QString(), 0});
    // The focus at opening is where ApplyFilters and ClearFilters return when no value failed.
    openingControl_ = ActiveControl();
    for (TControl* c : filterControls_)
        if (auto* edit = dynamic_cast<TMaskEdit*>(c))
            openingMasks_.emplace_back(edit, edit->EditMask());
    for (const FilterVariable& v : filterVariables_)
        ShowFilterVariable(v);
    // The file is looked for first because RestoreLastFilters shows a message when there is none,
    // which would greet the user at each first opening.
    if (UserFilters && FilterSetStore::RestoreAtOpening() &&
        QFileInfo::exists(FilterSetStore::LastFile(ScreenCode(), DatabaseIdentity())))
        RestoreLastFilters();
}

void TfrmDadosGerRel::spbLimparClick(TObject*)
{
    ClearFilters();
}

void TfrmDadosGerRel::spbFiltrosClick(TObject*)
{
    QMenu menu(Widget());
    QAction* restore = menu.addAction(QStringLiteral("Restaurar últimos filtros"));
    // Set so that the menu shows the key. The menu lives just for this call; while it is closed,
    // F6 works through the QShortcut made in BindComponents.
    restore->setShortcut(QKeySequence(Qt::Key_F6));
    QAction* saveAs = menu.addAction(QStringLiteral("Salvar filtros como…"));
    QAction* sets = menu.addAction(QStringLiteral("Conjuntos de filtros…"));
    menu.addSeparator();
    QAction* atOpening = menu.addAction(QStringLiteral("Restaurar os últimos filtros ao abrir a tela"));
    atOpening->setCheckable(true);
    atOpening->setChecked(FilterSetStore::RestoreAtOpening());
    QWidget* anchor = spbFiltros->Widget();
    // Gives null when the menu is dismissed, which matches none of the branches below.
    QAction* chosen = menu.exec(anchor->mapToGlobal(QPoint(0, anchor->height())));
    if (chosen == restore) {
        RestoreLastFilters();
    } else if (chosen == saveAs) {
        const auto asked = AskSaveFilters();
        if (!asked)
            return;
        const QString& name = asked->first;
        // The name is judged before a file path is made from it and before the question about
        // replacing.
        if (const QString why = FilterSetStore::NameProblem(name); !why.isEmpty())
            throw Exception(AnsiString::FromQString(why));
        if (QFileInfo::exists(FilterSetStore::NamedFile(ScreenCode(), name)) &&
            !AskYesNo(Widget(), QStringLiteral("Já existe o conjunto de filtros \"%1\". Substituir?").arg(name)))
            return;
        SaveFiltersAs(name, asked->second);
    } else if (chosen == sets) {
        ShowFilterSetsDialog();
    } else if (chosen == atOpening) {
        // Choosing the entry has already switched its check mark, so this is the new state.
        FilterSetStore::SetRestoreAtOpening(atOpening->isChecked());
    }
}

// Shows both ways of keeping the dates with the values each would store, so the choice can be made
// by looking at them. The second part of the result is true when the rules were chosen.
std::optional<std::pair<QString, bool>> TfrmDadosGerRel::AskSaveFilters()
{
    // The dates as typed unless the clerk chooses the rules: a range typed in January that
    // ends on the last day of December must not become "the month before" by itself.
    QStringList typed;
    QStringList byRule;
    bool anyRule = false;
    for (const auto& [control, rule] : DateRulesNow()) {
        const QString text = static_cast<TDateEditPlus*>(control)->Text().ToQString();
        typed << (text.isEmpty() ? QStringLiteral("em branco") : text);
        anyRule = anyRule || !rule.isEmpty();
        // Even with rules chosen, a date that no rule gives is saved as typed by CaptureFilters,
        // and the text says so for that date.
        byRule << (rule.isEmpty() ? QStringLiteral("%1, como digitada").arg(typed.back()) : FilterDateRuleWords(rule));
    }
    QDialog dialog(Widget());
    dialog.setObjectName(QStringLiteral("kwzSaveFilters"));
    const QString title = QStringLiteral("Salvar filtros como…");
    dialog.setWindowTitle(title);
    auto* label = new QLabel(QStringLiteral("Nome do conjunto de filtros:"), &dialog);
    auto* name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("kwzSetName"));
    label->setBuddy(name);
    const QString asTypedText = QStringLiteral("Datas como digitadas: %1").arg(typed.join(QStringLiteral(" a ")));
    const QString rulesText =
        QStringLiteral("Datas pela data de processamento do dia em que o conjunto for aplicado: %1")
            .arg(byRule.join(QStringLiteral(" a ")));
    auto* asTyped = new QRadioButton(asTypedText, &dialog);
    asTyped->setObjectName(QStringLiteral("kwzDatesAsTyped"));
    auto* rules = new QRadioButton(rulesText, &dialog);
    rules->setObjectName(QStringLiteral("kwzDatesByRule"));
    asTyped->setChecked(true);
    // With no date that a rule gives, both choices would save the same set, so the second is
    // disabled.
    rules->setEnabled(anyRule);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Salvar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(name);
    layout->addWidget(asTyped);
    layout->addWidget(rules);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    FitToTexts(dialog, title, {asTypedText, rulesText});
    name->setFocus();
    if (ExecModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The name is returned as typed; spbFiltrosClick checks it before saving.
    return std::make_pair(name->text(), rules->isChecked());
}

void TfrmDadosGerRel::ShowFilterSetsDialog()
{
    QDialog dialog(Widget());
    dialog.setWindowTitle(QStringLiteral("Conjuntos de filtros"));
    auto* list = new QListWidget(&dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* open = buttons->addButton(QStringLiteral("Aplicar"), QDialogButtonBox::AcceptRole);
    QPushButton* rename = buttons->addButton(QStringLiteral("Renomear…"), QDialogButtonBox::ActionRole);
    QPushButton* remove = buttons->addButton(QStringLiteral("Excluir"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    // Reads the names again after each rename or removal and goes back to the first one. With no
    // sets left, the buttons that need a chosen set are disabled.
    auto fill = [&] {
        list->clear();
        list->addItems(FilterSetStore::Names(ScreenCode()));
        list->setCurrentRow(0);
        const bool any = list->count() > 0;
        open->setEnabled(any);
        rename->setEnabled(any);
        remove->setEnabled(any);
    };
    fill();
    // Looked up at each call, because fill replaces the list's items; empty when nothing is
    // selected.
    auto current = [&] { return list->currentItem() ? list->currentItem()->text() : QString(); };
    // Activating an item, by double click for example, does the same as "Aplicar".
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(rename, &QPushButton::clicked, &dialog, [&] {
        const std::optional<QString> to =
            AskText(&dialog, QStringLiteral("Renomear conjunto de filtros"), QStringLiteral("Novo nome:"), current());
        // A cancelled question or an unchanged name renames nothing. The list is filled again in
        // either case, so it shows what the store really holds.
        if (to && *to != current())
            SafeDispatch([&] { FilterSetStore::Rename(ScreenCode(), current(), *to); });
        fill();
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        if (AskYesNo(&dialog, QStringLiteral("Excluir o conjunto de filtros \"%1\"?").arg(current())))
            SafeDispatch([&] { FilterSetStore::Remove(ScreenCode(), current()); });
        fill();
    });
    // The set is applied after the dialog has closed, so messages and the focus go to the screen.
    // A set from another database can still be applied here, because this call passes a function
    // that asks the user.
    if (ExecModal(dialog) == QDialog::Accepted && !current().isEmpty())
        LoadFilters(
            current(), [this](const QString& text) { return AskYesNo(Widget(), text); }, true);
}

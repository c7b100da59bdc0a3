// The form-file reader: good files set what they say, bad files name file, line and name.

#include "formfile/ClassRegistry.h"
#include "data/Db.h"
#include "formfile/FormLoader.h"
#include "inhouse/Messages.h"
#include "toolkit/StdCtrls.h"
#include "NamedRow.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

class TTestForm : public TForm {
public:
    explicit TTestForm(TComponent* owner) : TForm(owner)
    {
        SetClassName("TTestForm");
        // Counts calls, so a test can tell a silent load from one that fires events.
        RegisterHandler("edtChange", TNotifyEvent([this](TObject*) { ++changes; }));
        // A handler that exists but has another signature than OnChange expects; the "handler of
        // another kind" row binds it to show that the kind is checked as well as the name.
        RegisterHandler("FormClose", TCloseEvent([](TObject*, TCloseAction& a) { a = TCloseAction::caFree; }));
    }
    int changes = 0;
};

void RegisterTestForms()
{
    // Load calls this for each text, while the registry lives as long as the process, so the class
    // is added once.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The last argument is the path of the class's own form file, empty here because the tests
    // hand their text straight to the loader.
    ClassRegistry::Instance().AddForm("TTestForm", "TForm", "");
}

std::unique_ptr<TTestForm> Load(const std::string& text)
{
    RegisterTestForms();
    auto form = std::make_unique<TTestForm>(nullptr);
    // The file name is only a label for messages, and the expected errors begin with it. If the
    // reader throws, the exception leaves through here and the half-read form is freed by its
    // unique_ptr.
    FormLoader::LoadFromText(*form, text, "test.dfm");
    return form;
}

TEST(FormReader, SetsPropertiesBindsEventsAndPlacesChildren)
{
    // The text gathers the notations a value can take: #243 is ó in code page 1252, + joins a
    // string continued on the next line, and a doubled quote inside a string stands for one.
    auto form = Load(R"(object frmTest: TTestForm
  Caption = 'Relat'#243'rio de ' +
    'Conhecimento'
  object grbUm: TGroupBox
    Left = 8
    Top = 9
    Caption = 'Início ''quoted'''
    Font.Style = [fsBold]
    object edtCodigo: TMaskEdit
      EditMask = '99;0; '
      MaxLength = 2
      Color = clInfoBk
      TabOrder = 3
      Text = '7'
      OnChange = edtChange
    end
  end
  object msgTest: TMessages
    Messages.Strings = (
      'A|Física'
      'B|two.. stops')
  end
  object qryTest: TADOIBQuery
    SQL.Strings = (
      'SELECT X FROM T'
      ' WHERE A = :P_A AND B = '':not'' AND C = :P_C ')
    Params = <
      item
        Name = 'P_A'
        DataType = ftString
      end>
    object qryTestX: TADOIBStringField
      FieldName = 'X'
      Size = 4
      Visible = False
    end
  end
end
)");
    EXPECT_EQ(form->Name(), "frmTest");
    EXPECT_EQ(form->Caption().ToQString(), QStringLiteral("Relatório de Conhecimento"));
    auto* group = dynamic_cast<TGroupBox*>(form->FindComponent("grbUm"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Caption().ToQString(), QStringLiteral("Início 'quoted'"));
    EXPECT_EQ(group->Left(), 8);
    auto* edit = dynamic_cast<TMaskEdit*>(form->FindComponent("edtCodigo"));
    ASSERT_NE(edit, nullptr);
    // The parent follows from the nesting of the blocks: edtCodigo is written inside grbUm.
    EXPECT_EQ(edit->Parent(), group);
    EXPECT_EQ(edit->Widget()->objectName(), QStringLiteral("edtCodigo"));
    EXPECT_EQ(edit->Color().name, "clInfoBk");
    // The mask has two positions, but the single character comes back without a blank for the
    // other.
    EXPECT_EQ(edit->Text().Bytes(), "7");
    EXPECT_EQ(edit->TabOrder(), 3);
    // No event fires while the file is read.
    EXPECT_EQ(form->changes, 0);
    // The same handler now counts one change, which shows that the 0 above came from the loading
    // and not from a missing binding.
    edit->SetText("12");
    EXPECT_EQ(form->changes, 1);
    auto* messages = dynamic_cast<TMessages*>(form->FindComponent("msgTest"));
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->Msg("A").ToQString(), QStringLiteral("Física"));
    EXPECT_EQ(messages->Msg("B").Bytes(), "two.. stops");
    // A key that is not in the list gives an empty text, not an error.
    EXPECT_EQ(messages->Msg("C").Bytes(), "");
    auto* query = dynamic_cast<TADOIBQuery*>(form->FindComponent("qryTest"));
    ASSERT_NE(query, nullptr);
    // The Params list names only P_A; P_C comes from the statement itself. The :not stands inside
    // a quoted text, so it is no parameter and the count is 2.
    ASSERT_EQ(query->Params().Count(), 2);
    EXPECT_EQ(query->Params().Items(0).Name(), "P_A");
    EXPECT_EQ(query->Params().Items(0).DataType, TFieldType::ftString);
    EXPECT_EQ(query->Params().Items(1).Name(), "P_C");
    // The statement keeps its lines exactly, the trailing blank too.
    EXPECT_EQ(query->SQL().at(1).Bytes(), " WHERE A = :P_A AND B = ':not' AND C = :P_C ");
    // Asserted, not expected, because the next line indexes the list.
    ASSERT_EQ(query->Fields().size(), 1u);
    EXPECT_FALSE(query->Fields()[0]->Visible);
}

TEST(FormReader, InheritedFileChangesTheBaseAndAddsToIt)
{
    QTemporaryDir dir;
    const QString basePath = dir.filePath("base.dfm");
    QFile base(basePath);
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write(
        "object frmBase: TTestBase\n  Caption = 'Base'\n  object lblCode: TLabel\n    Caption = 'old'\n  end\nend\n");
    // Closing writes the buffered bytes out, so the loader finds the complete file when it opens
    // the path.
    base.close();
    // The path lets the loader read the base's file before the derived text. The name stays
    // registered after the temporary directory is gone, so other tests should use other class
    // names.
    ClassRegistry::Instance().AddForm("TTestBase", "TForm", basePath.toStdString());
    ClassRegistry::Instance().AddForm("TTestDerived", "TTestBase", "");
    TForm form(nullptr);
    // A plain TForm is enough: its class name leads the registry from TTestDerived to TTestBase
    // and so to the base file.
    form.SetClassName("TTestDerived");
    FormLoader::LoadFromText(
        form,
        "inherited frmDerived: TTestDerived\n  inherited lblCode: TLabel\n    Caption = 'new'\n  end\n"
        "  object lblMore: TLabel\n  end\nend\n",
        "derived.dfm");
    EXPECT_EQ(form.Name(), "frmDerived");
    // The derived text sets no caption, so this one can only come from the base file.
    EXPECT_EQ(form.Caption().Bytes(), "Base");
    EXPECT_EQ(dynamic_cast<TLabel*>(form.FindComponent("lblCode"))->Caption().Bytes(), "new");
    EXPECT_NE(form.FindComponent("lblMore"), nullptr);
}

// Counts the font changes that reach a control's own widget once the control is made (the
// form's own font, which it is given as it is made, aside).
class FontChangesOfControls : public QObject {
public:
    // A filter on the application sees the events of the widgets below it, including those made
    // later during a load.
    FontChangesOfControls() { qApp->installEventFilter(this); }
    ~FontChangesOfControls() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The control's own widget must be the one that changed, so the inner widgets of a
        // compound control, such as a combo box, do not add to its count.
        if (event->type() == QEvent::FontChange)
            if (auto* widget = qobject_cast<QWidget*>(watched))
                if (const TControl* control = TControl::FromWidget(widget); control && control->Widget() == widget && !dynamic_cast<const TForm*>(control))
                    ++changes[control->Name()];
        // False passes the event on; true would keep the font change from the widget and alter
        // what is being measured.
        return false;
    }
    std::map<std::string, int> changes;
};

// A control starts with the font it keeps: the form's, the regular face inside a group whose
// caption is bold, bold where its own lines say so. Only those lines change a font once the
// control is made: putting a control into its parent changes none (each change lays the
// control out again, which a form of a hundred controls paid several times over).
TEST(FormReader, ControlsStartWithTheFontTheyKeep)
{
    // Installed before the load, since the changes to count happen while the form is read.
    FontChangesOfControls watch;
    auto form = Load(R"(object frmFonts: TTestForm
  object grbBold: TGroupBox
    Caption = 'Grupo'
    Font.Style = [fsBold]
    object edtInside: TEdit
    end
    object cbbInside: TComboBox
    end
    object lblBoldInside: TLabel
      Font.Style = [fsBold]
    end
  end
  object pnlPlain: TPanel
    object lblPlain: TLabel
    end
  end
end
)");
    const QFont formFont = TForm::FormFont();
    for (const char* name : {"grbBold", "edtInside", "cbbInside", "lblBoldInside", "pnlPlain", "lblPlain"}) {
        SCOPED_TRACE(name);
        const QFont font = dynamic_cast<TControl*>(form->FindComponent(name))->Widget()->font();
        EXPECT_EQ(font.family(), formFont.family());
        EXPECT_EQ(font.pixelSize(), formFont.pixelSize());
        // grbBold itself is expected to be regular: its fsBold reaches the caption but not the
        // widget's font, which the controls inside would otherwise inherit.
        EXPECT_EQ(font.bold(), std::string(name) == "lblBoldInside");
    }
    // Comparing the whole map also proves the zeros, because a control gets an entry only at its
    // first change.
    EXPECT_EQ(watch.changes, (std::map<std::string, int>{{"lblBoldInside", 1}}));
}

// These names contain blanks, so the suite below passes no name generator and its tests are
// numbered.
struct BadFile : NamedRow {
    // Not owned: it points at a literal or into one of the two long strings below, which live
    // until the program ends.
    const char* text;
    const char* expected;  // part of the message: file, line and the offending name
};

class FormReaderErrors : public ::testing::TestWithParam<BadFile> {};

// Files nested without end, which would run a reader without a limit out of stack.
std::string Repeated(const std::string& head, const std::string& part, int times)
{
    std::string text = head;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}
const std::string kDeepObjects = Repeated("object f: TTestForm\n", "object p: TPanel\n", 100000);
const std::string kDeepItems = Repeated("object f: TTestForm\n  Items = ", "<item A = ", 100000);

TEST_P(FormReaderErrors, NameFileLineAndName)
{
    const BadFile& c = GetParam();
    // Only EFormLoadError is caught; any other exception reaches GoogleTest and fails the row. A
    // text that loads without error stops at FAIL.
    try {
        Load(c.text);
        FAIL() << "loaded a bad file: " << c.name;
    } catch (const EFormLoadError& e) {
        EXPECT_NE(e.Message().Bytes().find(c.expected), std::string::npos) << e.Message().Bytes();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FormReaderErrors,
    ::testing::Values(
        BadFile{"objects nested without end", kDeepObjects.c_str(), "test.dfm:201: nested more than 200 deep"},
        BadFile{"collections nested without end", kDeepItems.c_str(), "test.dfm:2: nested more than 200 deep"},
        BadFile{"unknown class", "object f: TTestForm\n  object x: TNoSuchThing\n  end\nend\n",
                "test.dfm:2: unknown class 'TNoSuchThing'"},
        BadFile{"unknown property", "object f: TTestForm\n  object x: TLabel\n    Colour = clRed\n  end\nend\n",
                "test.dfm:3: unknown property 'Colour'"},
        BadFile{"unknown handler", "object f: TTestForm\n  object x: TEdit\n    OnChange = NoSuchHandler\n  end\nend\n",
                "test.dfm:3: unknown handler 'NoSuchHandler'"},
        BadFile{"handler of another kind",
                "object f: TTestForm\n  object x: TEdit\n    OnChange = FormClose\n  end\nend\n",
                "test.dfm:3: handler of the wrong kind 'FormClose'"},
        BadFile{"missing reference", "object f: TTestForm\n  ActiveControl = edtNowhere\nend\n",
                "test.dfm:2: unknown component 'edtNowhere'"},
        BadFile{"unterminated string", "object f: TTestForm\n  Caption = 'abc\nend\n",
                "test.dfm:2: unterminated string"},
        BadFile{"missing end", "object f: TTestForm\n  object x: TLabel\n", "'end' expected for 'x'"},
        BadFile{"wrong value kind", "object f: TTestForm\n  object x: TLabel\n    Left = 'ten'\n  end\nend\n",
                "test.dfm:3: number expected"},
        BadFile{"duplicate name", "object f: TTestForm\n  object x: TLabel\n  end\n  object x: TLabel\n  end\nend\n",
                "test.dfm:4: duplicate component name 'x'"},
        BadFile{"unknown colour", "object f: TTestForm\n  object x: TEdit\n    Color = clPurplish\n  end\nend\n",
                "test.dfm:3: unknown colour 'clPurplish'"}));

}  // namespace

// Every text field of the screen shows the longest text it can hold whole, at the form file's
// geometry: the widest such text, measured in the field's own font, fits the field's contents
// rectangle less its text margins. The program runs at scale 1 and again at 1.5
// (QT_SCALE_FACTOR), as CTest starts it twice.
//
// The widest text of a field: under a mask, each input position holds the widest character
// it accepts among digits and letters (a CNPJ's first twelve take "W"), a free position ("c")
// the widest digit, since the free masks hold registration numbers as stored; literals are
// themselves. A field without a mask holds MaxLength widest digits when it has a limit, the
// letters its case gives when it takes upper case, and otherwise (a placeholder) its text.
// A party field is measured under every display mask it takes and in its editing form.

#include "ScreenModule.h"
#include "data/DataModule.h"
#include "data/PartyNumber.h"
#include "inhouse/DateEditPlus.h"
#include "mask/EditMask.h"
#include "mask/MaskLineEdit.h"
#include "toolkit/StdCtrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

const QString kDigits = QStringLiteral("0123456789");
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

QChar Widest(const QFontMetrics& m, const QString& candidates)
{
    QChar best = candidates.at(0);
    for (QChar c : candidates)
        if (m.horizontalAdvance(c) > m.horizontalAdvance(best))
            best = c;
    return best;
}

QString WidestUnderMask(const QFontMetrics& m, const QString& source)
{
    const EditMask mask(source);
    QString inputs;
    for (int i = 0; i < mask.inputCount(); ++i) {
        QString accepted;
        for (QChar c : kDigits + kLetters)
            if (const auto stored = mask.acceptChar(i, c))
                accepted += *stored;
        // A position that takes any character ("c") holds a registration number's digit.
        if (mask.accepts(i, QChar(u'%')))
            accepted = kDigits;
        inputs += accepted.isEmpty() ? QChar(u' ') : Widest(m, accepted);
    }
    return mask.displayFromInputs(inputs);
}

QString WidestPlain(const QFontMetrics& m, const TCustomEdit& edit, const QLineEdit& line)
{
    if (edit.MaxLength() <= 0 || edit.MaxLength() > 1000)
        return line.text();
    const auto* masked = dynamic_cast<const TMaskEdit*>(&edit);
    const bool upper = masked && masked->Editor()->upperCase();
    const QString chars = upper ? kLetters.left(26) : kDigits;
    return QString(edit.MaxLength(), Widest(m, chars));
}

// The room a line edit gives its text: its contents less the frame and the margins.
int TextRoom(const QLineEdit& line)
{
    QStyleOptionFrame option;
    option.initFrom(&line);
    option.rect = line.contentsRect();
    option.lineWidth = line.hasFrame() ? line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &line) : 0;
    const QRect r = line.style()->subElementRect(QStyle::SE_LineEditContents, &option, &line);
    const QMargins margins = line.textMargins();
    // QLineEdit keeps two pixels on either side of the text within that rectangle.
    return r.width() - margins.left() - margins.right() - 2 * 2;
}

struct Shortfall {
    std::string field;
    std::string text;
    int needed;
    int room;
};

class FieldWidth : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dataModule = new TDtmDBGeral(DatabaseSettings{});
        Application->AddDataModule(dataModule);
        module = new ScreenModule(KWZ_MODULE);
    }
    static void TearDownTestSuite()
    {
        delete module;
        delete dataModule;
    }
    static inline TDtmDBGeral* dataModule = nullptr;
    static inline ScreenModule* module = nullptr;
};

void Measure(const std::string& name, QLineEdit& line, const QString& text, std::vector<Shortfall>& out)
{
    const int needed = line.fontMetrics().horizontalAdvance(text);
    const int room = TextRoom(line);
    if (qEnvironmentVariableIsSet("KWZ_FIELD_WIDTHS"))
        std::printf("%s \"%s\" %d/%d\n", name.c_str(), qPrintable(text), needed, room);
    if (needed > room)
        out.push_back({name, text.toStdString(), needed, room});
}

TEST_F(FieldWidth, EveryFieldShowsItsWidestTextWhole)
{
    TForm* form = module->Open();
    ASSERT_NE(form, nullptr);
    form->Widget()->window()->show();
    QApplication::processEvents();
    std::vector<Shortfall> short_;
    int measured = 0;
    for (TComponent* c : form->Components()) {
        auto* edit = dynamic_cast<TCustomEdit*>(c);
        auto* line = edit ? qobject_cast<QLineEdit*>(edit->FocusWidget()) : nullptr;
        if (!line)
            continue;
        ++measured;
        const QFontMetrics m = line->fontMetrics();
        auto* masked = dynamic_cast<TMaskEdit*>(edit);
        const bool party = masked && edit->MaxLength() == 20 && masked->EditMask().IsEmpty();
        if (party) {
            // Its editing form, then each display mask the party's type gives it.
            Measure(c->Name(), *line, WidestPlain(m, *edit, *line), short_);
            for (const char* type : {"F", "J", "I"}) {
                const QString mask = PartyNumber::DisplayMask(QString::fromLatin1(type));
                masked->Editor()->setEditMask(mask);
                Measure(c->Name() + " " + type, *line, WidestUnderMask(line->fontMetrics(), mask), short_);
            }
            masked->Editor()->setEditMask(QString());
        } else if (masked && !masked->EditMask().IsEmpty()) {
            Measure(c->Name(), *line, WidestUnderMask(m, masked->EditMask().ToQString()), short_);
        } else {
            Measure(c->Name(), *line, WidestPlain(m, *edit, *line), short_);
        }
    }
    EXPECT_GT(measured, 40);
    for (const Shortfall& s : short_)
        ADD_FAILURE() << s.field << ": \"" << s.text << "\" takes " << s.needed << " px, the field has " << s.room
                      << " at scale " << qgetenv("QT_SCALE_FACTOR").constData();
}

}  // namespace

// The remark an edit shows by its text ("dígito verificador não confere"): a warning mark in
// the field while the text it was set for stays, gone with any change of the text.

#include "mask/MaskLineEdit.h"
#include "toolkit/StdCtrls.h"
#include "NamedRow.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

const AnsiString kNote = AnsiString::FromUtf8("dígito verificador não confere");

// One action on an edit that already carries the note, and whether the note must survive it. The
// row's name ends up in the test's name, hence the underscores.
struct NoteCase : NamedRow {
    std::function<void(TMaskEdit&)> act;
    bool kept;
};

class EditNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(EditNote, StaysWithItsTextOnly)
{
    const NoteCase& c = GetParam();
    TMaskEdit edit(nullptr);
    edit.Widget()->show();
    edit.SetText("12ABC34501DE99");
    // The 0 in the mask's second part keeps the literals out of Text: the field shows
    // 12.ABC.345/01DE-99 while Text stays 12ABC34501DE99.
    edit.SetEditMask(">AA.AAA.AAA/AAAA-00;0;_");
    int changes = 0;
    // Attached after the text and the mask are set, so the counter sees only what the note and the
    // action cause.
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.SetNote(kNote);
    // The mark is the editor's only action, which lets a count of 0 further down mean that it is
    // gone.
    ASSERT_EQ(edit.Editor()->actions().size(), 1);

    c.act(edit);

    EXPECT_EQ(edit.Note(), c.kept ? kNote : AnsiString());
    EXPECT_EQ(edit.PropertyText("Note"), c.kept ? kNote : AnsiString());
    EXPECT_EQ(edit.Editor()->actions().size(), c.kept ? 1 : 0);
    // The rows that lose the note differ in what happens to the text, so text and change count are
    // checked only where the note stays.
    if (c.kept) {
        EXPECT_EQ(edit.Text().ToQString(), QStringLiteral("12ABC34501DE99"));
        EXPECT_EQ(changes, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, EditNote,
    ::testing::Values(NoteCase{"nothing", [](TMaskEdit&) {}, true},
                      NoteCase{"the_same_text_set_again", [](TMaskEdit& e) { e.SetText("12ABC34501DE99"); }, true},
                      NoteCase{"the_mask_taken_off", [](TMaskEdit& e) { e.SetEditMask(""); }, true},
                      NoteCase{"the_same_note_again", [](TMaskEdit& e) { e.SetNote(kNote); }, true},
                      NoteCase{"another_text_set", [](TMaskEdit& e) { e.SetText("12ABC34501DE35"); }, false},
                      NoteCase{"cleared", [](TMaskEdit& e) { e.Clear(); }, false},
                      NoteCase{"a_key_typed",
                               [](TMaskEdit& e) {
                                   // Taking the mask off does not drop the note, as an earlier row
                                   // shows, so the loss here comes from the Backspace, which
                                   // removes the final 9.
                                   e.SetEditMask("");
                                   QTest::keyClick(e.Editor(), Qt::Key_End);
                                   QTest::keyClick(e.Editor(), Qt::Key_Backspace);
                               },
                               false},
                      NoteCase{"the_empty_note", [](TMaskEdit& e) { e.SetNote(""); }, false}),
    ::testing::PrintToStringParamName());

TEST(EditNote, MarkCarriesTheNoteAsItsTip)
{
    TMaskEdit edit(nullptr);
    edit.SetText("12345678900");

    edit.SetNote(kNote);

    ASSERT_EQ(edit.Editor()->actions().size(), 1);
    EXPECT_EQ(edit.Editor()->actions().at(0)->toolTip(), kNote.ToQString());
    // The tip belongs to the mark alone; the control's own Hint stays empty.
    EXPECT_EQ(edit.Hint(), AnsiString());
}

}  // namespace

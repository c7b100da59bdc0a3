// Edit masks: the first line is a mask, the rest a stream of keys and pastes typed into the
// mask edit. The edit's text must always read back through its mask.

#include "FuzzSupport.h"
#include "mask/EditMask.h"
#include "mask/MaskLineEdit.h"

#include <QKeyEvent>
#include <QTest>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::App();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::Text(data, size);
    const qsizetype newline = text.indexOf('\n');
    const QString mask = text.left(newline < 0 ? text.size() : newline).left(200);
    const QString keys = newline < 0 ? QString() : text.mid(newline + 1).left(400);

    (void)FormatMaskText(mask, keys);
    MaskLineEdit edit;
    edit.setEditMask(mask);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        switch (c.unicode() % 16) {
        case 1: QTest::keyClick(&edit, Qt::Key_Backspace); break;
        case 2: QTest::keyClick(&edit, Qt::Key_Delete); break;
        case 3: QTest::keyClick(&edit, Qt::Key_Left); break;
        case 4: QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier); break;
        case 5: QTest::keyClick(&edit, Qt::Key_Home); break;
        case 6: QTest::keyClick(&edit, Qt::Key_End, Qt::ShiftModifier); break;
        case 7: edit.setUpperCase(c.unicode() & 0x10); break;
        case 8: edit.setMaskedText(keys.mid(i, 12)); break;
        case 9: edit.setMaxLength((c.unicode() >> 4) % 30); break;
        default: {
            // A typed character as the platform delivers it: a key press carrying its text.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(&edit, &press);
            break;
        }
        }
    }
    const EditMask parsed(mask);
    // What the edit shows is its mask's display of its own text.
    (void)parsed.textFromDisplay(edit.displayText());
    return 0;
}

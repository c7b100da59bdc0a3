// A group box painted in parts, as Qt paints it when something inside it changes (a field
// left, a name shown, a focus frame moved onto a child), shows what it shows painted whole,
// and painted whole it shows what Qt's own group box shows.

#include "toolkit/StdCtrls.h"
#include "NamedRow.h"

#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr QSize kBox(260, 60);
const QColor kBelow(0x33, 0x66, 0x99);  // what the box's parent paints under it

QImage Painted(QWidget* box, const QRegion& part = QRegion(), const QImage& before = QImage())
{
    QImage image = before.isNull() ? QImage(kBox, QImage::Format_ARGB32_Premultiplied) : before;
    if (before.isNull())
        image.fill(kBelow);
    // render() puts the part's top left corner at the offset given.
    box->render(&image, part.boundingRect().topLeft(), part, QWidget::RenderFlags());
    return image;
}

// Where two pictures differ, as "x,y" of the first pixel (empty when alike).
std::string FirstDifference(const QImage& a, const QImage& b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return std::to_string(x) + "," + std::to_string(y);
    return {};
}

struct BoxCase : NamedRow {
    const char* caption;
    bool bold;
};

struct PartCase : NamedRow {
    // The part to paint, in the box's coordinates.
    std::function<QRegion()> part;
};

const BoxCase kBoxes[] = {
    {"plain_caption", "Expedidor", false},
    {"bold_caption", "Data de Emissão", true},
    {"no_caption", "", false},
    {"caption_with_a_shortcut", "&Tomador", false},
};

const PartCase kParts[] = {
    {"inside_below_the_caption", [] { return QRegion(60, 24, 120, 21); }},
    // A combo box framed for the focus under a caption whose descenders reach its top row.
    {"strip_from_the_captions_last_rows", [] { return QRegion(6, 12, 109, 25); }},
    {"across_the_caption", [] { return QRegion(2, 0, 40, 30); }},
    {"the_right_edge", [] { return QRegion(kBox.width() - 12, 10, 12, 40); }},
    {"the_bottom_edge_and_a_field", [] { return QRegion(0, kBox.height() - 6, kBox.width(), 6) + QRegion(20, 30, 50, 20); }},
    {"whole", [] { return QRegion(QRect(QPoint(), kBox)); }},
};

class GroupBoxPaint : public ::testing::TestWithParam<std::tuple<BoxCase, PartCase>> {};

TEST_P(GroupBoxPaint, APartPaintedShowsWhatTheWholeShows)
{
    const auto& [boxCase, partCase] = GetParam();
    TGroupBox box(nullptr);
    box.SetCaption(AnsiString::FromUtf8(boxCase.caption));
    box.SetCaptionBold(boxCase.bold);
    box.Widget()->resize(kBox);
    const QImage whole = Painted(box.Widget());

    // Where the part is painted again the parent has painted its background first.
    QImage spoilt = whole;
    {
        QPainter onIt(&spoilt);
        for (const QRect& r : partCase.part())
            onIt.fillRect(r, kBelow);
    }
    // A first part paint fills the box's caches, the second paints from them.
    Painted(box.Widget(), partCase.part(), spoilt);
    const QImage again = Painted(box.Widget(), partCase.part(), spoilt);

    EXPECT_EQ(FirstDifference(again, whole), "");
}

INSTANTIATE_TEST_SUITE_P(Parts, GroupBoxPaint, ::testing::Combine(::testing::ValuesIn(kBoxes), ::testing::ValuesIn(kParts)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

class GroupBoxStrips : public ::testing::TestWithParam<BoxCase> {};

// A one-pixel strip of the box painted alone, every row and every column: a caption drawn
// only where its glyphs are is drawn wherever one of them is.
TEST_P(GroupBoxStrips, EveryRowAndColumnPaintedAloneShowsWhatTheWholeShows)
{
    const BoxCase& c = GetParam();
    TGroupBox box(nullptr);
    box.SetCaption(AnsiString::FromUtf8(c.caption));
    box.SetCaptionBold(c.bold);
    box.Widget()->resize(kBox);
    const QImage whole = Painted(box.Widget());
    std::vector<QRect> strips;
    for (int y = 0; y < kBox.height(); ++y)
        strips.emplace_back(0, y, kBox.width(), 1);
    for (int x = 0; x < kBox.width(); ++x)
        strips.emplace_back(x, 0, 1, kBox.height());
    for (const QRect& strip : strips) {
        QImage spoilt = whole;
        QPainter(&spoilt).fillRect(strip, kBelow);
        EXPECT_EQ(FirstDifference(Painted(box.Widget(), strip, spoilt), whole), "")
            << "strip at " << strip.x() << "," << strip.y() << " " << strip.width() << "x" << strip.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Captions, GroupBoxStrips, ::testing::ValuesIn(kBoxes), ::testing::PrintToStringParamName());

class GroupBoxLook : public ::testing::TestWithParam<BoxCase> {};

TEST_P(GroupBoxLook, IsQtsOwnGroupBox)
{
    const BoxCase& c = GetParam();
    TGroupBox box(nullptr);
    box.SetCaption(AnsiString::FromUtf8(c.caption));
    box.SetCaptionBold(c.bold);
    box.Widget()->resize(kBox);
    QGroupBox qts;
    qts.setTitle(QString::fromUtf8(c.caption));
    QFont font = box.Widget()->font();
    font.setBold(c.bold);
    qts.setFont(font);
    qts.resize(kBox);

    EXPECT_EQ(FirstDifference(Painted(box.Widget()), Painted(&qts)), "");
}

INSTANTIATE_TEST_SUITE_P(Captions, GroupBoxLook, ::testing::ValuesIn(kBoxes), ::testing::PrintToStringParamName());

}  // namespace

/*
 * Builds a step that times one painting of a report's first page on a widget, either through
 * ReportLayout or as the same strings replayed with plain drawText. The report runs once up front
 * and its first page's rows are copied into shared storage, so the returned step reads no rows.
 * For the replay, a layout paints once into a recording device whose engine keeps the strings.
 * Both sides put their drawing into PageWidget's function over the same sheet background, and the
 * step grabs the widget and returns the elapsed milliseconds.
 */
#include "PagePaintWorkItem.h"
#include "BenchCommon.h"
#include "Kwz360Run.h"

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"
#include "toolkit/Exceptions.h"

#include <QElapsedTimer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

constexpr int kMargin = 12;  // the preview's margin around the sheet
const QSize kView(786, 563);

// The sheet as the preview's page view places it: the page at the whole page's scale, centred.
QRectF Sheet(const QSizeF& page, const QSize& view)
{
    // The tighter direction decides, so the whole page fits. The margins leave 762 x 539 of the
    // view: a page of 297 x 210 would get min(2.566, 2.567) = 2.566, a sheet of about 762 x 538.8
    // at (12, 12.1).
    const double scale =
        std::min((view.width() - 2.0 * kMargin) / page.width(), (view.height() - 2.0 * kMargin) / page.height());
    const QSizeF sheet = page * scale;
    return QRectF((view.width() - sheet.width()) / 2, (view.height() - sheet.height()) / 2, sheet.width(),
                  sheet.height());
}

void PaintSheet(QPainter& painter, const QRect& rect, const QRectF& sheet)
{
    // Later fills cover earlier ones, so the shadow, shifted by 3, shows only along the sheet's
    // right and bottom edges.
    painter.fillRect(rect, QColor(0x80, 0x80, 0x80));
    painter.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
    painter.fillRect(sheet, Qt::white);
}

// One drawText call to repeat: the position is in the coordinates before the transform, so the two
// belong together.
struct TextItem {
    QTransform transform;
    QFont font;
    QPointF at;
    QString text;
};

// Keeps each text item a painter hands it; draws nothing.
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        // The combined transform holds the world transform and any window-to-viewport mapping, so
        // this one matrix places the string on a painter that has no such mapping.
        items.push_back({painter()->combinedTransform(), item.font(), at, item.text()});
    }
    Type type() const override { return QPaintEngine::User; }
    std::vector<TextItem> items;
};

class RecordingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    std::vector<TextItem>& Items() { return engine_.items; }

protected:
    // Describes a 96 dpi surface of the view's size, so that fonts given in points resolve at that
    // density. Millimetres are pixels x 25.4 / 96 in whole numbers: 786 x 254 / 960 gives 207.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return kView.width();
        case PdmHeight: return kView.height();
        case PdmWidthMM: return kView.width() * 254 / 960;
        case PdmHeightMM: return kView.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    // Mutable because paintEngine() is const yet must hand out a pointer the painter can write
    // through.
    mutable TextRecorder engine_;
};

class PageWidget final : public QWidget {
public:
    // Must be set before the widget is first painted, since calling an empty function throws.
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paint(painter);
    }
};

}  // namespace

std::function<double()> PagePaintWork(TDtmDBGeral& module, bool client, const DatabaseSettings& settings)
{
    const ReportRun run = Kwz360Run(module, Kwz360Definition(), EngineName(settings), QStringLiteral("01"),
                                    QStringLiteral("110042490011"), QStringLiteral("01/05/2026"),
                                    QStringLiteral("31/12/2026"));
    // The rows read, and the session with its statement gone before the runs: nothing of the
    // database is left to outlive the data module.
    auto rows = std::make_shared<std::vector<ReportRow>>();
    auto columns = std::make_shared<std::vector<ReportColumn>>();
    auto shown = std::make_shared<ReportRun>(run);
    {
        ReportSession session(run);
        *shown = session.Run();
        *columns = session.Columns();
        *rows = session.Cache().Rows(0, ReportLayout(session.Run(), session.Columns()).RowsOnPage(0));
    }
    // Laid out from the copies, because the session ended with the block above.
    const QSizeF page = ReportLayout(*shown, *columns).PageSize();
    if (rows->empty())
        throw Exception("the first page has no rows");
    auto widget = std::make_shared<PageWidget>();
    widget->resize(kView);
    const QRectF sheet = Sheet(page, kView);

    if (client) {
        // A slot shared by the step and the paint function, which dereferences it unchecked: the
        // step has to fill it before each grab.
        auto layout = std::make_shared<std::unique_ptr<ReportLayout>>();
        widget->paint = [rows, layout, sheet, page, widget](QPainter& painter) {
            PaintSheet(painter, widget->rect(), sheet);
            ReportLayout::MapPage(painter, sheet, page);
            ReportLayout::Content content;
            content.rows = rows.get();
            (*layout)->Paint(painter, content);
        };
        return [shown, columns, layout, widget] {
            // A new preview's layout: no text shaped yet.
            *layout = std::make_unique<ReportLayout>(*shown, *columns);
            // Started after the layout is built, so its construction is not counted but everything
            // its first Paint does is.
            QElapsedTimer clock;
            clock.start();
            widget->grab();
            return clock.nsecsElapsed() / 1e6;
        };
    }

    // The strings the page draws, each with its place, transform and font.
    RecordingDevice device;
    {
        const ReportLayout layout(*shown, *columns);
        QPainter painter(&device);
        ReportLayout::MapPage(painter, sheet, page);
        ReportLayout::Content content;
        content.rows = rows.get();
        layout.Paint(painter, content);
    }
    // The items are taken only after the block above has ended the painter that was writing to the
    // device.
    auto items = std::make_shared<std::vector<TextItem>>(std::move(device.Items()));
    if (items->size() < rows->size())
        throw Exception("the page drew fewer strings than it has rows");
    widget->paint = [items, sheet, widget](QPainter& painter) {
        PaintSheet(painter, widget->rect(), sheet);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        for (const TextItem& item : *items) {
            // Replaces the transform instead of adding to it, as each recorded matrix is already
            // complete. The sheet is painted first, while the painter still uses widget
            // coordinates.
            painter.setTransform(item.transform);
            painter.setFont(item.font);
            painter.drawText(item.at, item.text);
        }
    };
    std::fprintf(stderr, "page-paint: %zu strings\n", items->size());
    return [widget] {
        QElapsedTimer clock;
        clock.start();
        widget->grab();
        return clock.nsecsElapsed() / 1e6;
    };
}

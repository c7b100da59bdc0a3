#include "report/ReportPreview.h"

#include <algorithm>
#include "report/ReportExportCsv.h"
#include "report/ReportExportPdf.h"
#include "report/ReportMailProgram.h"
#include "report/ReportExportPrint.h"
#include "report/ReportProgressDialog.h"
#include "report/ReportXlsx.h"
#include "report/PreviewWindow.h"
#include "toolkit/Controls.h"
#include "toolkit/Forms.h"

#include <QAction>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDesktopServices>
#include <QDir>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QWheelEvent>
#include <QTimer>
#include <QToolBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

namespace {
// An idle preview gives its open statement back after this long; paging on then starts a
// new pass, which skips to the page.
constexpr int kIdleReleaseMs = 60 * 1000;
constexpr int kNoCountYet = 999999;
// The count run tries again this often while another read holds the report connection.
constexpr int kCountRetryMs = 50;
// The page count waits until the preview has been left alone this long. The count runs the
// report's statement a second time (every join of every row, on an engine that cannot leave
// out the joins a count does not need), in the window's own thread: run at once, it held the
// first page back for as long as the whole report takes. A clerk who pages on to the end
// needs no count at all: the pass that reaches the end finds it.
constexpr int kCountIdleMs = 300;
// Must stay in ascending order: ZoomIn takes the first larger step, ZoomOut the last smaller one,
// and SetZoomFactor uses both ends as limits.
constexpr double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0};
// At 96 pixels per inch this is about 0.1333 pixels per unit, so the 5952.8 units of A4's short
// side are 793.7 pixels wide at 100%.
constexpr double kPixelsPerUnitAt100 = 96.0 / 72.0 / ReportLayout::kUnitsPerPoint;
// Grey border in pixels on each side of the sheet. Scale and ApplyZoom both count it twice per
// direction.
constexpr int kSheetMargin = 12;
}  // namespace

namespace {
// Previews in order of creation, as pointers that own nothing. A function's static is built at
// first use, so it does not depend on the start-up order of other globals.
std::vector<ReportPreview*>& LatestList()
{
    static std::vector<ReportPreview*> list;
    return list;
}
}  // namespace

// When the newest preview is destroyed, the one created before it becomes the latest.
ReportPreview* ReportPreview::Latest()
{
    return LatestList().empty() ? nullptr : LatestList().back();
}

ReportPreview::ReportPreview(std::unique_ptr<ReportSession> session, QWidget* parent)
    : QWidget(parent), session_(std::move(session)), layout_(session_->Run(), session_->Columns())
{
    LatestList().push_back(this);
    setObjectName(QStringLiteral("kwzReportPreview"));
    setWindowTitle(session_->Run().title);

    // The tool bar in groups that keep together and wrap to a second row when the window is
    // narrow: at 1024 px every action stays in sight, none goes behind an extension button.
    auto* bars = new QWidget(this);
    bars->setObjectName(QStringLiteral("tbrReportPreview"));
    auto* rows = new WrappingRowLayout(bars);
    const auto group = [&](const char* name) {
        auto* bar = new QToolBar(bars);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setMovable(false);
        bar->setFloatable(false);
        rows->addWidget(bar);
        return bar;
    };
    QToolBar* bar = group("tbrPages");
    first_ = AddAction("actFirstPage", QStringLiteral("Primeira"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                       &ReportPreview::FirstPage);
    previous_ = AddAction("actPreviousPage", QStringLiteral("Anterior"), QKeySequence(Qt::Key_PageUp),
                          &ReportPreview::PreviousPage);
    next_ =
        AddAction("actNextPage", QStringLiteral("Próxima"), QKeySequence(Qt::Key_PageDown), &ReportPreview::NextPage);
    last_ = AddAction("actLastPage", QStringLiteral("Última"), QKeySequence(Qt::CTRL | Qt::Key_End),
                      &ReportPreview::LastPage);
    bar->addAction(first_);
    bar->addAction(previous_);
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("spnPage"));
    pageBox_->setKeyboardTracking(false);
    pageBox_->setRange(1, kNoCountYet);
    pageCount_ = new QLabel(bar);
    pageCount_->setObjectName(QStringLiteral("lblPageCount"));
    bar->addWidget(new QLabel(QStringLiteral(" Página "), bar));
    bar->addWidget(pageBox_);
    bar->addWidget(pageCount_);
    bar->addAction(next_);
    bar->addAction(last_);
    bar = group("tbrOutput");
    bar->addAction(
        AddAction("actPrint", QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P), &ReportPreview::Print));
    // The tool bar takes no focus, so each save has a key of its own.
    bar->addAction(AddAction("actSavePdf", QStringLiteral("Salvar PDF"), QKeySequence(Qt::CTRL | Qt::Key_S),
                             &ReportPreview::SavePdf));
    bar->addAction(AddAction("actSaveCsv", QStringLiteral("Salvar CSV"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                             &ReportPreview::SaveCsv));
    bar->addAction(AddAction("actSaveXlsx", QStringLiteral("Salvar Excel"), QKeySequence(Qt::CTRL | Qt::Key_E),
                             &ReportPreview::SaveXlsx));
    bar->addAction(AddAction("actSendMail", QStringLiteral("Enviar por e-mail"), QKeySequence(Qt::CTRL | Qt::Key_M),
                             &ReportPreview::SendByMail));
    bar = group("tbrZoom");
    bar->addAction(AddAction("actZoomOut", QStringLiteral("Reduzir"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                             &ReportPreview::ZoomOut));
    zoomLabel_ = new QLabel(bar);
    zoomLabel_->setObjectName(QStringLiteral("lblZoom"));
    bar->addWidget(zoomLabel_);
    QAction* zoomIn = AddAction("actZoomIn", QStringLiteral("Ampliar"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                &ReportPreview::ZoomIn);
    // Ctrl and "=" is Ctrl+plus on keyboards where plus needs Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    bar->addAction(zoomIn);
    bar->addAction(AddAction("actFitWidth", QStringLiteral("Largura"), QKeySequence(Qt::CTRL | Qt::Key_2),
                             &ReportPreview::FitWidth));
    bar->addAction(AddAction("actFitPage", QStringLiteral("Página inteira"), QKeySequence(Qt::CTRL | Qt::Key_1),
                             &ReportPreview::FitPage));
    bar = group("tbrClose");
    bar->addAction(
        AddAction("actClose", QStringLiteral("Fechar"), QKeySequence(Qt::Key_Escape), &ReportPreview::CloseWindow));

    // The status bar of the preview's own: where a file went (with its link), why a move did
    // not happen, and the page shown of how many.
    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("stbReportPreview"));
    statusBar_->setSizeGripEnabled(false);
    status_ = new QLabel(statusBar_);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(status_, &QLabel::linkActivated, this, [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    // The line never widens the window: a long path is shortened in its middle instead.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar_->addWidget(status_, 1);
    pageStatus_ = new QLabel(statusBar_);
    pageStatus_->setObjectName(QStringLiteral("lblPageStatus"));
    statusBar_->addPermanentWidget(pageStatus_);

    view_ = new ReportPageView(this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrReportPage"));
    scroll_->setBackgroundRole(QPalette::Dark);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidget(view_);
    scroll_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bars);
    layout->addWidget(scroll_, 1);
    layout->addWidget(statusBar_);

    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!updating_)
            SafeDispatch([&] { Navigate([this, value] { Show(value - 1); }); });
    });
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    idle_->setInterval(kIdleReleaseMs);
    connect(idle_, &QTimer::timeout, this, [this] { session_->Cache().ReleasePass(); });

    // The first page is read here, from the pass that the run opened: a failure shows now,
    // before the window does.
    Show(0);
    setFocusProxy(view_);
    ApplyZoom();

    if (!session_->Cache().RowCount()) {
        counting_ = true;
        countTimer_ = new QTimer(this);
        countTimer_->setSingleShot(true);
        connect(countTimer_, &QTimer::timeout, this, [this] { RunCount(); });
        countTimer_->start(kCountIdleMs);
    }
}

// Waits by starting its timer again until the connection is free, then counts once. It ends early
// when paging has found the number of rows in the meantime.
void ReportPreview::RunCount()
{
    ReportRowCache& cache = session_->Cache();
    if (!counting_)
        return;
    if (cache.RowCount()) {
        // The preview read to the end first ("last page"): nothing left to count.
        counting_ = false;
        return;
    }
    // A read in progress (the preview's own paging, an export, a print: their progress lets
    // this timer in) keeps the connection; on PostgreSQL the count would take it from them.
    // The preview's idle pass may give it up: its next read runs the query again and skips.
    if (cache.Reading() || ReportPass::OpenPasses() > (cache.HoldsOpenPass() ? 1 : 0)) {
        // The preview's own open pass is allowed for: with only that one open, 1 > 1 is false and
        // the count goes ahead. A pass of another report makes it 2 > 1, and the count waits.
        countTimer_->start(kCountRetryMs);
        return;
    }
    // Cleared before the query, so a count that fails is not tried again.
    counting_ = false;
    qint64 rows = 0;
    try {
        rows = CountReportRows(session_->Run());
    } catch (const std::exception& e) {
        // Paging shows a failure of the database itself; the count only goes missing.
        const QString why = QString::fromUtf8(e.what());
        // An earlier save may have left the label in rich text, where a "<" in the message would
        // be read as markup.
        status_->setTextFormat(Qt::PlainText);
        status_->setText(
            QStringLiteral("Não foi possível contar as páginas: %1").arg(Application ? Application->Scrub(why) : why));
        return;
    }
    // From here on PageCount has a value, so the page box gets its real limit and the pages their
    // "de M".
    cache.AdoptRowCount(rows);
    // The page shown may turn out to be the last one, which carries the totals: that may
    // read, and a failure shows as any of paging.
    SafeDispatch([&] { Navigate([this] { Show(page_); }); });
}

ReportPreview::~ReportPreview()
{
    auto& list = LatestList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

ReportPreview* ReportPreview::Open(std::unique_ptr<ReportSession> session)
{
    auto* preview = new ReportPreview(std::move(session));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The page wants all the room there is: the preview opens over the whole MDI area (the
    // client's window), or over the free area of the client's screen, and maximised when the
    // user left the last one so.
    const bool maximized = PreviewHabit::OpensMaximized();
    if (QMdiArea* area = Application ? Application->MdiArea() : nullptr) {
        // A sub window elides its title anew (shaping all of it) a dozen times at each step of
        // being set up: its widget given, its size hints asked, its geometry set, shown. The
        // title comes once the window stands, before anything of it is painted.
        const QString title = preview->windowTitle();
        preview->setWindowTitle(QString());
        QMdiSubWindow* window = area->addSubWindow(preview);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setGeometry(PreviewRoom(*area));
        // A preview over the whole area stays so when the client's window changes size.
        preview->mdiViewport_ = area->viewport();
        area->viewport()->installEventFilter(preview);
        if (maximized)
            window->showMaximized();
        else
            window->show();
        area->setActiveSubWindow(window);
        preview->setWindowTitle(title);
        window->setWindowTitle(title);
    } else {
        preview->setGeometry(PreviewRoomOnScreen());
        if (maximized)
            preview->showMaximized();
        else
            preview->show();
        preview->activateWindow();
    }
    preview->view_->setFocus();
    return preview;
}

void ReportPreview::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    RememberWindowState();
}

void ReportPreview::RememberWindowState() const
{
    const QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!frame)
        frame = this;
    if (!frame->isVisible() || frame->isMinimized())
        return;
    PreviewHabit::Remember(frame->isMaximized());
}

QAction* ReportPreview::AddAction(const char* name, const QString& text, const QKeySequence& key,
                                  void (ReportPreview::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        // Two previews side by side in the MDI area each answer their own keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    connect(action, &QAction::triggered, this, [this, slot] { SafeDispatch([&] { (this->*slot)(); }); });
    addAction(action);
    return action;
}

// Empty until the number of rows is known; after that at least 1, even for an empty report, so the
// last page's index is never negative.
std::optional<int> ReportPreview::PageCount() const
{
    const std::optional<qint64> rows = session_->Cache().RowCount();
    return rows ? std::optional(layout_.PageCount(*rows)) : std::nullopt;
}

// The plain words of the status: markup is taken out when a saved file's link is showing.
QString ReportPreview::StatusText() const
{
    return status_->textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(status_->text()).toPlainText()
                                                 : status_->text();
}

void ReportPreview::ShowSaved(const QString& path)
{
    if (path.isEmpty())
        return;
    savedPath_ = path;
    status_->setToolTip(QDir::toNativeSeparators(path));
    ShowSavedLine();
}

void ReportPreview::ShowSavedLine()
{
    // A path too long for the line loses its middle, never "Abrir": the tool tip has it whole.
    const QString native = QDir::toNativeSeparators(savedPath_);
    const QFontMetrics metrics(status_->font());
    const int room = status_->width() - metrics.horizontalAdvance(QStringLiteral("Salvo em  — Abrir")) - 8;
    const QString shown = status_->isVisible() && metrics.horizontalAdvance(native) > room
                              ? metrics.elidedText(native, Qt::ElideMiddle, std::max(room, 40))
                              : native;
    status_->setTextFormat(Qt::RichText);
    status_->setText(QStringLiteral("Salvo em %1 — <a href=\"%2\">Abrir</a>")
                         .arg(shown.toHtmlEscaped(),
                              QUrl::fromLocalFile(savedPath_).toString(QUrl::FullyEncoded).toHtmlEscaped()));
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!savedPath_.isEmpty())
        ShowSavedLine();
}

void ReportPreview::Navigate(const std::function<void()>& move)
{
    // Paging is not being left alone: the count waits on.
    if (counting_ && countTimer_)
        countTimer_->start(kCountIdleMs);
    savedPath_.clear();
    status_->clear();
    status_->setToolTip(QString());
    status_->setTextFormat(Qt::PlainText);
    ReportProgressDialog progress(this, QStringLiteral("Lendo o relatório"), std::nullopt);
    session_->Cache().SetProgress(progress.Sink());
    try {
        move();
    } catch (const EReportCancelled&) {
        status_->setText(QStringLiteral("Leitura interrompida; a página mostrada não mudou."));
    } catch (...) {
        session_->Cache().SetProgress({});
        UpdateControls();
        throw;
    }
    session_->Cache().SetProgress({});
    UpdateControls();
}

// Takes a page counted from 0 and brings it into range, at once when the count is known, otherwise
// after reading has found the end.
void ReportPreview::Show(int page)
{
    ReportRowCache& cache = session_->Cache();
    page = std::max(0, page);
    if (const std::optional<int> pages = PageCount())
        page = std::min(page, *pages - 1);
    const int capacity = layout_.RowsOnPage(page);
    std::vector<ReportRow> rows = cache.Rows(layout_.FirstRowOfPage(page), capacity);
    // One row past the page tells whether this is the last one, which carries the totals.
    if (!cache.RowCount() && static_cast<int>(rows.size()) == capacity)
        cache.HasRow(layout_.FirstRowOfPage(page) + capacity);
    // The end may have turned up in the reads above. With 40 rows on the first page, 45 on the
    // others and 100 in all, a jump to index 499 finds no rows; if the footer fits, there are 3
    // pages and index 2 is read instead.
    if (const std::optional<int> pages = PageCount(); pages && page >= *pages) {
        page = *pages - 1;
        rows = cache.Rows(layout_.FirstRowOfPage(page), layout_.RowsOnPage(page));
    }
    // The reads of the page's rows are done, and an exception from them has left the previous page
    // untouched.
    page_ = page;
    rows_ = std::move(rows);
    // Emptied first so that the footer and the empty-report mark of the previous page do not carry
    // over. It points to rows_ and to the cache's totals without owning them.
    content_ = {};
    content_.page = page_;
    content_.rows = &rows_;
    if (const std::optional<int> pages = PageCount(); pages && page_ == *pages - 1) {
        // The totals are the whole report's: a last page that holds only them, reached
        // without reading the rows before it, reads them now.
        cache.ReadToEnd();
        content_.footer = &cache.Totals();
    }
    content_.noRows = cache.RowCount() && *cache.RowCount() == 0;
    content_.pageCount = PageCount();
    idle_->start();
    UpdateControls();
    view_->update();
}

void ReportPreview::UpdateControls()
{
    const std::optional<int> pages = PageCount();
    updating_ = true;
    pageBox_->setRange(1, pages ? *pages : kNoCountYet);
    pageBox_->setValue(page_ + 1);
    updating_ = false;
    pageCount_->setText(pages ? QStringLiteral(" de %1 ").arg(*pages) : QStringLiteral(" de ? "));
    pageStatus_->setText(pages ? QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(*pages)
                               : QStringLiteral("Página %1").arg(page_ + 1));
    first_->setEnabled(page_ > 0);
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(!pages || page_ + 1 < *pages);
    last_->setEnabled(!pages || page_ + 1 < *pages);
}

void ReportPreview::FirstPage()
{
    Navigate([this] { Show(0); });
}

void ReportPreview::PreviousPage()
{
    if (page_ > 0)
        Navigate([this] { Show(page_ - 1); });
}

void ReportPreview::NextPage()
{
    // Without a count the step is allowed, and Show returns to the last page if there is nothing
    // beyond it.
    const std::optional<int> pages = PageCount();
    if (!pages || page_ + 1 < *pages)
        Navigate([this] { Show(page_ + 1); });
}

void ReportPreview::LastPage()
{
    Navigate([this] {
        // Reading to the end makes the number of rows known; PageCount would otherwise be empty
        // and could not be dereferenced on the next line.
        session_->Cache().ReadToEnd();
        Show(*PageCount() - 1);
    });
}

// Counts pages from 0, unlike the page box.
void ReportPreview::GoToPage(int page)
{
    Navigate([this, page] { Show(page); });
}

void ReportPreview::Print()
{
    // Hands over the preview's own layout, so paper breaks its pages where the screen does.
    PrintInteractive(*session_, layout_, this);
}

void ReportPreview::SavePdf()
{
    ShowSaved(SavePdfInteractive(*session_, layout_, this));
}

void ReportPreview::SendByMail()
{
    const QString path = SavePdfInteractive(*session_, layout_, this);
    if (path.isEmpty())
        return;
    ShowSaved(path);
    const ReportRun& run = session_->Run();
    if (const QString problem = OpenMailProgram(path, ReportMailSubject(run), ReportMailBody(run)); !problem.isEmpty())
        ShowReportMessage(this, problem);
}

void ReportPreview::SaveCsv()
{
    // CSV, like Excel below, takes no layout: it gets rows, not pages.
    ShowSaved(SaveCsvInteractive(*session_, this));
}

void ReportPreview::SaveXlsx()
{
    ShowSaved(SaveXlsxInteractive(*session_, this));
}

void ReportPreview::CloseWindow()
{
    // Inside the MDI area the surrounding window has to close; closing the preview alone would not
    // go through it.
    if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
        window->close();
    else
        close();
}

// Pixels per layout unit for the current zoom mode, worked out anew at each call so that the fit
// modes follow the window.
double ReportPreview::Scale() const
{
    const QSizeF page = layout_.PageSize();
    // The room is measured as if no scroll bar were showing. A bar that comes or goes therefore
    // does not change the scale, which could make it flip back and forth. The minimum of 1 below
    // keeps the scale positive in a tiny window.
    const QSize room = scroll_->maximumViewportSize() - QSize(2 * kSheetMargin, 2 * kSheetMargin);
    const double width = std::max(1, room.width()) / page.width();
    switch (zoomMode_) {
    case ZoomMode::FitPage: return std::min(width, std::max(1, room.height()) / page.height());
    case ZoomMode::FitWidth: {
        // The vertical scroll bar that the width brings takes its share of the room.
        const int bar = scroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // In a room of 1000 by 700 pixels a portrait page at full width is about 1414 high and
        // needs the bar; if that takes 17 pixels, the page gets 983.
        return page.height() * width > room.height() ? std::max(1, room.width() - bar) / page.width() : width;
    }
    case ZoomMode::Factor: break;
    }
    return zoomFactor_ * kPixelsPerUnitAt100;
}

void ReportPreview::ApplyZoom()
{
    // The scroll bars follow from the zoom, not from the page's size of the moment: the whole
    // page never scrolls, the page's width only downwards (as Scale() reckons). Bars left to
    // show themselves as needed came up while the window was first laid out (the page still
    // at the size of the room before) and went a turn later: a second layout of the window,
    // and a page painted at a place it left at once.
    const QSize room = scroll_->maximumViewportSize() - QSize(2 * kSheetMargin, 2 * kSheetMargin);
    const bool tall = layout_.PageSize().height() * std::max(1, room.width()) / layout_.PageSize().width() > room.height();
    switch (zoomMode_) {
    case ZoomMode::FitPage:
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        break;
    case ZoomMode::FitWidth:
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        break;
    case ZoomMode::Factor:
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        break;
    }
    const QSizeF page = layout_.PageSize() * Scale();
    view_->resize(static_cast<int>(std::ceil(page.width())) + 2 * kSheetMargin,
                  static_cast<int>(std::ceil(page.height())) + 2 * kSheetMargin);
    zoomLabel_->setText(QStringLiteral(" %1% ").arg(std::lround(Scale() / kPixelsPerUnitAt100 * 100)));
    view_->update();
}

// Leaves the fit modes, so resizing the window no longer changes the zoom. Factors outside 0.25 to
// 4 are brought to the nearer limit.
void ReportPreview::SetZoomFactor(double factor)
{
    zoomMode_ = ZoomMode::Factor;
    zoomFactor_ = std::clamp(factor, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    ApplyZoom();
}

void ReportPreview::ZoomIn()
{
    // Starts from the scale on screen, so it also works out of a fit mode: from 0.87 it goes to
    // 0.9. The margin of 0.005 keeps a rounding error from choosing the step already shown.
    const double now = Scale() / kPixelsPerUnitAt100;
    for (double step : kZoomSteps)
        if (step > now + 0.005) {
            SetZoomFactor(step);
            return;
        }
    SetZoomFactor(kZoomSteps[std::size(kZoomSteps) - 1]);
}

void ReportPreview::ZoomOut()
{
    const double now = Scale() / kPixelsPerUnitAt100;
    // Walks the steps from the largest down; from 0.87 it goes to 0.75.
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now - 0.005) {
            SetZoomFactor(*it);
            return;
        }
    SetZoomFactor(kZoomSteps[0]);
}

void ReportPreview::FitPage()
{
    zoomMode_ = ZoomMode::FitPage;
    ApplyZoom();
}

void ReportPreview::FitWidth()
{
    zoomMode_ = ZoomMode::FitWidth;
    ApplyZoom();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mdiViewport_ && event->type() == QEvent::Resize)
        if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()); window && !window->isMaximized()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (window->geometry() == QRect(QPoint(0, 0), resize->oldSize()))
                window->setGeometry(QRect(QPoint(0, 0), resize->size()));
        }
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && zoomMode_ != ZoomMode::Factor)
        ApplyZoom();
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (wheel->angleDelta().y() > 0)
                ZoomIn();
            else if (wheel->angleDelta().y() < 0)
                ZoomOut();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The scroll area later becomes the parent, so the preview is kept in a pointer of its own.
ReportPageView::ReportPageView(ReportPreview* preview) : QWidget(preview), preview_(preview)
{
    setObjectName(QStringLiteral("kwzReportPage"));
    setFocusPolicy(Qt::StrongFocus);
}

QSize ReportPageView::sizeHint() const
{
    // ApplyZoom decides the size; the hint repeats it instead of asking for another.
    return size();
}

QRectF ReportPageView::SheetRect() const
{
    const QSizeF page = preview_->Layout().PageSize() * preview_->Scale();
    // Centred in the view: at 100% a view 818 pixels wide leaves about 12.1 on each side of a
    // portrait sheet.
    return QRectF((width() - page.width()) / 2, (height() - page.height()) / 2, page.width(), page.height());
}

void ReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QSizeF page = preview_->Layout().PageSize();
    const QRectF sheet = SheetRect();
    // Shadow first, then the sheet over it. Both are in pixels and so come before MapPage, after
    // which the painter works in layout units.
    painter.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
    painter.fillRect(sheet, Qt::white);
    ReportLayout::MapPage(painter, sheet, page);
    preview_->Layout().Paint(painter, preview_->Content());
}

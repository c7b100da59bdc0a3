#pragma once
// The preview of a report run: its pages one at a time, as they will be printed, with a
// tool bar to page through them, print, save as PDF, CSV or Excel workbook and close.
//
// It opens as an MDI child of the client's main window, or as a window of its own when
// there is no MDI area, and lives on after the screen that asked for it: it holds the run
// (definition, statement, parameter values) and reads rows only as its pages need them.
// After the first page a count run asks the server for the number of rows (one statement,
// once the preview has been left alone for a moment and no read of the report is in
// progress), so "Página N de M" shows without holding the first page back; closing the
// preview before it ran cancels it, and "Last page" reads to the end at once, which makes it
// needless.
//
// Zoom: the whole page (the default), the page's width, or a factor (Ctrl+plus and
// Ctrl+minus, Ctrl and the mouse wheel); the page scrolls when it is larger than the window.

#include "report/ReportEngine.h"
#include "report/ReportLayout.h"

#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QTimer;
class ReportPageView;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreview(std::unique_ptr<ReportSession> session, QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows a new preview of the session in the MDI area, or as a top-level window.
    static ReportPreview* Open(std::unique_ptr<ReportSession> session);
    // The preview opened last that is still open, for the scenario runner and tests.
    static ReportPreview* Latest();

    int CurrentPage() const { return page_; }  // 0-based
    std::optional<int> PageCount() const;
    const ReportLayout& Layout() const { return layout_; }
    ReportSession& Session() { return *session_; }
    const ReportLayout::Content& Content() const { return content_; }
    // The status line: empty, why the last move did not happen, or where a file was saved.
    QString StatusText() const;
    // Says on the status line where the file went, with a link that opens it with the
    // desktop's program for its kind (QDesktopServices).
    void ShowSaved(const QString& path);

    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    // Moves to a page (0-based); past the end it stops at the last page.
    void GoToPage(int page);
    void Print();
    void SavePdf();
    // Saves the PDF and opens the user's mail program with it attached (ReportMailProgram.h).
    void SendByMail();
    void SaveCsv();
    void SaveXlsx();
    void CloseWindow();

    enum class ZoomMode { FitPage, FitWidth, Factor };
    ZoomMode Zoom() const { return zoomMode_; }
    // Pixels of the view per layout unit at the zoom in force.
    double Scale() const;
    void ZoomIn();
    void ZoomOut();
    void FitPage();
    void FitWidth();
    void SetZoomFactor(double factor);
    // True while the count run has yet to run.
    bool Counting() const { return counting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Show(int page);
    void RunCount();
    void ApplyZoom();
    void Navigate(const std::function<void()>& move);
    void UpdateControls();
    void ShowSavedLine();
    void RememberWindowState() const;
    QAction* AddAction(const char* name, const QString& text, const QKeySequence& key, void (ReportPreview::*slot)());

    std::unique_ptr<ReportSession> session_;
    ReportLayout layout_;
    int page_ = 0;
    std::vector<ReportRow> rows_;
    ReportLayout::Content content_;
    ReportPageView* view_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCount_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* pageStatus_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QWidget* mdiViewport_ = nullptr;  // the MDI area's, whose size a preview over it follows
    QString savedPath_;  // the file that the status line names, while it does
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    QTimer* idle_ = nullptr;
    bool updating_ = false;
    QScrollArea* scroll_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    ZoomMode zoomMode_ = ZoomMode::FitPage;
    double zoomFactor_ = 1.0;  // of the page's size at 96 dpi, for ZoomMode::Factor
    bool counting_ = false;
    QTimer* countTimer_ = nullptr;
};

// The page itself, painted with the printer's layout and scaled to the widget.
class ReportPageView : public QWidget {
    Q_OBJECT
public:
    explicit ReportPageView(ReportPreview* preview);
    QSize sizeHint() const override;
    // The sheet's rectangle in the view at the preview's scale.
    QRectF SheetRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportPreview* preview_;
};

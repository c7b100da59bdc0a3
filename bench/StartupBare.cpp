// The bare counterpart of the client's start-up in bench/run.sh: the least a Qt Widgets
// program does to show one window. It writes `shown NS` at the window's first paint, on
// the monotonic clock, as the client's scenario run does for its screen
// (client/scenario/FirstPaint.h), and then quits. Links Qt Widgets only. With --text the
// window also shows one line of text in a label, which is the first use of the fonts: what
// any window with a word in it pays beyond an empty one (kwz_bench's startup-text item).

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {

class Window final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        if (shown_)
            return;
        shown_ = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("shown %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

private:
    bool shown_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1024, 768);
    if (app.arguments().contains(QStringLiteral("--text")))
        new QLabel(QStringLiteral("Relatório de Conhecimento de Transporte Eletrônico"), &window);
    window.show();
    return app.exec();
}

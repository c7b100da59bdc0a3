// The CT-e screen at the client's exit: however the user left it (open, minimised, closed a
// moment before, closed in the last turn of the event loop), unloading the package as the
// client's exit does frees the screen's form, its windows and the filters of its date
// fields before the module goes.

#include "PackageLoader.h"

#include "data/DataModule.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "PackageHostTest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct ExitCase {
    const char* name;
    std::function<void(TForm&)> leave;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

// The direct children of a widget that are plain objects: the event filters set on it.
std::vector<QPointer<QObject>> FiltersOn(QWidget* widget)
{
    std::vector<QPointer<QObject>> out;
    for (QObject* child : widget->children())
        if (!child->isWidgetType() && child->metaObject() == &QObject::staticMetaObject)
            out.emplace_back(child);
    return out;
}

class ScreenAtExit : public PackageHostTest, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(ScreenAtExit, UnloadingFreesTheFormAndItsDateFieldsFilters)
{
    QString error;
    const LoadedPackage* package = loader_.Load(QStringLiteral(KWZ_SCREEN_MODULE), &error);
    ASSERT_NE(package, nullptr) << error.toStdString();
    PackageLoader::Open(*package);
    ASSERT_EQ(PackageLoader::OpenScreens(*package).size(), 1u);
    TForm* form = PackageLoader::OpenScreens(*package).front();
    QPointer<QWidget> window = form->WindowWidget();
    QPointer<QWidget> client = form->Widget();
    auto* date = dynamic_cast<TWinControl*>(form->FindComponent("depEmissaoIni"));
    ASSERT_NE(date, nullptr);
    QPointer<QWidget> editor = date->FocusWidget();
    const std::vector<QPointer<QObject>> filters = FiltersOn(editor);
    ASSERT_FALSE(filters.empty());

    GetParam().leave(*form);
    // The client's exit: its event loop is over, the package is unloaded as main() does.
    loader_.UnloadAll(false);

    EXPECT_TRUE(Application->Forms().empty());
    EXPECT_FALSE(window);
    EXPECT_FALSE(client);
    EXPECT_FALSE(editor);
    for (const QPointer<QObject>& filter : filters)
        EXPECT_FALSE(filter);
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ScreenAtExit,
    ::testing::Values(ExitCase{"left_open", [](TForm&) {}},
                      ExitCase{"minimised", [](TForm& f) { f.SetWindowState(TWindowState::wsMinimized); }},
                      ExitCase{"closed_before", [](TForm& f) { f.WindowWidget()->close(); }},
                      ExitCase{"closed_in_the_last_turn_of_the_loop",
                               [](TForm& f) {
                                   QEventLoop loop;
                                   QTimer::singleShot(0, &loop, [&] {
                                       f.WindowWidget()->close();
                                       loop.quit();
                                   });
                                   loop.exec();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

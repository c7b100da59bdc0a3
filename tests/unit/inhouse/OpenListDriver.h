#pragma once
// Drives a lookup list as a clerk does, from inside its modal loop: the keys go to its grid,
// a heading is clicked, and the step is over when the test says so.

#include "inhouse/LookupList.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kwz::test {

// The open list as a clerk reaches it.
struct ListScreen {
    QDialog* dialog;
    QTableView* grid;
    QLabel* busy;

    void Key(Qt::Key key, const QString& text = {}) const
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(grid, &press);
    }
    void Type(const QString& text) const
    {
        for (QChar c : text)
            Key(static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
    }
    void ClickHeading(int column) const { emit grid->horizontalHeader()->sectionClicked(column); }
    void ToColumn(int column) const { grid->setCurrentIndex(grid->model()->index(0, column)); }
    int Row() const { return grid->currentIndex().row(); }
    QString CurrentCode() const { return grid->model()->index(Row(), 0).data().toString(); }
};

// Runs `step` in the list's modal loop once the list that `show` opens is there, and closes
// the list if the step did not; what the list returned.
inline std::optional<int> InOpenList(const std::function<std::optional<int>()>& show,
                                     const std::function<void(const ListScreen&)>& step)
{
    bool ran = false;
    std::function<void()> poll = [&] {
        auto* dialog = dynamic_cast<QDialog*>(OpenList::Current());
        if (!dialog) {
            QTimer::singleShot(1, poll);
            return;
        }
        ran = true;
        step({dialog, dialog->findChild<QTableView*>(QStringLiteral("kwzLookupGrid")),
              dialog->findChild<QLabel*>(QStringLiteral("kwzLookupSearching"))});
        if (dialog->isVisible())
            dialog->reject();
    };
    QTimer::singleShot(0, poll);
    const std::optional<int> chosen = show();
    EXPECT_TRUE(ran);
    return chosen;
}

}  // namespace kwz::test

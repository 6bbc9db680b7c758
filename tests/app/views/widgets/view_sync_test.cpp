/*
 * Checks how ViewSync turns model changes into page syncs. Each CountingPage watches some facets
 * and counts how often its callback runs. A burst of changes gives one sync once the event loop
 * runs. A hidden page only marks itself pending until the stack shows it, and a page watching
 * another facet is left alone.
 */
#include "shell_fixture.h"
#include "vaskel_model_test_access.h"
#include "view_harness.h"

#include "app/views/widgets/view_sync.h"

#include <QStackedWidget>

#include <gtest/gtest.h>

namespace vaskel {
namespace {

using testing::settle;

// A page that counts its syncs.
struct CountingPage {
    // The stack takes the widget as a child and owns it. ViewSync takes the widget by reference,
    // so widget must be declared before sync.
    CountingPage(QStackedWidget& stack, VaskelModel& model, VaskelModel::Facets facets)
        : widget(new QWidget), sync(*widget, model, facets, [this] { ++syncs; })
    {
        stack.addWidget(widget);
    }

    QWidget* widget;
    ViewSync sync;
    int syncs = 0;
};

TEST(ViewSync, ABurstOfChangesCostsOneSyncAndHiddenPagesCatchUpWhenShown)
{
    testing::Shell shell;
    QStackedWidget stack;
    CountingPage shown(stack, shell.model, VaskelModel::Facet::status);
    CountingPage hidden(stack, shell.model, VaskelModel::Facet::status);
    CountingPage unrelated(stack, shell.model, VaskelModel::Facet::journal);
    stack.setCurrentIndex(0);
    stack.show();
    settle();

    VaskelModelTestAccess::setMessage(shell.model, QStringLiteral("one"));
    VaskelModelTestAccess::setMessage(shell.model, QStringLiteral("two"));
    shell.model.setTab(1);
    EXPECT_EQ(shown.syncs, 0) << "a sync waits for the event loop";
    settle();
    EXPECT_EQ(shown.syncs, 1);
    EXPECT_EQ(hidden.syncs, 0);
    EXPECT_TRUE(hidden.sync.pending());
    EXPECT_EQ(unrelated.syncs, 0);
    EXPECT_FALSE(unrelated.sync.pending());

    stack.setCurrentIndex(1);
    // Showing the page runs its pending sync inside setCurrentIndex, without waiting for the event
    // loop.
    EXPECT_EQ(hidden.syncs, 1) << "synced when shown, before it paints";
    settle();
    EXPECT_EQ(hidden.syncs, 1);
    EXPECT_FALSE(hidden.sync.pending());
}

} // namespace
} // namespace vaskel

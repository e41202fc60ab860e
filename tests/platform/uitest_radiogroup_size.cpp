/*
 * Checks that TRadioGroup's minimum size hint, which the group keeps between measurements, always
 * equals what its QGroupBox base measures afresh. The group is shown and settled first. Each
 * change in the table is then applied in turn, on top of the earlier ones. Before each change the
 * hint is read once, so the group holds a kept value. That value is compared with a fresh
 * measurement right after the change and again after pending events are delivered.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <functional>
#include <memory>

#include "platform/RadioGroup.h"

// The group keeps its minimum size hint between changes; after every kind
// of change it is the one the group box measures afresh.
TEST(RadioGroupSize, TheMinimumSizeHintIsMeasuredAgainAfterEveryChange)
{
    TRadioGroup group;
    group.setTitle("Velocità");
    group.SetItems({"MIN ", "MED", "MAX"});
    group.show();
    QCoreApplication::processEvents();
    // A second style, to check that a style change also drops the kept hint. The test stops if the
    // factory does not know the name.
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    ASSERT_TRUE(windows);
    const struct {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a longer title", [&] { group.setTitle("A title longer than any of the items"); }},
        {"longer items", [&] { group.SetItems({"Minimum speed of the fan", "MED", "A"}); }},
        {"shorter title", [&] { group.setTitle("T"); }},
        {"columns", [&] { group.SetColumns(3); }},
        {"a larger font", [&] {
             QFont f = group.font();
             f.setPointSize(f.pointSize() + 6);
             group.setFont(f);
         }},
        {"bold", [&] {
             QFont f = group.font();
             f.setBold(true);
             group.setFont(f);
         }},
        {"checkable", [&] { group.setCheckable(true); }},
        {"flat", [&] { group.setFlat(true); }},
        {"right aligned title", [&] { group.setAlignment(Qt::AlignRight); }},
        {"right to left", [&] { group.setLayoutDirection(Qt::RightToLeft); }},
        {"contents margins", [&] { group.setContentsMargins(30, 4, 30, 4); }},
        {"a button hidden", [&] { group.Button(0)->hide(); }},
        {"another style", [&] { group.setStyle(windows.get()); }},
        {"a longer title again", [&] { group.setTitle("Another title, longer than the first one was"); }},
        {"disabled", [&] { group.setEnabled(false); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        (void)group.minimumSizeHint();
        c.change();
        // The qualified call skips the override and measures through QGroupBox itself.
        EXPECT_EQ(group.minimumSizeHint(), group.QGroupBox::minimumSizeHint());
        QCoreApplication::processEvents();
        // The match must still hold once the events queued by the change have been handled.
        EXPECT_EQ(group.minimumSizeHint(), group.QGroupBox::minimumSizeHint());
    }
    // windows is declared after group and so is destroyed first. The group must let go of that
    // style before the scope ends.
    group.setStyle(nullptr);
}

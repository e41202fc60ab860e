// A number typed into the main window as the desktop writes it: the
// required capacity with the Italian thousands point selects what its
// number selects; one that cannot be told keeps its page and is rated
// nowhere.
#include <QApplication>
#include <QKeyEvent>

#include "ShellFixture.h"
#include "components/OvNumEdit.h"
#include "engine/Records.h"
#include "platform/RadioGroup.h"
#include "ui_TDodedaVO.h" // read by the layout generator, which does not look into ShellFixture.h

using namespace fc::test;

namespace {

class LetturaDesktop : public ShellTest {
protected:
    // The window shown, selection by capacity, on the cooling page.
    void toCoolingPage()
    {
        reopenShown();
        f().Operazione->Button(1)->click();
        f().Avanti->click();
        f().Avanti->click();
        ASSERT_EQ(pageName(), "Condizionamento");
    }
    // Typed with key events into the field, entered as Tab enters it.
    static void typeInto(TOvNumEdit* e, const QString& text)
    {
        if (e->hasFocus())
            e->selectAll();
        else
            e->setFocus(Qt::TabFocusReason);
        for (QChar c : text) {
            const int key = c.unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &release);
        }
    }
    // The models the selection by capacity ticks for the required capacity
    // entered by enter.
    template <class F>
    QStringList selected(F enter)
    {
        toCoolingPage();
        enter(f().ResaRichFreddoWatt);
        walkAndCalculate();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        return checkedModels();
    }
};

TEST_F(LetturaDesktop, TheItalianThousandsPointSelectsWhatItsNumberSelects)
{
    // The separators the program takes from an Italian desktop.
    ScopedSeparators italian(QChar(','), QChar('.'));
    standardFolder();
    const QStringList byNumber = selected([](TOvNumEdit* e) { e->SetValue(3500); });
    ASSERT_FALSE(byNumber.isEmpty());
    const QStringList typed = selected([](TOvNumEdit* e) { typeInto(e, QStringLiteral("3.500")); });
    EXPECT_EQ(typed, byNumber);
    EXPECT_EQ(Stato.ResaRichFreddoWatt, 3500);
    EXPECT_EQ(f().ResaRichFreddoWatt->Text(), QStringLiteral("3500"));
    // What 3,5 W (read as 4) would have selected is another choice.
    const QStringList small = selected([](TOvNumEdit* e) { e->SetValue(4); });
    EXPECT_NE(small, byNumber);
}

TEST_F(LetturaDesktop, ANumberThatCannotBeToldKeepsItsPage)
{
    // A Polish desktop: decimal comma, no-break space between thousands;
    // "3.500" may mean either.
    ScopedSeparators polish(QChar(','), QChar(0x00a0));
    standardFolder();
    toCoolingPage();
    typeInto(f().ResaRichFreddoWatt, QStringLiteral("3.500"));
    Stato.ResaRichFreddoWatt = -1;
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Condizionamento");
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString message = dialogs.messages().front();
    EXPECT_TRUE(message.contains(f().lblResaRichRaff->text())) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"3.500\""))) << message.toStdString();
    EXPECT_EQ(f().ResaRichFreddoWatt->Text(), QStringLiteral("3.500"));
    EXPECT_TRUE(f().ResaRichFreddoWatt->hasFocus());
    EXPECT_EQ(Stato.ResaRichFreddoWatt, -1);

    // Written with the desktop's own separator, it goes on.
    dialogs.clear();
    typeInto(f().ResaRichFreddoWatt, QStringLiteral("3 500"));
    f().Avanti->click();
    EXPECT_EQ(pageName(), "Calcola") << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(f().ResaRichFreddoWatt->Text(), QStringLiteral("3500"));
}

// Every numeric field of the window is named in a message by the caption
// the user reads beside it, never by a unit or by its code name.
TEST_F(LetturaDesktop, EveryFieldIsNamedByItsCaption)
{
    standardFolder();
    reopenShown();
    const QStringList units = {"%", "W", "kcal/h", "°C", "l/h", "kPa", "Pa", "m³/h", "x", "+", "S.L.M."};
    for (TOvNumEdit* e : window->findChildren<TOvNumEdit*>()) {
        const QString name = e->FieldName();
        EXPECT_FALSE(name.isEmpty()) << e->objectName().toStdString();
        EXPECT_NE(name, e->objectName());
        EXPECT_FALSE(units.contains(name)) << e->objectName().toStdString() << ": " << name.toStdString();
    }
}

} // namespace

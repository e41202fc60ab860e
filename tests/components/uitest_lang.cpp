/*
 * Tests TLanguage, which reads a language file and writes translated values into named properties
 * of a form's components. Every fixture test uses a small form with one control of each kind the
 * files name, points TLanguage at a shipped fixture or at a file written into a scoped program
 * folder, sets the property paths, then calls Translate, TranslateProperty or Msg. The fixture's
 * handlers record the before and after events and each OnTranslate call, so a test can check both
 * the form's state and what was fired. A path is owner.component.property, and its segments are
 * matched to object names without regard to case. The tests cover item lists, encodings, bad
 * integers, changes to the file on disk, list splitting and the system's error reasons.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cerrno>
#include <memory>

#include "TestSupport.h"
#include "components/Lang.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/PublishedProperties.h"

namespace {

// Makes a T under parent with a UTF-8 object name, so that a path segment can find it. The parent
// owns it through Qt's object tree; tests delete one only to check that a vanished component is
// not reached.
template <class T>
T* named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromUtf8(name));
    return w;
}

// The main window in small: one control of each kind the language files name.
struct FakeForm {
    // form owns the whole widget tree. w is a raw alias that serves as TLanguage's owner and as
    // the parent of every control; it is declared after form, so form.get() is already set when w
    // is initialised.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    QWidget* w = form.get();
    QMenu* file;
    QAction* quit;
    QWidget* page;
    QPushButton* button;
    QLabel* label2;
    QLabel* label5;
    QCheckBox* check;
    QRadioButton* sconto;
    QGroupBox* operazione;
    QGroupBox* gruppo;
    QLineEdit* edit7;
    QLineEdit* edit8;
    QPlainTextEdit* memo;
    QComboBox* fluido;
    QListWidget* lista;
    QListWidget* modelli;

    FakeForm()
    {
        // "DodedaVO" is the first segment of every path in kPaths. The window title is what
        // DodedaVO.Caption replaces.
        w->setObjectName("DodedaVO");
        w->setWindowTitle("Selezione");
        auto* bar = named<QMenuBar>(w, "MainMenu1");
        file = named<QMenu>(bar, "File1");
        file->setTitle("&File");
        bar->addMenu(file);
        quit = file->addAction("&Esci");
        quit->setObjectName("Quit1");
        auto* tabs = named<QTabWidget>(w, "ControllaPagine");
        // page starts without a parent and addTab makes the tab widget its parent. Its tab text is
        // what DodedaVO.TabSheet1.Caption replaces.
        page = new QWidget;
        page->setObjectName("TabSheet1");
        tabs->addTab(page, "Unità");
        button = named<QPushButton>(page, "Button1");
        button->setText("Calcola");
        label2 = named<QLabel>(page, "Label2");
        label2->setText("Umidità relativa");
        label5 = named<QLabel>(page, "Label5");
        // english.lng gives this label a text and czech.lng has none, which the test of a second
        // file relies on.
        label5->setText("Solo italiano");
        check = named<QCheckBox>(page, "CheckListino");
        sconto = named<QRadioButton>(page, "Sconto");
        operazione = named<QGroupBox>(page, "Operazione");
        auto* layout = new QVBoxLayout(operazione);
        // The four radio buttons have no names. The group's Items property reads and writes them
        // as one list in layout order, so a translation can rename them without adding or removing
        // any.
        for (const char* t : {"Verifica", "Selezione per resa", "Vuota", "Selezione per portata"})
            layout->addWidget(new QRadioButton(t, operazione));
        gruppo = named<QGroupBox>(page, "Gruppo");
        edit7 = named<QLineEdit>(gruppo, "edit7");
        edit8 = named<QLineEdit>(gruppo, "edit8");
        // english.lng holds an empty entry for edit8.Text, so this text has to survive a
        // translation.
        edit8->setText("resta");
        memo = named<QPlainTextEdit>(page, "Memo1");
        fluido = named<QComboBox>(page, "Fluido");
        fluido->addItems({"Acqua", "Glicole"});
        lista = named<QListWidget>(page, "Lista");
        lista->addItems({"Uno", "Due"});
        modelli = named<QListWidget>(page, "ListaModelli");
        // Every model is checkable and ticked, so the tests can see that renaming items keeps
        // their check states.
        for (const char* t : {"M1", "M2", "M3"}) {
            auto* item = new QListWidgetItem(t, modelli);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }
};

// The number of items TLanguage makes of v with "," as separator. It predicts how many lines a
// memo ends up with.
qsizetype SplitCount(const QString& v) { return TLanguage::SplitList(v, ",").size(); }

QString fixture(const char* name) { return fc::test::testDataDir() + "lang/" + name; }

// The 18 paths a full translation visits, in this order. The indexes into calls depend on it:
// calls[1] is Button1.Caption and calls[6] is Operazione.Items, because only edit8.Text, which
// comes last, fires nothing.
const QStringList kPaths = {
    "DodedaVO.Caption",           "DodedaVO.Button1.Caption",     "DodedaVO.Label2.Caption",
    "DodedaVO.CheckListino.Caption", "DodedaVO.Sconto.Caption",   "DodedaVO.Operazione.Caption",
    "DodedaVO.Operazione.Items",  "DodedaVO.Gruppo.Caption",      "DodedaVO.TabSheet1.Caption",
    "DodedaVO.File1.Caption",     "DodedaVO.Quit1.Caption",       "DodedaVO.edit7.Text",
    "DodedaVO.Memo1.Lines",       "DodedaVO.Fluido.Items",        "DodedaVO.Fluido.Text",
    "DodedaVO.Lista.Items",       "DodedaVO.ListaModelli.Items",  "DodedaVO.edit8.Text",
};

// One recorded OnTranslate call. newValue is the value the handler was given, before any rewrite.
struct Call {
    QObject* component;
    QString property, oldValue, newValue;
};

} // namespace

// f is declared before lang, so lang{f.w} receives a form that is already built.
class LanguageTest : public ::testing::Test {
protected:
    FakeForm f;
    TLanguage lang{f.w};
    QList<Call> calls;
    QStringList events;

    void SetUp() override
    {
        // With "," as separator, list values such as Items and Lines are split on commas.
        lang.SetSeparator(",");
        lang.SetProperties(kPaths);
        // The two event handlers check the sender and log the order, so a test can tell a
        // translation that finished from one that was cut off.
        lang.OnBeforeTranslation = [this](QObject* sender) {
            EXPECT_EQ(sender, &lang);
            events << "before";
        };
        lang.OnAfterTranslation = [this](QObject* sender) {
            EXPECT_EQ(sender, &lang);
            events << "after";
        };
        // Logs every call with the value as passed, so a test can check which component, property
        // and old text each path reached.
        lang.OnTranslate = [this](TLanguage* sender, QObject* c, const QString& p, const QString& o, QString& n) {
            EXPECT_EQ(sender, &lang);
            calls.append({c, p, o, n});
        };
    }
};

TEST_F(LanguageTest, TranslatesEveryKindOfControl)
{
    lang.SetLanguageFile(fixture("english.lng"));
    lang.Translate();
    // Both events fire exactly once around a whole translation.
    EXPECT_EQ(events, QStringList({"before", "after"}));
    EXPECT_EQ(f.w->windowTitle(), QStringLiteral("Fan-coil selection"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Calculate"));
    EXPECT_EQ(f.label2->text(), QStringLiteral("Relative humidity"));
    EXPECT_EQ(f.check->text(), QStringLiteral("List price"));
    EXPECT_EQ(f.sconto->text(), QStringLiteral("Discounts"));
    EXPECT_EQ(f.operazione->title(), QStringLiteral("Operation"));
    // The third button's entry is empty in the list, which shows that an empty list item is
    // assigned as given.
    EXPECT_EQ(fc::GetStringListProperty(f.operazione, "Items"),
              QStringList({"Rating", "Capacity selection", "", "Air flow selection"}));
    EXPECT_EQ(f.gruppo->title(), QStringLiteral("Heating"));
    EXPECT_EQ(qobject_cast<QTabWidget*>(f.w->findChild<QTabWidget*>())->tabText(0), QStringLiteral("Unit"));
    EXPECT_EQ(f.file->title(), QStringLiteral("&File"));
    EXPECT_EQ(f.quit->text(), QStringLiteral("&Quit"));
    EXPECT_EQ(f.edit7->text(), QStringLiteral("10"));
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("First line\nSecond line"));
    EXPECT_EQ(fc::GetStringListProperty(f.fluido, "Items"), QStringList({"Water", "Glycol"}));
    EXPECT_EQ(f.fluido->currentText(), QStringLiteral("Glycol"));
    EXPECT_EQ(fc::GetStringListProperty(f.lista, "Items"), QStringList({"One", "Two"}));
    EXPECT_EQ(fc::GetStringListProperty(f.modelli, "Items"), QStringList({"Model A", "Model B", "Model C"}));
    // Renaming the list items keeps the tick state of each item.
    EXPECT_EQ(f.modelli->item(2)->checkState(), Qt::Checked); // ticks stay

    // An empty entry leaves the property and fires nothing; OldValue is the
    // text before, or empty for a list.
    EXPECT_EQ(f.edit8->text(), QStringLiteral("resta"));
    // 18 paths minus edit8.Text, whose entry is empty, give 17 calls.
    ASSERT_EQ(calls.size(), kPaths.size() - 1);
    EXPECT_EQ(calls[1].component, f.button);
    EXPECT_EQ(calls[1].property, QStringLiteral("Caption"));
    EXPECT_EQ(calls[1].oldValue, QStringLiteral("Calcola"));
    EXPECT_EQ(calls[1].newValue, QStringLiteral("Calculate"));
    // For list properties OldValue is passed empty, not as the joined old items.
    EXPECT_EQ(calls[6].oldValue, QString()); // Operazione.Items
    for (const Call& c : calls)
        EXPECT_NE(c.component, f.edit8);
}

// A translation renames the choices of a group or list; how many there are
// is the program's: missing items keep their text, extra ones are ignored.
TEST_F(LanguageTest, ItemsKeepTheProgramsNumberOfChoices)
{
    QStringList many;
    // 500 items is more than any control has. Joined they come to 54 + 630 + 3208 characters plus
    // 499 commas, that is 4391, which is over the 2047 kept for a value, so the memo case
    // exercises the cut.
    for (int i = 1; i <= 500; ++i)
        many << QStringLiteral("Item %1").arg(i);
    struct Case {
        const char* what;
        QString value;
        QStringList operazione, fluido, modelli;
    } cases[] = {
        {"shorter", "One", {"One", "Selezione per resa", "Vuota", "Selezione per portata"}, {"One", "Glicole"},
         {"One", "M2", "M3"}},
        {"longer", many.join(','), many.mid(0, 4), many.mid(0, 2), many.mid(0, 3)},
        {"exact", "a,b,c,d", {"a", "b", "c", "d"}, {"a", "b"}, {"a", "b", "c"}},
    };
    // The fixture's form also carries the name DodedaVO. Renaming it leaves each case's fresh form
    // as the only owner those paths can reach.
    f.w->setObjectName("NotThisOne"); // each case has a fresh form of its own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeForm form;
        TLanguage l(form.w);
        l.SetSeparator(",");
        l.SetProperties({"DodedaVO.Operazione.Items", "DodedaVO.Fluido.Items", "DodedaVO.ListaModelli.Items",
                         "DodedaVO.Memo1.Lines"});
        fc::test::ScopedProgramFolder folder;
        const QString v = c.value;
        // The same value goes to all four paths, so one case checks how the group, the combo box,
        // the checklist and the memo each treat it.
        folder.write("l.lng", QStringLiteral("[Translations]\nDodedaVO.Operazione.Items=%1\nDodedaVO.Fluido.Items=%1\n"
                                             "DodedaVO.ListaModelli.Items=%1\nDodedaVO.Memo1.Lines=%1\n")
                                  .arg(v)
                                  .toUtf8());
        // The selection is moved to the second item first, to show that renaming the items leaves
        // the current index where it was.
        form.fluido->setCurrentIndex(1);
        l.SetLanguageFile(folder.file("l.lng"));
        l.Translate();
        EXPECT_EQ(fc::GetStringListProperty(form.operazione, "Items"), c.operazione);
        EXPECT_EQ(form.operazione->findChildren<QRadioButton*>().size(), 4);
        EXPECT_EQ(fc::GetStringListProperty(form.fluido, "Items"), c.fluido);
        EXPECT_EQ(form.fluido->currentIndex(), 1);
        EXPECT_EQ(fc::GetStringListProperty(form.modelli, "Items"), c.modelli);
        EXPECT_EQ(form.modelli->item(2)->checkState(), Qt::Checked);
        // A memo's lines are text, not choices: they take the file's lines
        // (of a value cut to 2047 characters).
        EXPECT_EQ(fc::GetStringListProperty(form.memo, "Lines")->size(), SplitCount(v.left(2047)));
    }
}

TEST_F(LanguageTest, PathRules)
{
    // Blanks around segments, other case, a blank line, a component that is
    // not there, a property that is not there.
    lang.SetProperties({" DodedaVO . Button1 . Caption ", "dodedavo.label2.CAPTION", "   ", "",
                        "DodedaVO.Nessuno.Caption", "Nessuno.Button1.Caption", "DodedaVO.Label2.Colore",
                        "DodedaVO.Caption.Caption"});
    // Blanks around the segments are trimmed and case is ignored, so both paths reach their
    // component.
    lang.TranslateProperty(" DodedaVO . Button1 . Caption ", "Calculate");
    EXPECT_EQ(f.button->text(), QStringLiteral("Calculate"));
    lang.TranslateProperty("dodedavo.label2.CAPTION", "Humidity");
    EXPECT_EQ(f.label2->text(), QStringLiteral("Humidity"));
    // The calls made by the two successful lookups are cleared, so the checks that follow see only
    // what the failing paths fire.
    calls.clear();

    lang.TranslateProperty("DodedaVO.Nessuno.Caption", "x");
    lang.TranslateProperty("Nessuno.Button1.Caption", "x");
    // A fourth segment makes the path resolve to nothing, even though its first three segments
    // name a real property.
    lang.TranslateProperty("DodedaVO.Button1.Caption.Extra", "x");
    lang.TranslateProperty("   ", "x");
    EXPECT_TRUE(calls.isEmpty()); // a chain that does not resolve fires nothing

    // The component is there but not the property: fired with no OldValue,
    // nothing assigned.
    lang.TranslateProperty("DodedaVO.Label2.Colore", "red");
    // Exactly one call is fired, even though the property Colore is missing on the label.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].component, f.label2);
    EXPECT_EQ(calls[0].property, QStringLiteral("Colore"));
    EXPECT_EQ(calls[0].oldValue, QString());
    EXPECT_EQ(f.label2->text(), QStringLiteral("Humidity"));

    // An empty value fires nothing.
    lang.TranslateProperty("DodedaVO.Label2.Caption", "");
    // The count is still 1, because an empty value stops before OnTranslate is called.
    EXPECT_EQ(calls.size(), 1);

    // Keys with the blanks of the path line are looked up trimmed.
    fc::test::ScopedProgramFolder folder;
    // The key in the file keeps the blanks around its segments, and the path given with blanks
    // must still find it.
    folder.write("blanks.lng", "[Translations]\n DodedaVO . Button1 . Caption =Compute\n");
    lang.SetLanguageFile(folder.file("blanks.lng"));
    lang.SetProperties({" DodedaVO . Button1 . Caption ", "   "});
    lang.Translate();
    EXPECT_EQ(f.button->text(), QStringLiteral("Compute"));
}

// A path's segment finds the component of that name whatever the case of
// its letters, in any alphabet, and no component whose name only begins
// or ends so.
TEST_F(LanguageTest, ComponentNamesMatchWithoutRegardToCaseInAnyAlphabet)
{
    auto* umlaut = named<QLabel>(f.w, "\xc3\x9cmlaut");                    // Ümlaut
    auto* greek = named<QLabel>(f.w, "\xce\xa3\xce\xaf\xce\xb3\xce\xbc\xce\xb1"); // Σίγμα
    // Button10 and utton1 each contain "utton1" or "Button1" in part. Matching is by whole name,
    // so neither may take the text meant for Button1.
    auto* longer = named<QLabel>(f.w, "Button10");
    auto* shorter = named<QLabel>(f.w, "utton1");
    lang.TranslateProperty(QString::fromUtf8("DodedaVO.\xc3\xbcMLAUT.Caption"), "a"); // üMLAUT
    EXPECT_EQ(umlaut->text(), QStringLiteral("a"));
    lang.TranslateProperty(QString::fromUtf8("DodedaVO.\xce\xa3\xce\x8a\xce\x93\xce\x9c\xce\x91.Caption"), "b"); // ΣΊΓΜΑ
    EXPECT_EQ(greek->text(), QStringLiteral("b"));
    lang.TranslateProperty("DodedaVO.BUTTON1.Caption", "c");
    EXPECT_EQ(f.button->text(), QStringLiteral("c"));
    EXPECT_NE(longer->text(), QStringLiteral("c"));
    EXPECT_NE(shorter->text(), QStringLiteral("c"));
    // The same through a whole translation, which looks components up in
    // lists made once.
    fc::test::ScopedProgramFolder folder;
    folder.write("alphabets.lng", "[Translations]\nDodedaVO.\xc3\xbcmlaut.Caption=d\n"
                                  "DodedaVO.\xcf\x83\xce\xaf\xce\xb3\xce\xbc\xce\xb1.Caption=e\n" // σίγμα
                                  "DodedaVO.button10.Caption=f\n");
    // A whole translation builds its name lists once. These lines run the same alphabets through
    // that route rather than through a lookup of one path.
    lang.SetLanguageFile(folder.file("alphabets.lng"));
    lang.SetProperties({QString::fromUtf8("DodedaVO.\xc3\xbcmlaut.Caption"),
                        QString::fromUtf8("DodedaVO.\xcf\x83\xce\xaf\xce\xb3\xce\xbc\xce\xb1.Caption"),
                        "DodedaVO.button10.Caption"});
    lang.Translate();
    EXPECT_EQ(umlaut->text(), QStringLiteral("d"));
    EXPECT_EQ(greek->text(), QStringLiteral("e"));
    EXPECT_EQ(longer->text(), QStringLiteral("f"));
    // The button keeps "c", because this property list has no path for it.
    EXPECT_EQ(f.button->text(), QStringLiteral("c"));
}

// A whole translation looks names up by their folded keys; it must find
// the very component a lookup of one path finds by comparing names, also
// for characters whose folding is not their lower case, that fold to
// another length, or that stand outside the basic plane.
TEST_F(LanguageTest, ATranslationFindsWhatALookupOfOnePathFinds)
{
    const struct {
        const char* name;
        const char* segment;
    } cases[] = {
        {"\xc5\xbftop", "STOP"},                              // long s
        {"\xe2\x84\xaa" "elvin", "kelvin"},                   // Kelvin sign
        {"\xe2\x84\xa6hm", "\xcf\x89hm"},                     // Ohm sign, omega
        {"\xc7\x85" "emal", "\xc7\x84" "EMAL"},               // title case Dz
        {"\xcf\x82igma", "\xce\xa3IGMA"},                     // final sigma
        {"Stra\xc3\x9f" "e", "STRASSE"},                      // folds longer
        {"Stra\xc3\x9f" "e", "STRA\xe1\xba\x9e" "E"},         // capital sharp s
        {"\xc4\xb0zmir", "izmir"},                            // dotted capital I
        {"\xef\xac\x80it", "FFIT"},                           // ligature
        {"\xe1\x8e\xa0x", "\xea\xad\xb0X"},                   // Cherokee
        {"\xf0\x90\x90\x80" "a", "\xf0\x90\x90\xa8" "A"},     // Deseret
        {"\xf0\x90\x90\x80" "a", "\xf0\x90\x90\x81" "a"},
        {"Plain", "pLAIN"},
        {"Plain", "Plaim"},
    };
    fc::test::ScopedProgramFolder folder;
    int matched = 0, index = 0;
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name), segment = QString::fromUtf8(c.segment);
        const QString path = "DodedaVO." + segment + ".Caption";
        // Qt's case-insensitive comparison decides whether each case should match. Both routes,
        // the single path and the whole translation, must agree with it case by case.
        const bool same = name.compare(segment, Qt::CaseInsensitive) == 0;
        matched += same;
        auto* label = named<QLabel>(f.w, c.name);
        lang.TranslateProperty(path, "walk");
        EXPECT_EQ(label->text() == "walk", same) << c.name << " / " << c.segment;
        // The label is cleared so that the check after the whole translation sees only what that
        // translation wrote.
        label->clear();
        const QString file = QStringLiteral("case%1.lng").arg(++index);
        folder.write(file, QByteArray("[Translations]\n") + path.toUtf8() + "=hash\n");
        lang.SetLanguageFile(folder.file(file));
        lang.SetProperties({path});
        lang.Translate();
        EXPECT_EQ(label->text() == "hash", same) << c.name << " / " << c.segment;
        // The label is deleted, so it cannot compete for the name in the cases that follow.
        delete label;
    }
    // At least 7 of the 14 cases must match, so the test cannot pass on a comparison that never
    // matches.
    EXPECT_GE(matched, 7);
}

// Of two components whose names match, the first in the owner's order is
// found, also after one of them was renamed (while its signals were
// blocked) or deleted earlier in the same translation.
TEST_F(LanguageTest, TheFirstOfTwoMatchingNamesIsFoundAsNamesChange)
{
    // Pairs of names that differ only in case, plus one name that the handler will rename into a
    // clash.
    auto* first = named<QLabel>(f.w, "Vecchio");
    auto* second = named<QLabel>(f.w, "nuovo");
    auto* third = named<QLabel>(f.w, "Doppio");
    auto* fourth = named<QLabel>(f.w, "DOPPIO");
    auto* fifth = named<QLabel>(f.w, "Triplo");
    auto* sixth = named<QLabel>(f.w, "TRIPLO");
    // When Button1, the second path, is handled, first is renamed to NUOVO with its signals
    // blocked and fifth is deleted. The later Nuovo path must then find first, which comes before
    // second in the owner's order, and the triplo path must find sixth.
    lang.OnTranslate = [&](TLanguage*, QObject* c, const QString&, const QString&, QString&) {
        if (c == f.button) {
            first->blockSignals(true);
            first->setObjectName("NUOVO");
            first->blockSignals(false);
            delete fifth;
            fifth = nullptr;
        }
    };
    fc::test::ScopedProgramFolder folder;
    folder.write("order.lng", "[Translations]\nDodedaVO.doppio.Caption=a\nDodedaVO.Button1.Caption=b\n"
                              "DodedaVO.Nuovo.Caption=c\nDodedaVO.triplo.Caption=d\n");
    lang.SetLanguageFile(folder.file("order.lng"));
    lang.SetProperties({"DodedaVO.doppio.Caption", "DodedaVO.Button1.Caption", "DodedaVO.Nuovo.Caption",
                        "DodedaVO.triplo.Caption"});
    lang.Translate();
    // Only the earlier of Doppio and DOPPIO receives the text.
    EXPECT_EQ(third->text(), QStringLiteral("a"));
    EXPECT_EQ(fourth->text(), QString());
    EXPECT_EQ(first->text(), QStringLiteral("c"));
    EXPECT_EQ(second->text(), QString());
    EXPECT_EQ(sixth->text(), QStringLiteral("d"));
}

TEST_F(LanguageTest, OnTranslateMayRewriteTheValue)
{
    // A change to n changes what gets assigned. Clearing n still assigns, so edit7 ends up empty.
    lang.OnTranslate = [](TLanguage*, QObject* c, const QString& p, const QString&, QString& n) {
        if (p == "Caption")
            n = "[" + n + "]";
        if (c->objectName() == "edit7")
            n.clear(); // also to the empty text, which is then assigned
    };
    lang.SetLanguageFile(fixture("english.lng"));
    lang.Translate();
    EXPECT_EQ(f.button->text(), QStringLiteral("[Calculate]"));
    EXPECT_EQ(f.edit7->text(), QString());
}

// Components are looked up by their names as they stand at each path: one
// deleted or renamed by a handler earlier in the translation is not reached.
TEST_F(LanguageTest, AComponentGoneOrRenamedMeanwhileIsNotReached)
{
    QObject* checkListino = f.w->findChild<QObject*>("CheckListino");
    ASSERT_NE(checkListino, nullptr);
    auto* other = named<QLabel>(f.w, "OtherLabel");
    // The handler records every component reached. When it is called for the button, it deletes
    // label2, renames CheckListino and gives the name label2 to another label. Both of those paths
    // come after Button1 in kPaths.
    lang.OnTranslate = [&](TLanguage*, QObject* c, const QString&, const QString&, QString&) {
        calls.append({c, {}, {}, {}});
        if (c == f.button) {
            delete f.label2;
            f.label2 = nullptr;
            checkListino->setObjectName("Renamed");
            other->setObjectName("label2"); // now the only one of that name
        }
    };
    lang.SetLanguageFile(fixture("english.lng"));
    lang.Translate();
    QList<QObject*> reached;
    for (const Call& c : calls)
        reached << c.component;
    EXPECT_TRUE(reached.contains(f.button));
    EXPECT_FALSE(reached.contains(checkListino));
    // Label2's path now finds the renamed label, which shows that names are looked up at each path
    // and not beforehand.
    EXPECT_TRUE(reached.contains(other));
    EXPECT_EQ(events, QStringList({"before", "after"}));
}

TEST_F(LanguageTest, IntegerThatIsNotANumberStopsTheTranslation)
{
    fc::test::ScopedProgramFolder folder;
    // "$1F" is a hexadecimal integer and is read as 1*16 + 15 = 31. "wide" is not a number and
    // comes before the Label2 entry.
    folder.write("bad.lng",
                 "[Translations]\n"
                 "DodedaVO.Button1.Caption=Calculate\n"
                 "DodedaVO.edit7.MaxLength=$1F\n"
                 "DodedaVO.Button1.Width=wide\n"
                 "DodedaVO.Label2.Caption=Never\n");
    lang.SetLanguageFile(folder.file("bad.lng"));
    lang.SetProperties({"DodedaVO.Button1.Caption", "DodedaVO.edit7.MaxLength", "DodedaVO.Button1.Width",
                        "DodedaVO.Label2.Caption"});
    // Translate throws EConvertError at the bad value. Entries before it stay assigned, entries
    // after it are never applied, and the after event does not fire.
    try {
        lang.Translate();
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'wide' is not a valid integer value"));
    }
    EXPECT_EQ(f.button->text(), QStringLiteral("Calculate"));
    EXPECT_EQ(f.edit7->maxLength(), 31);
    EXPECT_EQ(f.label2->text(), QStringLiteral("Umidità relativa"));
    EXPECT_EQ(events, QStringList({"before"}));
}

// With no file, the events still fire, no component changes, and Msg gives back its key.
TEST_F(LanguageTest, MissingFileChangesNothing)
{
    fc::test::ScopedProgramFolder folder;
    lang.SetLanguageFile(folder.file("missing.lng"));
    lang.Translate();
    EXPECT_EQ(events, QStringList({"before", "after"}));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(f.button->text(), QStringLiteral("Calcola"));
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Velocità"));
}

// A second file replaces only the entries it has. Label5 keeps the English text because the Czech
// file has no entry for it.
TEST_F(LanguageTest, AnotherFileKeepsWhatTheFirstGaveWhereItHasNoEntry)
{
    lang.SetLanguageFile(fixture("english.lng"));
    lang.SetProperties({"DodedaVO.Label5.Caption", "DodedaVO.Button1.Caption"});
    lang.Translate();
    lang.SetLanguageFile(fixture("czech.lng"));
    lang.Translate();
    EXPECT_EQ(f.label5->text(), QStringLiteral("Only in English"));
    EXPECT_EQ(f.button->text(), QStringLiteral("Výpočet")); // code page 1250
}

TEST_F(LanguageTest, MessagesInEachEncoding)
{
    // Each case gives a fixture file, a message key, and the text Msg should return for it.
    struct Case {
        const char* file;
        const char* text;
        const char* expected;
    } cases[] = {
        {"english.lng", "Umidità relativa", "Relative humidity"},
        {"english.lng", "UMIDITÀ RELATIVA", "Relative humidity"},
        {"english.lng", "Velocità", "Speed"},
        {"english.lng", "Messaggio vuoto", ""},
        {"english.lng", "Non tradotto", "Non tradotto"},
        {"english.lng", "", ""},
        // Keys are code page 1252 text whatever the file's character set.
        {"czech.lng", "Umidità relativa", "Relativní vlhkost č"},
        {"czech.lng", "Velocità", "Rychlost"},
        {"russian-utf8.lng", "Umidità relativa", "Относительная влажность"},
        {"russian-utf8.lng", "Velocità", "Скорость"},
    };
    for (const Case& c : cases) {
        lang.SetLanguageFile(fixture(c.file));
        // The file is switched between cases, which also checks that Msg follows the switch.
        EXPECT_EQ(lang.Msg(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.file << ": " << c.text;
    }
    lang.SetLanguageFile(fixture("russian-utf8.lng"));
    lang.SetProperties({"DodedaVO.Button1.Caption"});
    lang.Translate();
    // A whole translation from the UTF-8 file writes Cyrillic into the button.
    EXPECT_EQ(f.button->text(), QStringLiteral("Расчёт"));
}

TEST_F(LanguageTest, MsgSeesTheFileChange)
{
    fc::test::ScopedProgramFolder folder;
    const QString path = folder.file("it.lng");
    lang.SetLanguageFile(path);
    // The file does not exist yet, so Msg gives back its key. After the file is written, the next
    // call must read it.
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Velocità")); // not there yet
    folder.write("it.lng", "[Messages]\nVelocità=Speed\n");
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Speed"));

    // Same size, other time.
    folder.write("it.lng", "[Messages]\nVelocità=Speeb\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The modification time is set a minute ahead, so that a rewrite of the same size made within
    // the same second still looks changed.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Speeb"));

    // Other size.
    folder.write("it.lng", "[Messages]\nVelocità=Velocity\n");
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Velocity"));

    // Another file name.
    folder.write("en.lng", "[Messages]\nVelocità=Fan speed\n");
    lang.SetLanguageFile(folder.file("en.lng"));
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Fan speed"));

    QFile::remove(folder.file("en.lng"));
    // Once the file is removed, Msg falls back to the key.
    EXPECT_EQ(lang.Msg("Velocità"), QStringLiteral("Velocità"));
}

TEST(Language, SeparatorAndListSplit)
{
    // A fresh TLanguage has no file, no separator and no paths.
    TLanguage lang;
    EXPECT_EQ(lang.LanguageFile(), QString());
    EXPECT_EQ(lang.Separator(), QString());
    EXPECT_TRUE(lang.Properties().isEmpty());
    // A separator that is blank or empty becomes ",". A separator with text in it is kept together
    // with its blanks.
    lang.SetSeparator("   ");
    EXPECT_EQ(lang.Separator(), QStringLiteral(","));
    lang.SetSeparator("");
    EXPECT_EQ(lang.Separator(), QStringLiteral(","));
    lang.SetSeparator(" ; ");
    EXPECT_EQ(lang.Separator(), QStringLiteral(" ; "));

    // Items are trimmed, and one empty item after a final separator is dropped: "," gives one
    // empty item and ",," gives two. A blank text gives no items, and an empty separator gives the
    // whole trimmed text as a single item.
    struct Case {
        const char* text;
        const char* separator;
        QStringList items;
    } cases[] = {
        {"a, b,, d,", ",", {"a", "b", "", "d"}},
        {"a, b,, d", ",", {"a", "b", "", "d"}},
        {" a ", ",", {"a"}},
        {"", ",", {}},
        {"   ", ",", {}},
        {",", ",", {""}},
        {",,", ",", {"", ""}},
        {"a ; b;c", " ; ", {"a", "b;c"}},
        {"a||b||", "||", {"a", "b"}},
        {" a,b ", "", {"a,b"}},
        {"  ", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLanguage::SplitList(c.text, c.separator), c.items) << c.text << " / " << c.separator;
}

// The system's reason in a failure's message follows the language in use,
// whatever the desktop's: each shipped language file gives every common
// reason, the Italian one in Italian, the English one the C library's text.
namespace {

// The error number whose English text is english.
int TranslatableErrno(const QString& english)
{
    // Of these ten error numbers, returns the one whose English text matches. It returns 0 when
    // none matches, and the caller then skips the SystemReason check.
    for (int err : {EACCES, EROFS, ENOSPC, ENOENT, EPERM, EEXIST, EISDIR, ENOTDIR, EDQUOT, ELOOP})
        if (fc::test::EnglishReason(err) == english)
            return err;
    return 0;
}

} // namespace

TEST_F(LanguageTest, TheSystemsReasonsFollowTheLanguage)
{
    // The shipped language files live in data/, two levels above the test data folder.
    const QString data = fc::test::testDataDir() + "../../data/";
    struct Case {
        const char* file;
        const char* readOnly;
        const char* saveFailed; // the sentence the reason stands in
    } cases[] = {
        {"Italiano.lng", "File system in sola lettura", "Impossibile salvare \"/r/select.ini\": File system in sola lettura"},
        {"English.lng", "Read-only file system", "Cannot save \"/r/select.ini\": Read-only file system"},
        {"missing.lng", "Read-only file system", "Cannot save \"/r/select.ini\": Read-only file system"},
    };
    // With no paths, Translate only loads the file and its reason translations before SystemReason
    // is asked.
    lang.SetProperties({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = data + QString::fromLatin1(c.file);
        lang.SetLanguageFile(file);
        lang.Translate();
        EXPECT_EQ(fc::SystemReason(EROFS), QString::fromUtf8(c.readOnly));
        EXPECT_EQ(QDir::fromNativeSeparators(fc::SaveErrorText(QStringLiteral("/r/select.ini"), fc::SystemReason(EROFS))),
                  QString::fromUtf8(c.saveFailed));
        // missing.lng has nothing to read, so only the English fallback above is checked for it.
        if (!QFile::exists(file))
            continue;
        // Every reason TLanguage can translate must have a non-empty entry in the file's Reasons
        // section.
        const fc::IniFile ini(file, fc::IniTextMode::LanguageFile);
        for (const QString& english : fc::TranslatableReasons()) {
            EXPECT_FALSE(ini.ReadString("Reasons", english, QString()).isEmpty()) << english.toStdString();
            // For reasons tied to a known error number, SystemReason must give exactly the file's
            // text.
            if (const int err = TranslatableErrno(english)) {
                EXPECT_EQ(fc::SystemReason(err), ini.ReadString("Reasons", english, QString()));
            }
        }
    }
    // The reason translations are reset, so later tests see the C library's texts again.
    fc::SetReasonTranslations({});
}

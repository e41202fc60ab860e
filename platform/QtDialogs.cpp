/*
 * Shows the application's message boxes and its open and save file dialogs through Qt widgets.
 * Each dialog is parented to the active modal widget, or else the active window. MessageBox maps
 * the request's type to an icon and its button flags to standard buttons through the kButtons
 * table, and the same table turns the clicked button back into a modal result. OpenFile and
 * SaveFile set the accept and file modes, then hand over to run. run converts the filter string
 * with NameFilters, applies directory, file name and default extension, and writes the chosen name
 * and filter index back into the request. Qt's translation is loaded before each dialog is built.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "QtTranslations.h"

namespace {

// A dialog that is already open and modal takes precedence, so a box opened from inside it is
// parented to it. With no active window the result is null.
QWidget* dialogParent()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

// mtCustom, and any value the switch does not list, gives no icon.
QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

// One row per button flag: the bit tested in the request, the Qt button shown, and the result
// returned when that button is clicked.
struct ButtonMap {
    TMsgDlgBtn button;
    QMessageBox::StandardButton qt;
    TModalResult result;
};

// In the order the buttons are offered.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

} // namespace

TModalResult QtDialogService::MessageBox(const TMessageRequest& request)
{
    fc::LoadQtTranslations();
    QMessageBox box(dialogParent());
    box.setWindowTitle(request.Caption);
    // Messages carry file names and user input: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.Text);
    box.setIcon(iconOf(request.Type));
    int buttons = request.Buttons;
    // A request with none of the seven known flags, zero for example, still gets a single OK
    // button so the box can be closed.
    if (!(buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore)))
        buttons = mbOK;
    for (const ButtonMap& b : kButtons)
        if (buttons & b.button)
            box.addButton(b.qt);
    // Default: OK, else Yes, else Retry; Escape: Cancel, else No, else OK.
    for (TMsgDlgBtn d : {mbOK, mbYes, mbRetry})
        if (buttons & d) {
            // setDefaultButton takes the standard-button value. The outer break stops at the first
            // preference present, so with Yes, No and Cancel the default is Yes.
            for (const ButtonMap& b : kButtons)
                if (b.button == d)
                    box.setDefaultButton(b.qt);
            break;
        }
    for (TMsgDlgBtn e : {mbCancel, mbNo, mbOK})
        if (buttons & e) {
            // Escape is set through the button object the box made for that standard button. With
            // Yes, No and Cancel it is Cancel; with Yes and No it is No.
            for (const ButtonMap& b : kButtons)
                if (b.button == e)
                    box.setEscapeButton(box.button(b.qt));
            break;
        }
    box.exec();
    // clickedButton is null when the box was closed without a button. That case, and any button
    // not in the table, falls through to mrCancel.
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonMap& b : kButtons)
        if (clicked && clicked == box.button(b.qt))
            return b.result;
    return mrCancel;
}

// Reads the filter as alternating description and pattern fields. For example, "Text
// (*.txt)|*.txt|All|*.*" splits into four parts and gives "Text (*.txt)" and "All (*)". A trailing
// description with no pattern field is dropped by the i + 1 < size test.
QStringList QtDialogService::NameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split('|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        QStringList patterns;
        for (QString p : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // *.* is widened to *, which also matches names without a dot.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!p.isEmpty())
                patterns << p;
        }
        // A pattern field that is empty or holds only separators still gives a filter that matches
        // everything.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        const QString list = patterns.join(' ');
        // Qt reads the patterns from the last parentheses of the text.
        if (description.endsWith(')') && description.contains('(')) {
            // The description's own trailing list is dropped and the normalised one is appended,
            // so Qt sees one list. "Pictures (*.png;*.jpg)" becomes "Pictures (*.png *.jpg)".
            const int open = description.lastIndexOf('(');
            description = description.left(open).trimmed();
        }
        if (description.isEmpty())
            description = list;
        out << QStringLiteral("%1 (%2)").arg(description, list);
    }
    return out;
}

// Leading dots are stripped, so ".pdf" and "pdf" act alike. "/tmp/report" gives "/tmp/report.pdf",
// while "/tmp/report.v2" and a name ending in a slash come back unchanged.
QString QtDialogService::WithDefaultExt(const QString& name, const QString& ext)
{
    QString e = ext;
    while (e.startsWith('.'))
        e.remove(0, 1);
    if (e.isEmpty() || name.isEmpty())
        return name;
    const QString file = QFileInfo(name).fileName();
    if (file.isEmpty() || file.contains('.'))
        return name;
    return name + '.' + e;
}

bool QtDialogService::run(QFileDialog& dialog, TFileDialogRequest& request)
{
    if (!request.Title.isEmpty())
        dialog.setWindowTitle(request.Title);
    const QStringList filters = NameFilters(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex is one-based; zero, a negative value or one past the list selects the first
        // filter.
        const int index = request.FilterIndex >= 1 && request.FilterIndex <= filters.size() ? request.FilterIndex : 1;
        dialog.selectNameFilter(filters[index - 1]);
    }
    QString ext = request.DefaultExt;
    while (ext.startsWith('.'))
        ext.remove(0, 1);
    if (!ext.isEmpty())
        dialog.setDefaultSuffix(ext);
    QString dir = request.InitialDir;
    // Without an initial directory, the directory of a preset file name is used.
    if (dir.isEmpty() && !request.FileName.isEmpty())
        dir = QFileInfo(request.FileName).path();
    if (!dir.isEmpty())
        dialog.setDirectory(dir);
    if (!request.FileName.isEmpty())
        dialog.selectFile(QFileInfo(request.FileName).fileName());
    // On cancel, or when nothing was chosen, the request is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    // Native dialogs may hand back the name as typed.
    request.FileName = WithDefaultExt(chosen.first(), ext);
    // The filter is found by its text among the strings set above. -1 leaves FilterIndex as it
    // was.
    const int filterIndex = int(filters.indexOf(dialog.selectedNameFilter()));
    if (filterIndex >= 0)
        request.FilterIndex = filterIndex + 1;
    return true;
}

bool QtDialogService::OpenFile(TFileDialogRequest& request)
{
    fc::LoadQtTranslations();
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return run(dialog, request);
}

bool QtDialogService::SaveFile(TFileDialogRequest& request)
{
    fc::LoadQtTranslations();
    QFileDialog dialog(dialogParent());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's overwrite confirmation is suppressed only when the request opts out.
    if (!request.OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    return run(dialog, request);
}

#include "Reports.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <charconv>
#include <cstring>
#include <deque>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "ReportFrame.h"
#include "UnitPreview.h"
#include "engine/Catalogo.h"
#include "engine/Records.h"
#include "engine/Selezione.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/ProgramFolder.h"
#include "platform/QtTextMeasurer.h"
#include "platform/WaitCursor.h"
#include "report/ARPrintProgress.h"
#include "report/ARPrinter.h"
#include "report/ARRep.h"
#include "report/ARUserRep.h"

namespace fc::reports {

namespace {

// The decimal digits of a value with at most 12 significant ones, and the
// power of ten of the first: 585.675 gives "585675000000" and 2.
struct Digits12 {
    char digits[12] = {};
    int exponent = 0;
    bool negative = false;
};

Digits12 digits12(double value)
{
    Digits12 d;
    // The double's shortest form rounded to 12 digits, half up, is the value
    // rounded to 12 digits, except when the digits beyond the twelfth are
    // exactly one 5: the value itself then lies on either side of the half
    // or on it, and only the long way tells.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const char* p = buf;
    const bool negative = p < r.ptr && *p == '-';
    if (negative)
        ++p;
    char digits[24];
    int n = 0;
    for (; p < r.ptr && *p != 'e' && n < int(sizeof digits); ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exponent = 0;
    if (p < r.ptr && *p == 'e')
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exponent);
    if (value != 0 && r.ec == std::errc() && !(n == 13 && digits[12] == '5')) {
        bool up = n > 12 && digits[12] >= '5';
        n = std::min(n, 12);
        for (int i = n - 1; up && i >= 0; --i) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                up = false;
            }
        }
        if (up) { // 9.99...9 became 10.0...0
            digits[0] = '1';
            ++exponent;
        }
        while (n < 12)
            digits[n++] = '0';
        std::memcpy(d.digits, digits, 12);
        d.exponent = exponent;
        d.negative = negative;
        return d;
    }
    const QString e = QString::number(value, 'e', 11); // [-]d.ddddddddddde[+-]xx
    d.negative = e.startsWith(u'-');
    const qsizetype ePos = e.indexOf(u'e');
    const QString mantissa = e.left(ePos).remove(u'-').remove(u'.');
    for (int i = 0; i < 12; ++i)
        d.digits[i] = i < mantissa.size() ? char(mantissa.at(i).unicode()) : '0';
    d.exponent = e.mid(ePos + 1).toInt();
    return d;
}

QString numeroDaCifre(const char* first, int n, bool negative, int decimals);

} // namespace

QString Numero(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString();
    decimals = qBound(0, decimals, 15);
    char scaled[12 + 308 + 16 + 2];
    const char* first = scaled;
    int n = 0;
    bool negative = std::signbit(value);
    // The common case, a value below 10^10 once scaled to its decimals: the
    // rounding to 12 significant digits moves it by at most 0.005 of its
    // last decimal, so unless it lies that near a half its rounding on the
    // decimals is the whole number nearest to it, read straight off the
    // double (the scaling's own error is below 1e-6).
    static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < int(std::size(kPow10))) {
        if (const auto whole = NearestWholeClearOfHalf(std::fabs(value) * kPow10[decimals], 1e10)) {
            const auto r = std::to_chars(scaled, scaled + sizeof scaled, *whole);
            n = int(r.ptr - scaled);
            return numeroDaCifre(first, n, negative, decimals);
        }
    }
    // At most 12 significant digits, then the fixed decimals, rounded on
    // those decimal digits (half away from zero): the 12-digit value taken
    // back into a double would round its binary neighbour instead, and
    // 585.675 would print 585,67.
    const Digits12 d = digits12(value);
    negative = d.negative;
    // The value times 10^decimals as a whole number of decimal digits
    // (a double's exponent and 15 decimals: within 12 + 308 + 15 digits, and
    // one more where the rounding carries).
    const int shift = d.exponent - 12 + 1 + decimals;
    if (shift >= 0) {
        std::memcpy(scaled, d.digits, 12);
        std::memset(scaled + 12, '0', size_t(shift));
        n = 12 + shift;
    } else {
        // scaled[0] is room for a carry out of the first digit.
        char* digits = scaled + 1;
        const int keep = 12 + shift;
        if (keep > 0) {
            std::memcpy(digits, d.digits, size_t(keep));
            n = keep;
        } else {
            digits[0] = '0';
            n = 1;
        }
        first = digits;
        const char next = keep >= 0 ? d.digits[keep] : '0';
        if (next >= '5') {
            int i = n - 1;
            for (; i >= 0 && digits[i] == '9'; --i)
                digits[i] = '0';
            if (i < 0) {
                scaled[0] = '1';
                first = scaled;
                ++n;
            } else {
                ++digits[i];
            }
        }
    }
    return numeroDaCifre(first, n, negative, decimals);
}

namespace {

// The text of a value given as its digits times 10^-decimals: the
// thousands grouped, the decimal separator, no sign on what is all zeros.
QString numeroDaCifre(const char* first, int n, bool negative, int decimals)
{
    while (n > 1 && *first == '0') {
        ++first;
        --n;
    }
    // Zeros before, so that there is a whole digit before the decimals.
    const int pad = n <= decimals ? decimals + 1 - n : 0;
    const int wholeDigits = n + pad - decimals;
    bool anyNonZero = false;
    for (int i = 0; i < n && !anyNonZero; ++i)
        anyNonZero = first[i] != '0';
    const QChar thousands = fc::ThousandSeparator();
    char16_t out[1 + 2 * (12 + 308 + 16 + 2) + 2];
    int o = 0;
    // A value that rounds to zero has no sign.
    if (negative && anyNonZero)
        out[o++] = u'-';
    auto digitAt = [&](int i) { return char16_t(i < pad ? '0' : first[i - pad]); };
    for (int i = 0; i < wholeDigits; ++i) {
        if (!thousands.isNull() && i > 0 && (wholeDigits - i) % 3 == 0)
            out[o++] = thousands.unicode();
        out[o++] = digitAt(i);
    }
    if (decimals > 0) {
        out[o++] = fc::DecimalSeparator().unicode();
        for (int i = wholeDigits; i < wholeDigits + decimals; ++i)
            out[o++] = digitAt(i);
    }
    return QString(reinterpret_cast<const QChar*>(out), o);
}

// A variable's name with a number after it (FTABS3), made in one piece.
QString NomeNumerato(QStringView prefix, int n)
{
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    QString name(prefix.size() + (end - digits), Qt::Uninitialized);
    QChar* out = name.data();
    std::copy(prefix.begin(), prefix.end(), out);
    out += prefix.size();
    for (const char* d = digits; d < end; ++d)
        *out++ = QLatin1Char(*d);
    return name;
}

} // namespace

QString NumeroComeInserito(double value)
{
    if (!std::isfinite(value))
        return QString();
    // As many decimals as the value's 12 significant digits need.
    const Digits12 d = digits12(value);
    int significant = 12;
    while (significant > 1 && d.digits[significant - 1] == '0')
        --significant;
    return Numero(value, qMax(0, significant - 1 - d.exponent));
}

ReportFrame::ReportFrame(const TReportInputs& in, TFormPrew& form, const QString& templateName, int perPage)
    : in_(in), form_(form), rep_(*form.UserRep), templateName_(templateName), perPage_(perPage)
{
}

ReportFrame::~ReportFrame()
{
    if (dlg_) {
        dlg_->close();
        delete dlg_;
    }
}

void ReportFrame::collectModels()
{
    // Every ticked model; the table grows with them (no fixed capacity).
    for (const QString& item : in_.ModelliSpuntati) {
        const QString key = chiaveModello(item);
        fancoil* m = ListaMacchine.Find(key);
        if (!m)
            continue;
        ModelEntry e{m, nullptr};
        // The entry whose code is the chosen version, else the last one.
        for (vers* v : VersioniDi(key)) {
            e.version = v;
            if (v->CodiceVersione == in_.Versione)
                break;
        }
        models_.push_back(e);
    }
}

bool ReportFrame::Run(const std::function<void()>& page)
{
    // Refused before anything of the report or its window changes.
    rep_.CheckNotInUse();
    fc::WaitCursor cursor;

    const TReportPrezzi& p = in_.Prezzi;
    discount_.clear();
    if (p.Sconto) {
        for (double v : {p.Sconto1, p.Sconto2, p.Sconto3}) {
            if (v > 0) {
                if (!discount_.isEmpty())
                    discount_ += u'+';
                // As entered, so that the printed chain gives the printed
                // net price, which is computed with these values.
                discount_ += NumeroComeInserito(v);
            }
        }
    }
    collectModels();

    const QString path = fc::ProgramFolder() + templateName_;
    const QFileInfo info(path);
    if (!info.isFile()) {
        TMessageRequest r;
        r.Caption = QStringLiteral(" ");
        // A pipe or a device in its place is there, but no template.
        r.Text = info.exists() && !info.isDir()
                     ? Msg(QStringLiteral("File: ") + templateName_ + QStringLiteral(": ") + fc::NotARegularFileText())
                     : Msg(QStringLiteral("File: ") + templateName_ + QStringLiteral(" not found!"));
        r.Buttons = mbOK;
        fc::Dialogs().MessageBox(r);
        return false;
    }
    // A catalogue that holds none of the ticked models leaves nothing to
    // head the report with.
    if (models_.empty())
        return false;

    const int n = int(models_.size());
    const int pages = (n + perPage_ - 1) / perPage_;
    dlg_ = TPrintProgressDlg::CreateWithCaption(&form_, QStringLiteral("Report"));
    dlg_->ProgressBar->setMinimum(0);
    dlg_->ProgressBar->setMaximum(40 * pages);
    dlg_->ProgressBar->setValue(0);
    dlg_->Aborted = false;

    rep_.LoadTemplate(path);
    rep_.ClearVars();
    rep_.Clear();
    if (rep_.Template()->BandCount() == 0) {
        templateDanneggiato(path, Msg(testoUtf16(path) ? QStringLiteral(
                                                              "The file is UTF-16 text: templates are read as ANSI or UTF-8 text")
                                                        : QStringLiteral("The template holds no bands")));
        return false;
    }
    // A font size the outputs cannot draw (the PDF's end at 300 points) is
    // told with its band and cell before anything is built.
    const TARRep& modello = *rep_.Template();
    for (int b = 0; b < modello.BandCount(); ++b) {
        const TARBand& band = *modello.GetBandItem(b);
        for (int c = 0; c < band.CellCount(); ++c) {
            const int size = band.GetCell(c)->FontSize();
            if (size < 1 || size > 300) {
                templateDanneggiato(path, Msg(QStringLiteral("Band \"%1\", cell %2: the font size %3 is outside 1 to 300"))
                                              .arg(band.Name())
                                              .arg(c + 1)
                                              .arg(size));
                return false;
            }
        }
    }
    missing_.clear();
    dlg_->show();
    Step();

    first_ = 0;
    last_ = qMin(n, perPage_) - 1;
    for (;;) {
        rep_.ClearVars();
        rep_.SetTitle(QStringLiteral("Report"));
        Intestazioni();
        page();
        const int nextFirst = last_ + 1;
        if (nextFirst >= n)
            break;
        rep_.PageBreak();
        first_ = nextFirst;
        last_ = qMin(n, nextFirst + perPage_) - 1;
    }
    dlg_->close();
    delete dlg_;
    dlg_ = nullptr;
    // A template without the bands this report fills would give blank or
    // partial pages: nothing is shown.
    if (!missing_.isEmpty()) {
        rep_.Clear();
        templateDanneggiato(path, Msg(QStringLiteral("Missing bands: ")) + missing_.join(QStringLiteral(", ")));
        return false;
    }
    form_.ReportCostruito();
    form_.show();
    return true;
}

// Whether a file begins as UTF-16 text: a byte order mark, or every other
// byte nothing in the characters of the ASCII range a template is made of.
bool ReportFrame::testoUtf16(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(512);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true;
    const qsizetype pairs = head.size() / 2;
    if (pairs < 4)
        return false;
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i + 1 < head.size(); i += 2) {
        if (head[i] == '\0' && head[i + 1] != '\0')
            ++even;
        else if (head[i] != '\0' && head[i + 1] == '\0')
            ++odd;
    }
    return qMax(even, odd) * 10 >= pairs * 9;
}

void ReportFrame::templateDanneggiato(const QString& path, const QString& detail) const
{
    TMessageRequest r;
    r.Caption = QStringLiteral(" ");
    r.Text = Msg(QStringLiteral("Damaged report template: ")) + QDir::toNativeSeparators(path) + u'\n' + detail;
    r.Type = TMsgDlgType::mtError;
    r.Buttons = mbOK;
    fc::Dialogs().MessageBox(r);
}

void ReportFrame::Set(const QString& name, const QString& value) { rep_.SetVar(name, value); }

const QStringList& ReportFrame::NomiNumerati(const QString& prefix, int count)
{
    QStringList& names = numbered_[prefix];
    while (names.size() < count)
        names.append(NomeNumerato(prefix, int(names.size()) + 1));
    return names;
}

TARBand* ReportFrame::Add(const QString& band)
{
    TARBand* b = rep_.AddBands(band);
    if (!b && !missing_.contains(band, Qt::CaseInsensitive))
        missing_ << band;
    return b;
}

void ReportFrame::FitTexts(TARBand* band)
{
    if (!band)
        return;
    for (int j = 0; j < band->CellCount(); ++j) {
        TARCell* c = band->GetCell(j);
        const QString text = c->S();
        if (text.isEmpty() || c->WordWrap() || c->IsRTF() || c->TextAngle() != 0)
            continue;
        const int width = band->CellRight(j) - band->CellLeft(j);
        // The preview and the print place a right-aligned line 3 pixels
        // inside the frame on the right and clip it 1 pixel inside on the
        // left; the PDF wraps at its width in points (3/4 of a pixel and a
        // little more) less 2 points. Its standard font has the widths of
        // the screen's metric twin, measured here per em.
        const int screenRoom = width - 2 * c->FrameWidth() - 3;
        const double pdfRoom = 0.75 * width - 3;
        TFont font;
        font.Name = c->FontName();
        font.Style = c->FontStyle();
        font.Height = -1000;
        const double em = QFontMetricsF(fc::ToQFont(font)).horizontalAdvance(text) / 1000.0;
        int size = c->FontSize();
        for (; size > 1; --size) {
            font.SetSize(size);
            if (std::ceil(QFontMetricsF(fc::ToQFont(font)).horizontalAdvance(text)) <= screenRoom
                && em * size <= pdfRoom)
                break;
        }
        if (size != c->FontSize())
            c->SetFontSize(size);
    }
}

void ReportFrame::Step(int n)
{
    if (!dlg_)
        return;
    for (int i = 0; i < n; ++i)
        dlg_->StepIt();
}

bool ReportFrame::Freddo() { return Stato.ModoCalcolo != 1 && Stato.TipoCalcolo != u'A'; }
bool ReportFrame::Caldo() { return Stato.ModoCalcolo != 0 && Stato.TipoCalcolo != u'A'; }

double ReportFrame::PressioneStatica(const fancoil& m, int s, bool& clamped)
{
    const double p = Stato.PressioneDisponibile[s];
    clamped = false;
    if (p < m.PSA[s][1]) {
        clamped = true;
        return m.PSA[s][1];
    }
    if (p > m.PSA[s][8]) {
        clamped = true;
        return m.PSA[s][8];
    }
    return p;
}

QString ReportFrame::Msg(const QString& text) const
{
    const auto it = msgs_.constFind(text);
    if (it != msgs_.constEnd())
        return *it;
    const QString t = in_.Msg(text);
    msgs_.insert(text, t);
    return t;
}

QString ReportFrame::Valore(bool nonCalcolato, double value, int decimals) const
{
    return nonCalcolato ? Msg(QStringLiteral("non calc.")) : Numero(value, decimals);
}

QString ReportFrame::PrezzoListino(const vers* v) const
{
    if (!v)
        return QString();
    return Numero(v->PrezzoListino * DatiGlobali.CambioEuro, DatiGlobali.DecimaliValuta);
}

bool ReportFrame::HaNetto() const { return in_.Prezzi.Sconto || in_.Prezzi.moltiplicatore; }

QString ReportFrame::PrezzoNetto(const vers* v) const
{
    const TReportPrezzi& p = in_.Prezzi;
    if (!v)
        return QString();
    const double list = v->PrezzoListino * DatiGlobali.CambioEuro;
    if (p.Sconto)
        return Numero(list * (100 - p.Sconto1) * (100 - p.Sconto2) * (100 - p.Sconto3) / 1000000.0,
                      DatiGlobali.DecimaliValuta);
    if (p.moltiplicatore)
        return Numero(p.Moltip * list, DatiGlobali.DecimaliValuta);
    return QString();
}

void ReportFrame::Intestazioni()
{
    auto righe = [](const QStringList& l) {
        QStringList three;
        for (int i = 0; i < 3; ++i)
            three << l.value(i);
        return three.join(u'\r');
    };
    auto logo = [this](const QString& file) {
        const QString path = fc::ProgramFolder() + file;
        if (!QFileInfo(path).isFile())
            return;
        TARRep* rep = rep_.Rep();
        if (rep->BandCount() == 0)
            return;
        TARBand* b = rep->GetBand(rep->BandCount() - 1);
        if (b->CellCount() == 0)
            return;
        // A logo that does not load leaves its frame empty: the report is
        // built all the same, and the user is told which file and why.
        try {
            b->GetCell(0)->SetPictureFileName(path);
        } catch (const Exception& e) {
            b->GetCell(0)->SetPictureFileName(QString());
            fc::ShowMessage(QStringLiteral(" "), e.Message(), TMsgDlgType::mtWarning);
        }
    };
    Set(QStringLiteral("Intesta"), righe(RigheFirm));
    Add(QStringLiteral("Intestazione"));
    logo(QStringLiteral("imgs/MiniLogo.bmp"));
    Set(QStringLiteral("Intesta1"), righe(RigheDealer));
    Add(QStringLiteral("Intestazione1"));
    logo(QStringLiteral("imgs/MiniLogo1.bmp"));
    if (!in_.Riferimento.isEmpty()) {
        Set(QStringLiteral("Riferimento"), in_.CaptionRif + u' ' + in_.Riferimento);
        Add(QStringLiteral("Riferimento"));
    }
}

} // namespace fc::reports

bool costruisciReport(const TReportInputs& in, TFormPrew& form)
{
    switch (in.TipoReport) {
    case 1:
        return reportUnaVelocita(in, form);
    case 2:
        return reportPannello(in, form);
    default:
        return reportTreVelocita(in, form);
    }
}

QString templateReport(int tipoReport)
{
    switch (tipoReport) {
    case 1:
        return QStringLiteral("Rep1Vel.AR");
    case 2:
        return QStringLiteral("RepPann.AR");
    default:
        return QStringLiteral("Rep9Col.AR");
    }
}

namespace {

// Read-ahead for a preview window: its steps in order, one an event-loop
// turn. Each is posted at low priority, behind whatever else is queued (a
// click above all), and waits while a report just built waits to be
// painted. A step may add steps; one that fails leaves its work to the
// report. Ends with the window.
class LetturaAnticipata : public QObject {
public:
    LetturaAnticipata(TFormPrew& form, const QString& name) : QObject(&form), form_(form) { setObjectName(name); }
    TFormPrew& form() const { return form_; }
    void aggiungi(std::function<void()> passo) { passi_.push_back(std::move(passo)); }
    void avvia() { posta(); }

    // The fonts the chosen report's template draws its cells in, with the
    // characters of its texts.
    std::vector<std::pair<TFont, QString>> fontReport;
    int tipoReport = -1;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != tipoPasso())
            return QObject::event(e);
        if (form_.ReportDaDipingere()) {
            connect(&form_, &TFormPrew::ReportDipinto, this, &LetturaAnticipata::posta, Qt::SingleShotConnection);
            return true;
        }
        const auto passo = std::move(passi_.front());
        passi_.pop_front();
        try {
            passo();
        } catch (const Exception&) {
        }
        posta();
        return true;
    }

private:
    static QEvent::Type tipoPasso()
    {
        static const auto t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    void posta()
    {
        if (passi_.empty() || !form_.UserRep) {
            setObjectName(QString()); // no longer running
            deleteLater();
            return;
        }
        QCoreApplication::postEvent(this, new QEvent(tipoPasso()), Qt::LowEventPriority);
    }
    TFormPrew& form_;
    std::deque<std::function<void()>> passi_;
};

// The characters a report's texts may hold whatever values are filled in,
// and those of the template's own texts.
QString caratteriDaDisegnare(const QString& testo)
{
    QString s;
    for (char16_t c = 0x21; c < 0x7F; ++c)
        s += QChar(c);
    for (QChar c : testo)
        if (c.unicode() >= 0x7F)
            s += c;
    return s;
}

// A report kind's template read and parsed. For the chosen kind, its fonts
// are noted and their glyphs prepared at the end, one font a turn, the most
// used first.
void aggiungiTemplate(LetturaAnticipata& l, int tipoReport, bool scelto)
{
    l.aggiungi([&l, tipoReport, scelto] {
        const QString path = fc::ProgramFolder() + templateReport(tipoReport);
        if (!QFileInfo(path).isFile())
            return;
        const TARRep& t = l.form().UserRep->PrepareTemplate(path);
        if (!scelto)
            return;
        l.fontReport = TARGridRep::DrawnFonts(t);
        for (const auto& [font, testo] : l.fontReport)
            l.aggiungi([qf = fc::ToQFont(font), testo = caratteriDaDisegnare(testo)] { fc::PrepareGlyphs(qf, testo); });
    });
}

// Runs its work once, on the turn after the next paint of a widget of its
// window.
class DopoDisegno : public QObject {
public:
    DopoDisegno(QWidget& w, const QString& name, std::function<void()> fn) : QObject(&w), fn_(std::move(fn))
    {
        setObjectName(name);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == parent()
            && fn_) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::exchange(fn_, {}));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> fn_;
};

} // namespace

void dopoIlDisegno(QWidget& w, const QString& name, std::function<void()> fn)
{
    delete w.findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    new DopoDisegno(w, name, std::move(fn));
}

void preparaReport(TFormPrew& form, int tipoReport, const std::vector<TFont>& altriFont)
{
    if (!form.UserRep)
        return;
    const int first = tipoReport >= 0 && tipoReport <= 2 ? tipoReport : 0;
    // A read-ahead still running for the same kind goes on; one for another
    // kind gives way (what it did stays done).
    if (auto* inCorso = dynamic_cast<LetturaAnticipata*>(
            form.findChild<QObject*>(QStringLiteral("letturaReport"), Qt::FindDirectChildrenOnly))) {
        if (inCorso->tipoReport == first)
            return;
        delete inCorso;
    }
    // What a click on Calcola uses, on the next turns: the chosen report's
    // template, the printing system (the report's page layout asks whether
    // a printer is installed), the fonts the click measures and those the
    // preview's first paint meets, then the glyphs that paint draws: the
    // preview's buttons', then the report's. The other two templates once
    // the preview has shown a report.
    auto* l = new LetturaAnticipata(form, QStringLiteral("letturaReport"));
    l->tipoReport = first;
    aggiungiTemplate(*l, first, true);
    l->aggiungi([l] { (void)l->form().UserRep->Printer()->PrinterInstalled(); });
    l->aggiungi([l, altriFont] {
        for (const TFont& f : altriFont)
            fc::PrepareFont(f);
        for (const auto& [f, testo] : l->fontReport)
            fc::PrepareFont(f);
        for (const QPushButton* b : l->form().findChildren<QPushButton*>())
            fc::PrepareFont(b->font());
    });
    l->aggiungi([l] {
        for (const QPushButton* b : l->form().findChildren<QPushButton*>())
            fc::PrepareGlyphs(b->font(), b->text());
    });
    l->avvia();
    dopoIlDisegno(form, QStringLiteral("preparaAltriReport"), [&form, first] {
        auto* altri = new LetturaAnticipata(form, QStringLiteral("letturaAltriReport"));
        aggiungiTemplate(*altri, (first + 1) % 3, false);
        aggiungiTemplate(*altri, (first + 2) % 3, false);
        altri->avvia();
    });
}

/*
 * Shows a TARPrinter's recorded pages in a scrolling, zoomable view inside a maximised dialog with
 * a toolbar and a status line. TARPreview keeps the scroll position (hPos_, vPos_), the zoom
 * percent and a zoom mode that is applied again on each resize. Each change it makes reports
 * through OnChangeView, and the dialog then updates its zoom field and page status. Painting runs
 * drawPage, then paintTo (scaled vectors, or an averaged image below 100%), then an off-screen
 * buffer copied to the viewport. updating_ guards the two-way link between the scroll bars and the
 * stored positions.
 */
#include "ARPreviewForm.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPolygonF>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

#include "ARPrinter.h"
#include "ARResStrings.h"
#include "platform/Colors.h"
#include "platform/Numbers.h"
#include "platform/WindowPlacement.h"

namespace {
// fc::Round gives a double, which is narrowed to int here.
int roundInt(double v) { return int(fc::Round(v)); }
QColor qc(TColor c) { return ar::ToQColor(c); }

// An icon of the given pixel sizes, each drawn by draw(painter, size) on a
// transparent square, antialiased.
QIcon iconOfSizes(std::initializer_list<int> sizes, const std::function<void(QPainter&, int)>& draw)
{
    // Each size gets its own pixmap, so QIcon can choose the nearest size with no scaling.
    QIcon icon;
    for (int size : sizes) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, size);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// Glyphs of our own for desktops whose icon theme has no print icons: a
// printer with a sheet coming out, and a sheet with its margins.
QIcon drawnIcon(bool printer)
{
    return iconOfSizes({16, 24, 32}, [printer](QPainter& p, int size) {
        // Glyphs are laid out on a 16-unit grid. Coordinates end in .5 so that 1-pixel lines fall
        // on pixel centres at 16 pixels.
        p.scale(size / 16.0, size / 16.0);
        const QPen outline(QColor(0x30, 0x30, 0x30), 1);
        p.setPen(outline);
        if (printer) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));   // paper going in
            p.setBrush(QColor(0x90, 0x98, 0xa8));
            p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1); // body
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 9.5, 7, 5));   // printed sheet
            p.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
            p.drawLine(QPointF(6, 13), QPointF(9, 13));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x40, 0xc0, 0x40));
            p.drawEllipse(QRectF(12, 7, 1.6, 1.6)); // power light
        } else {
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(2.5, 1.5), QPointF(10.5, 1.5), QPointF(13.5, 4.5), QPointF(13.5, 14.5),
                                     QPointF(2.5, 14.5)}));
            p.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 4.5));
            p.drawLine(QPointF(10.5, 4.5), QPointF(13.5, 4.5));
            QPen margin(QColor(0x30, 0x60, 0xd0), 1, Qt::DotLine);
            p.setPen(margin);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4.5, 6.5, 7, 6));
        }
    });
}

// The desktop theme's icon, or our own glyph.
QIcon printIcon(const char* themeName, bool printer)
{
    // QIcon::fromTheme returns the drawn fallback when the theme has no icon of that name.
    return QIcon::fromTheme(QLatin1String(themeName), drawnIcon(printer));
}

// A cross drawn at the pixel size asked for, crisp at 9 pixels where a
// scaled theme icon blurs.
QIcon crossIcon()
{
    return iconOfSizes({9, 13, 18}, [](QPainter& p, int size) {
        // The pen grows with the icon: about 2.1 pixels at 9 and 3.6 at 18. The ends are inset by
        // 15% of the size.
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), size / 6.0 + 0.6, Qt::SolidLine, Qt::RoundCap));
        const qreal m = size * 0.15, e = size - m;
        p.drawLine(QPointF(m, m), QPointF(e, e));
        p.drawLine(QPointF(m, e), QPointF(e, m));
    });
}
} // namespace

// ---- TARPreview ----

TARPreview::TARPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("Preview"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    // paintEvent fills the whole viewport, so Qt does not clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setSingleStep(10);
    // The preview starts with a printer of its own, so printer_ is set before any call to
    // SetPrinter.
    own_ = new TARPrinter(this);
    printer_ = own_;
}

TARPreview::~TARPreview() = default;

void TARPreview::SetPrinter(TARPrinter* p)
{
    // The preview's own printer is deleted once another printer replaces it. Passing own_ itself
    // keeps it.
    if (own_ && own_ != p) {
        delete own_;
        own_ = nullptr;
    }
    printer_ = p;
    viewport()->update();
}

void TARPreview::changed()
{
    if (OnChangeView)
        OnChangeView(this);
}

int TARPreview::PageCount() const { return printer_ ? printer_->PageCount() : 0; }
// The page size scaled by the zoom percent. For example, a width of 800 at 150% gives 1200.
int TARPreview::ZoomedPageWidth() const { return roundInt(double(printer_->PageWidth()) * zoom_ / 100); }
int TARPreview::ZoomedPageHeight() const { return roundInt(double(printer_->PageHeight()) * zoom_ / 100); }

void TARPreview::SetZoom(int z)
{
    // The zoom is held to 10–500%, so 600 becomes 500. Setting a zoom by hand drops any fit mode.
    z = qBound(10, z, 500);
    if (z == zoom_)
        return;
    zoom_ = z;
    zoomMode_ = 0;
    UpdateScrollBars();
    viewport()->repaint();
    changed();
}

void TARPreview::ZoomToWidth()
{
    const int pw = printer_->PageWidth();
    if (pw <= 0)
        return;
    // 3% is taken off for margin. For example, a viewport of 1000 and a page of 800 give 125 − 3 =
    // 122. The mode is set after SetZoom, which would otherwise reset it to 0.
    SetZoom(roundInt(viewport()->width() * 100.0 / pw) - 3);
    zoomMode_ = 1;
}

void TARPreview::ZoomToFit()
{
    const int pw = printer_->PageWidth(), ph = printer_->PageHeight();
    if (pw <= 0 || ph <= 0)
        return;
    // The smaller of the width and height ratios, so the whole page shows, less 2%.
    SetZoom(qMin(roundInt(viewport()->width() * 100.0 / pw), roundInt(viewport()->height() * 100.0 / ph)) - 2);
    zoomMode_ = 2;
}

int TARPreview::CurrPage() const { return printer_->CurrentPage(); }

void TARPreview::SetCurrPage(int n)
{
    printer_->SetCurrentPage(n);
    viewport()->repaint();
    changed();
}

void TARPreview::SetShowNonPrintingArea(bool b)
{
    if (b == showNPA_)
        return;
    showNPA_ = b;
    viewport()->repaint();
    changed();
}

void TARPreview::ScrollVertTo(int y)
{
    // Held between 0 and the zoomed height less the viewport. When the page is shorter than the
    // viewport, that bound is negative, and the scroll bar gets 0.
    vPos_ = qMin(qMax(y, 0), ZoomedPageHeight() - viewport()->height());
    // updating_ keeps scrollContentsBy from reacting to this setValue.
    updating_ = true;
    verticalScrollBar()->setValue(qMax(0, vPos_));
    updating_ = false;
    viewport()->repaint();
    changed();
}

void TARPreview::ScrollHorzTo(int x)
{
    hPos_ = qMin(qMax(x, 0), ZoomedPageWidth() - viewport()->width());
    updating_ = true;
    horizontalScrollBar()->setValue(qMax(0, hPos_));
    updating_ = false;
    viewport()->repaint();
    changed();
}

void TARPreview::UpdateScrollBars()
{
    if (updating_)
        return;
    updating_ = true;
    QScrollBar* h = horizontalScrollBar();
    // The range is how far the zoomed page overhangs the viewport, or 0 when it fits.
    h->setRange(0, qMax(0, ZoomedPageWidth() - viewport()->width()));
    h->setPageStep(qMax(1, viewport()->width()));
    h->setValue(qMax(0, hPos_));
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, qMax(0, ZoomedPageHeight() - viewport()->height()));
    v->setPageStep(qMax(1, viewport()->height()));
    v->setValue(qMax(0, vPos_));
    updating_ = false;
}

// Qt calls this when a scroll bar moves. The deltas are ignored, and the bar values are compared
// with the stored positions.
void TARPreview::scrollContentsBy(int, int)
{
    if (updating_)
        return;
    const int h = horizontalScrollBar()->value(), v = verticalScrollBar()->value();
    if (h != qMax(0, hPos_))
        ScrollHorzTo(h);
    if (v != qMax(0, vPos_))
        ScrollVertTo(v);
}

void TARPreview::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A fit mode is worked out again for the new viewport size.
    if (zoomMode_ == 1)
        ZoomToWidth();
    else if (zoomMode_ == 2)
        ZoomToFit();
    UpdateScrollBars();
    changed();
}

void TARPreview::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const int ch = viewport()->height();
    switch (e->key()) {
    // Up and down scroll 20 pixels, left and right change page, and Page Up and Page Down scroll
    // one viewport height.
    case Qt::Key_Up: ScrollVertTo(vPos_ - 20); break;
    case Qt::Key_Down: ScrollVertTo(vPos_ + 20); break;
    case Qt::Key_Left: SetCurrPage(CurrPage() - 1); break;
    case Qt::Key_Right: SetCurrPage(CurrPage() + 1); break;
    case Qt::Key_PageUp: ScrollVertTo(vPos_ - ch); break;
    case Qt::Key_PageDown: ScrollVertTo(vPos_ + ch); break;
    case Qt::Key_Home:
        if (ctrl)
            SetCurrPage(0);
        else
            ScrollVertTo(0);
        break;
    case Qt::Key_End:
        // Ctrl+End asks for page PageCount(); End alone asks for a very large offset, which
        // ScrollVertTo clamps to the bottom.
        if (ctrl)
            SetCurrPage(PageCount());
        else
            ScrollVertTo(100000);
        break;
    case Qt::Key_Plus:
        // Only the keypad's plus and minus keys zoom, in 10% steps.
        if (keypad)
            SetZoom(zoom_ + 10);
        break;
    case Qt::Key_Minus:
        if (keypad)
            SetZoom(zoom_ - 10);
        break;
    default: break;
    }
    // Listeners are told even of keys that changed nothing.
    changed();
}

void TARPreview::mousePressEvent(QMouseEvent* e)
{
    QAbstractScrollArea::mousePressEvent(e);
    last_ = e->position().toPoint();
}

void TARPreview::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (!(e->buttons() & Qt::LeftButton) || p == last_)
        return;
    // Dragging moves the page with the mouse. For example, going from y 300 to 280 adds 20 to
    // vPos_.
    ScrollHorzTo(last_.x() - p.x() + hPos_);
    ScrollVertTo(last_.y() - p.y() + vPos_);
    last_ = p;
}

QPoint TARPreview::PageOrigin() const
{
    const int cw = viewport()->width(), ch = viewport()->height();
    const int zw = ZoomedPageWidth(), zh = ZoomedPageHeight();
    // A page wider than the viewport is shifted by −hPos_, clamped so that its right edge never
    // leaves the view. A narrower page is centred: a viewport of 1000 and a page of 800 give x =
    // 100.
    const int x = cw <= zw ? qMax(qMin(-hPos_, 0), cw - zw) : (cw - zw) / 2;
    const int y = ch <= zh ? qMax(qMin(-vPos_, 0), ch - zh) : (ch - zh) / 2;
    return QPoint(x, y);
}

void TARPreview::paintTo(QPainter& p)
{
    // Scroll ranges are brought up to date on every paint, since zoom and size may have changed.
    UpdateScrollBars();
    const int cw = viewport()->width(), ch = viewport()->height();
    const QPoint o = PageOrigin();
    const int x = o.x(), y = o.y();
    const int W = ZoomedPageWidth(), H = ZoomedPageHeight();
    p.fillRect(QRect(0, 0, cw, ch), qc(clBtnFace));
    const QColor shadow(0x80, 0x80, 0x80);
    // A 5-pixel shadow right of and below the page.
    p.fillRect(QRect(x + W, y + 5, 5, H), shadow);
    p.fillRect(QRect(x + 5, y + H, W, 5), shadow);
    p.setPen(Qt::black);
    p.setBrush(qc(clWindow));
    p.drawRect(QRect(x, y, W, H));
    // From 100% up, the page is drawn as vectors scaled by the painter.
    if (zoom_ >= 100) {
        p.save();
        p.translate(x, y);
        p.scale(zoom_ / 100.0, zoom_ / 100.0);
        drawPage(p);
        p.restore();
        return;
    }
    // Scaled down as vectors, a line one pixel thin would fall between the
    // screen's pixels and vanish or not by where it lies. The page is drawn
    // at its own size and then reduced by averaging, so that every line
    // stays, lighter as the zoom is smaller.
    const int pw = printer_->PageWidth(), ph = printer_->PageHeight();
    if (pw <= 0 || ph <= 0 || W <= 0 || H <= 0)
        return;
    QImage full(pw, ph, QImage::Format_RGB32);
    full.fill(qc(clWindow));
    {
        QPainter fp(&full);
        drawPage(fp);
    }
    // The scaled image covers the page outline, so the outline is drawn again over it.
    p.drawImage(x, y, full.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x, y, W, H));
}

// The page in its own pixels: the non-printing border when asked for, then
// the recorded page.
void TARPreview::drawPage(QPainter& p)
{
    const ar::Page* page = printer_->CurrentMetafile();
    // With a printer, the recording is played shifted by the printer's margins, since page
    // building measures from the printable area.
    if (printer_->PrinterInstalled()) {
        if (showNPA_) {
            // The unprintable border is silver and the printable area white.
            p.fillRect(QRect(0, 0, printer_->PageWidth(), printer_->PageHeight()), qc(clSilver));
            p.fillRect(QRect(printer_->LeftMargin(), printer_->TopMargin(),
                             printer_->PrintableRight() - printer_->LeftMargin(),
                             printer_->PrintableBottom() - printer_->TopMargin()),
                       Qt::white);
        }
        if (page)
            page->Play(p, printer_->LeftMargin(), printer_->TopMargin());
    } else if (page) {
        page->Play(p);
    }
}

void TARPreview::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied in one piece, so that scrolling does not
    // flicker.
    QImage buf(viewport()->size(), QImage::Format_RGB32);
    {
        QPainter bp(&buf);
        paintTo(bp);
    }
    QPainter p(viewport());
    p.drawImage(0, 0, buf);
}

QImage TARPreview::Render()
{
    // The same drawing as on screen, returned as an image at the viewport's size.
    QImage buf(viewport()->size(), QImage::Format_RGB32);
    QPainter bp(&buf);
    paintTo(bp);
    return buf;
}

// ---- TSpinEdit ----

TSpinEdit::TSpinEdit(QWidget* parent) : QWidget(parent)
{
    UpDown = new QSpinBox(this);
    UpDown->setObjectName(QStringLiteral("UpDown"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(UpDown);
    // OnChanged receives the spin box as the sender and the new value.
    connect(UpDown, &QSpinBox::valueChanged, this, [this](int v) {
        if (OnChanged)
            OnChanged(UpDown, v);
    });
}

// The value is narrowed to 16 bits; the zoom range of 10 to 500 fits.
int TSpinEdit::Value() const { return qint16(UpDown->value()); }
void TSpinEdit::SetValue(int v) { UpDown->setValue(v); }
int TSpinEdit::Min() const { return UpDown->minimum(); }
void TSpinEdit::SetMin(int v) { UpDown->setMinimum(v); }
int TSpinEdit::Max() const { return UpDown->maximum(); }
void TSpinEdit::SetMax(int v) { UpDown->setMaximum(v); }
int TSpinEdit::Increment() const { return UpDown->singleStep(); }
void TSpinEdit::SetIncrement(int v) { UpDown->setSingleStep(v); }

// ---- TARPreviewDialog ----

TARPreviewDialog::TARPreviewDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ARPreviewDialog"));
    setWindowTitle(ar::ResStr(ar::sPreview));
    setWindowState(Qt::WindowMaximized);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setFixedHeight(29);
    // Adds a fixed-size auto-raise tool button with an icon and a hint to the toolbar, in the
    // order of the calls.
    auto button = [this](const char* name, int hint, const QIcon& icon) {
        auto* b = new QToolButton(ToolBar);
        b->setObjectName(QLatin1String(name));
        b->setAutoRaise(true);
        b->setFixedSize(23, 21);
        b->setIcon(icon);
        b->setToolTip(ar::ResStr(hint));
        ToolBar->addWidget(b);
        return b;
    };
    auto standard = [this](QStyle::StandardPixmap sp) { return style()->standardIcon(sp); };
    CloseBtn = button("CloseBtn", ar::sClose, standard(QStyle::SP_DialogCloseButton));
    ToolBar->addSeparator();
    PrinterSetupBtn = button("PrinterSetupBtn", ar::sPrinterSetup, printIcon("document-page-setup", false));
    PrintBtn = button("PrintBtn", ar::sPrint, printIcon("document-print", true));
    ToolBar->addSeparator();
    ZoomToFitBtn = button("ZoomToFitBtn", ar::sZoomToFit, standard(QStyle::SP_TitleBarMaxButton));
    ZoomToWidthBtn = button("ZoomToWidthBtn", ar::sZoomToWidth, standard(QStyle::SP_ToolBarHorizontalExtensionButton));
    ZoomTo100Btn = button("ZoomTo100Btn", ar::sZoomTo100, standard(QStyle::SP_TitleBarNormalButton));
    ToolBar->addSeparator();
    auto* panel1 = new QWidget(ToolBar);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedSize(65, 21);
    ZoomEdit = new TSpinEdit(panel1);
    ZoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    ZoomEdit->setGeometry(0, 0, 50, 21);
    ZoomEdit->SetMin(10);
    ZoomEdit->SetMax(500);
    ZoomEdit->SetIncrement(10);
    ZoomEdit->SetValue(100);
    ZoomEdit->setToolTip(ar::ResStr(ar::sZoomPercent));
    ToolBar->addWidget(panel1);
    FirstPageBtn = button("FirstPageBtn", ar::sFirstPage, standard(QStyle::SP_MediaSkipBackward));
    PriorPageBtn = button("PriorPageBtn", ar::sPriorPage, standard(QStyle::SP_MediaSeekBackward));
    NextPageBtn = button("NextPageBtn", ar::sNextPage, standard(QStyle::SP_MediaSeekForward));
    LastPageBtn = button("LastPageBtn", ar::sLastPage, standard(QStyle::SP_MediaSkipForward));
    ToolBar->addSeparator();
    ShowNPABtn = button("ShowNPABtn", ar::sShowNPA, standard(QStyle::SP_FileDialogListView));
    // A toggle; its state goes to SetShowNonPrintingArea through the toggled connection below.
    ShowNPABtn->setCheckable(true);
    // Esc presses this one; it sits in the tool row, left of the tools, so
    // that it covers none of them.
    CloseButton = new QPushButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setFixedSize(15, 15);
    CloseButton->setFocusPolicy(Qt::NoFocus);
    // Too small for a caption: a cross and the tool's hint say what it does.
    CloseButton->setIcon(crossIcon());
    CloseButton->setIconSize(QSize(9, 9));
    CloseButton->setToolTip(ar::ResStr(ar::sClose));
    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 0, 0, 0);
    top->setSpacing(2);
    top->addWidget(CloseButton, 0, Qt::AlignVCenter);
    top->addWidget(ToolBar, 1);
    l->addLayout(top);

    Preview = new TARPreview(this);
    l->addWidget(Preview, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setMinimumWidth(100);
    StatusBar->addWidget(StatusPanel1);
    auto* panel2 = new QLabel(StatusBar);
    panel2->setMinimumWidth(50);
    StatusBar->addWidget(panel2);
    l->addWidget(StatusBar);


    // The zoom field drives the preview, and preview changes come back through PreviewChangeView.
    ZoomEdit->OnChanged = [this](QObject*, int v) { ZoomEditChanged(v); };
    Preview->OnChangeView = [this](TARPreview*) { PreviewChangeView(); };
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(PrinterSetupBtn, &QToolButton::clicked, this, [this] {
        Preview->Printer()->PrinterSetup();
        Preview->viewport()->update();
        UpdateStatus();
    });
    connect(PrintBtn, &QToolButton::clicked, this, [this] {
        Preview->Printer()->Print();
        Preview->viewport()->update();
        UpdateStatus();
    });
    connect(ZoomToFitBtn, &QToolButton::clicked, this, [this] {
        Preview->ZoomToFit();
        // The zoom field is kept in step. Its valueChanged leads to SetZoom with the same value,
        // which returns at once.
        ZoomEdit->SetValue(Preview->Zoom());
    });
    connect(ZoomToWidthBtn, &QToolButton::clicked, this, [this] {
        Preview->ZoomToWidth();
        ZoomEdit->SetValue(Preview->Zoom());
    });
    connect(ZoomTo100Btn, &QToolButton::clicked, this, [this] {
        Preview->SetZoom(100);
        ZoomEdit->SetValue(Preview->Zoom());
    });
    connect(FirstPageBtn, &QToolButton::clicked, this, [this] {
        // The dialog counts pages from 1 here, as FormShow does.
        Preview->SetCurrPage(1);
        UpdateStatus();
    });
    connect(PriorPageBtn, &QToolButton::clicked, this, [this] {
        Preview->SetCurrPage(Preview->CurrPage() - 1);
        UpdateStatus();
    });
    connect(NextPageBtn, &QToolButton::clicked, this, [this] {
        Preview->SetCurrPage(Preview->CurrPage() + 1);
        UpdateStatus();
    });
    connect(LastPageBtn, &QToolButton::clicked, this, [this] {
        Preview->SetCurrPage(100000);
        UpdateStatus();
    });
    connect(ShowNPABtn, &QToolButton::toggled, this, [this](bool down) { Preview->SetShowNonPrintingArea(down); });
    // Made at the screen's size, not at the layout's.
    fc::FillScreenWhenMaximised(this);
}

void TARPreviewDialog::SetPrinter(TARPrinter* p) { Preview->SetPrinter(p); }

void TARPreviewDialog::UpdateStatus()
{
    // Shows the current page and the page count through the sPageOf format.
    StatusPanel1->setText(ar::FormatD(ar::ResStr(ar::sPageOf), {Preview->CurrPage(), Preview->PageCount()}));
}

void TARPreviewDialog::FormShow()
{
    // Each show opens on the first page at 100%.
    Preview->SetCurrPage(1);
    UpdateStatus();
    Preview->SetZoom(100);
}

void TARPreviewDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore, and leave the view as it
    // was.
    if (!e->spontaneous()) {
        // Maximised, and the screen's area where nothing maximises it (no
        // window manager): its layout alone would give a few hundred pixels.
        fc::FillScreenWhenMaximised(this);
        FormShow();
    }
}

void TARPreviewDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A resize in a fit mode may have changed the zoom, so the field is brought in line.
    ZoomEdit->SetValue(Preview->Zoom());
}

void TARPreviewDialog::ZoomEditChanged(int v) { Preview->SetZoom(v); }

void TARPreviewDialog::PreviewChangeView()
{
    // A spin box signals only when its value really changes, so a zoom that came from the field
    // does not come back round again.
    ZoomEdit->SetValue(Preview->Zoom());
    UpdateStatus();
}

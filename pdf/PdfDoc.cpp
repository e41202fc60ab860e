/*
 * Builds a PDF document in memory as a graph of objects and writes it out as a PDF file. NewDoc
 * creates the cross-reference table, header, trailer, catalog, info, an optional outline root and
 * the root page tree; every indirect object is numbered by its place in the cross-reference table,
 * which owns it. AddPage adds a page with its own resources and content stream and hands it to the
 * canvas, which appends text, line and image operators to that page and adds fonts and XObjects to
 * the page's resources the first time they are used. WriteDocument finishes the info, catalog,
 * fonts and outlines, then writes every object while recording its byte offset, then the
 * cross-reference table and the trailer, in pieces passed to a sink. SaveToBytes and SaveToStream
 * are the two sinks; NewDoc must run before pages, fonts or the canvas are used, and FreeDoc
 * discards everything.
 */
#include "PdfDoc.h"

#include <QBuffer>
#include <QFileDevice>
#include <cmath>
#include <cstring>
#include <functional>

#include "PdfFonts.h"
#include "platform/ClassRegistry.h"

using namespace fc::pdf;

namespace {
// Fixed-width decimal field for a cross-reference line, e.g. 17 at width 10 gives "0000000017". A
// negative value becomes all zeros so the field keeps its width. A longer number is not cut, so
// 123456 at width 5 stays six characters.
QByteArray ZeroPaddedInt(int Value, int Width)
{
    if (Value < 0)
        return QByteArray(Width, '0');
    return QByteArray::number(Value).rightJustified(Width, '0');
}
} // namespace

// ---------------------------------------------------------------- xref

TPdfXrefEntry::TPdfXrefEntry(TPdfObject* AValue) : Value(AValue)
{
    // An entry with an object is in use ("n") and takes that object's generation; a null entry is
    // a free one ("f").
    if (AValue) {
        EntryType = QStringLiteral("n");
        GenerationNumber = AValue->GenerationNumber();
    } else {
        EntryType = QStringLiteral("f");
    }
}

// The entry owns its object, so the cross-reference table frees every object added to it.
TPdfXrefEntry::~TPdfXrefEntry() { delete Value; }

QByteArray TPdfXrefEntry::AsString() const
{
    // Offset, generation and type, e.g. offset 1234, generation 0 gives "0000001234 00000 n";
    // WriteDocument adds the "\r\n" after it.
    return ZeroPaddedInt(ByteOffset, 10) + ' ' + ZeroPaddedInt(GenerationNumber, 5) + ' ' + EntryType.toLatin1();
}

TPdfXref::TPdfXref()
{
    // Entry 0 is the head of the free list, with generation 65535 and no object, so real objects
    // are numbered from 1.
    auto* free = new TPdfXrefEntry(nullptr);
    free->GenerationNumber = 65535;
    FArray.push_back(free);
}

TPdfXref::~TPdfXref()
{
    // Entries are freed last-added first.
    for (auto it = FArray.rbegin(); it != FArray.rend(); ++it)
        delete *it;
}

void TPdfXref::AddObject(TPdfObject* Object)
{
    // Only objects not yet numbered are accepted; anything else raises an error rather than being
    // numbered twice.
    if (!Object || Object->ObjectType() != otDirectObject)
        throw EPdfInvalidOperation(QStringLiteral("AddObject --wrong object type."));
    FArray.push_back(new TPdfXrefEntry(Object));
    // The object number is its index in the table, e.g. the first object added after the free head
    // gets 1.
    Object->SetObjectNumber(int(FArray.size()) - 1);
}

TPdfObject* TPdfXref::GetObject(int ObjectNumber)
{
    // Out of range gives null, and so does number 0, the free entry with no object.
    if (ObjectNumber < 0 || ObjectNumber >= int(FArray.size()))
        return nullptr;
    return FArray[size_t(ObjectNumber)]->Value;
}

TPdfXrefEntry* TPdfXref::Items(int Index) const
{
    // Unlike GetObject, a bad index raises an error.
    if (Index < 0 || Index >= int(FArray.size()))
        throw EListError::IndexOutOfBounds(Index);
    return FArray[size_t(Index)];
}

// Written first, so every recorded object offset counts these bytes.
void TPdfHeader::WriteToStream(QByteArray& Stream) const { Stream.append("%PDF-1.2 \r\n"); }

TPdfTrailer::TPdfTrailer(TPdfObjectMgr* ObjectMgr) : FAttributes(std::make_unique<TPdfDictionary>(ObjectMgr))
{
    // Placeholder; WriteDocument sets Size to the entry count just before the trailer is written.
    FAttributes->AddItem(QStringLiteral("Size"), new TPdfNumber(0));
}

void TPdfTrailer::WriteToStream(QByteArray& Stream)
{
    // XrefAddress must already hold the offset of the "xref" line, because it is written after
    // "startxref".
    Stream.append("trailer\r\n");
    FAttributes->WriteToStream(Stream);
    Stream.append("\r\nstartxref\r\n");
    Stream.append(QByteArray::number(XrefAddress));
    Stream.append("\r\n%%EOF\r\n");
}

// ---------------------------------------------------------------- wrappers

void TPdfInfo::SetCreationDate()
{
    Data()->AddItem(QStringLiteral("CreationDate"), new TPdfText(FormatPdfDate(QDateTime::currentDateTime())));
}

void TPdfInfo::SetModDate()
{
    // Stamped by WriteDocument at every save, so it shows the time of writing, while CreationDate
    // is set once by CreateInfo.
    Data()->AddItem(QStringLiteral("ModDate"), new TPdfText(FormatPdfDate(QDateTime::currentDateTime())));
}

void TPdfCatalog::SetPages(TPdfDictionary* Pages)
{
    // Anything that is not a Pages dictionary is silently ignored, leaving the catalog's Pages as
    // it was.
    if (GetTypeOf(Pages) == QLatin1String("Pages"))
        Data()->AddItem(QStringLiteral("Pages"), Pages);
}

void TPdfCatalog::SaveOpenAction()
{
    // With no open action, a value left from an earlier save is removed so that it is not written.
    if (OpenAction)
        Data()->AddItem(QStringLiteral("OpenAction"), OpenAction->GetValue(Data()->ObjectMgr()));
    else
        Data()->RemoveItem(QStringLiteral("OpenAction"));
}

TPdfArray* TPdfDestination::GetValue(TPdfObjectMgr* ObjectMgr) const
{
    // Indexed by DestinationType, so the order of the names must match the order of the
    // destination kinds.
    static const char* const kKinds[] = {"XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    // The array is [page /Kind operands...]; an unset coordinate is written as null, e.g. dtXYZ
    // with Left 100 and no Top or Zoom gives [page /XYZ 100 null null].
    auto* a = new TPdfArray(ObjectMgr);
    a->AddItem(FPage);
    a->AddItem(new TPdfName(QString::fromLatin1(kKinds[DestinationType])));
    auto coord = [a](const std::optional<int>& v) {
        a->AddItem(v ? static_cast<TPdfObject*>(new TPdfNumber(*v)) : new TPdfNull);
    };
    switch (DestinationType) {
    case dtXYZ:
        coord(Left);
        coord(Top);
        a->AddItem(Zoom ? static_cast<TPdfObject*>(new TPdfReal(*Zoom)) : new TPdfNull);
        break;
    case dtFitH:
    case dtFitBH: coord(Top); break;
    case dtFitV:
    case dtFitBV: coord(Left); break;
    case dtFitR:
        coord(Left);
        coord(Bottom);
        coord(Right);
        coord(Top);
        break;
    case dtFit:
    case dtFitB: break;
    }
    return a;
}

// ---------------------------------------------------------------- outlines

TPdfOutlineEntry::TPdfOutlineEntry(TPdfDoc* Doc) : FDoc(Doc)
{
    // The entry's dictionary is numbered at once so that the parent, siblings and children can
    // refer to it.
    auto* dict = new TPdfDictionary(Doc->ObjectMgr());
    Doc->ObjectMgr()->AddObject(dict);
    SetData(dict);
}

TPdfOutlineEntry* TPdfOutlineEntry::CreateEntry(TPdfOutlineEntry* Parent)
{
    // An entry always hangs under an existing parent.
    if (!Parent)
        throw Exception(QStringLiteral("CreateEntry --invalid parent."));
    auto* e = new TPdfOutlineEntry(Parent->FDoc);
    // The document takes ownership of the wrapper.
    Parent->FDoc->AddWrapper(e);
    e->FParent = Parent;
    // Appended as the last child in a doubly linked sibling list, e.g. with child A already
    // present, the new B gets Prev = A, A gets Next = B, and the parent's Last becomes B.
    e->FPrev = Parent->FLast;
    if (Parent->FLast)
        Parent->FLast->FNext = e;
    else
        Parent->FFirst = e;
    Parent->FLast = e;
    return e;
}

int TPdfOutlineEntry::VisibleDescendants() const
{
    int n = 0;
    // Counts each child, plus the visible descendants of each opened child, e.g. two children, the
    // first opened with three closed children, gives 2 + 3 = 5.
    for (const TPdfOutlineEntry* c = FFirst; c; c = c->FNext)
        n += 1 + (c->Opened ? c->VisibleDescendants() : 0);
    return n;
}

void TPdfOutlineEntry::SetLink(const QString& Key, TPdfOutlineEntry* Entry)
{
    // A missing link is removed so that no stale reference from an earlier save remains.
    if (Entry)
        Data()->AddItem(Key, Entry->Data());
    else
        Data()->RemoveItem(Key);
}

void TPdfOutlineEntry::Save()
{
    const int count = VisibleDescendants();
    // A closed entry writes its count negated, so a reader knows how many lines opening it would
    // show.
    Data()->AddItem(QStringLiteral("Count"), new TPdfNumber(Opened ? count : -count));
    Data()->AddItem(QStringLiteral("Title"), new TPdfText(Title));
    if (Dest)
        Data()->AddItem(QStringLiteral("Dest"), Dest->GetValue(Data()->ObjectMgr()));
    else
        Data()->RemoveItem(QStringLiteral("Dest"));
    SetLink(QStringLiteral("First"), FFirst);
    SetLink(QStringLiteral("Last"), FLast);
    SetLink(QStringLiteral("Prev"), FPrev);
    SetLink(QStringLiteral("Next"), FNext);
    // Readers need the way back up the tree.
    SetLink(QStringLiteral("Parent"), FParent);
    // Saves the first child, and then the next sibling, recursively, so the recursion goes as deep
    // as the total number of children and siblings.
    if (FFirst)
        FFirst->Save();
    if (FNext)
        FNext->Save();
}

TPdfOutlineRoot* TPdfOutlineRoot::CreateRoot(TPdfDoc* Doc)
{
    // The root is always open, and its Count stays 0 until Save counts the tree.
    auto* r = new TPdfOutlineRoot(Doc);
    Doc->AddWrapper(r);
    r->Opened = true;
    r->Data()->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Outlines")));
    r->Data()->AddItem(QStringLiteral("Count"), new TPdfNumber(0));
    return r;
}

void TPdfOutlineRoot::Save()
{
    // The root has no parent or siblings, so only Count, First and Last are written.
    Data()->AddItem(QStringLiteral("Count"), new TPdfNumber(VisibleDescendants()));
    SetLink(QStringLiteral("First"), FFirst);
    SetLink(QStringLiteral("Last"), FLast);
    if (FFirst)
        FFirst->Save();
}

namespace fc::pdf {

void AddStrElements(TPdfDictionary* Dictionary, const TPDF_STR_TBL* Table, int Count)
{
    // Each row becomes a Name value under its key.
    for (int i = 0; i < Count; ++i)
        Dictionary->AddItem(QString::fromLatin1(Table[i].KEY), new TPdfName(QString::fromLatin1(Table[i].VAL)));
}

void AddIntElements(TPdfDictionary* Dictionary, const TPDF_INT_TBL* Table, int Count)
{
    // Each row becomes a Number value under its key.
    for (int i = 0; i < Count; ++i)
        Dictionary->AddItem(QString::fromLatin1(Table[i].KEY), new TPdfNumber(Table[i].VAL));
}

} // namespace fc::pdf

// ---------------------------------------------------------------- document

TPdfDoc::TPdfDoc() : FCanvas(std::make_unique<TPdfCanvas>(this)) {}

TPdfDoc::~TPdfDoc() { FreeDoc(); }

void TPdfDoc::NewDoc()
{
    // Starting a new document discards any earlier one.
    FreeDoc();
    FXref = std::make_unique<TPdfXref>();
    FFileHeader = std::make_unique<TPdfHeader>();
    // The trailer, array and dictionaries get the cross-reference table as their object manager,
    // so it must come first.
    FTrailer = std::make_unique<TPdfTrailer>(FXref.get());
    FXObjectList = std::make_unique<TPdfArray>(FXref.get());
    // The catalog must exist before the outline root and the page tree, which both link into it.
    // Numbering follows this order: catalog 1, outline root 2 when outlines are used, then info,
    // then the root pages.
    CreateCatalog();
    if (UseOutlines) {
        FOutlineRoot = TPdfOutlineRoot::CreateRoot(this);
        FCatalog->Data()->AddItem(QStringLiteral("Outlines"), FOutlineRoot->Data());
    }
    CreateInfo();
    FRootPages = CreatePages(nullptr);
    FCatalog->SetPages(FRootPages);
    FHasDoc = true;
}

void TPdfDoc::CreateCatalog()
{
    auto* dict = new TPdfDictionary(FXref.get());
    FXref->AddObject(dict);
    dict->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Catalog")));
    // The catalog is the trailer's Root.
    FTrailer->Attributes()->AddItem(QStringLiteral("Root"), dict);
    FCatalog = new TPdfCatalog;
    FCatalog->SetData(dict);
    // The wrapper is owned by FObjectList and is freed by FreeDoc.
    FObjectList.push_back(FCatalog);
}

void TPdfDoc::CreateInfo()
{
    auto* dict = new TPdfDictionary(FXref.get());
    FXref->AddObject(dict);
    dict->AddItem(QStringLiteral("Producer"), new TPdfText(QStringLiteral("PdfWriter version 0.9")));
    FTrailer->Attributes()->AddItem(QStringLiteral("Info"), dict);
    FInfo = new TPdfInfo;
    FInfo->SetData(dict);
    FObjectList.push_back(FInfo);
    // The creation date is stamped once, when the document is made.
    FInfo->SetCreationDate();
}

TPdfDictionary* TPdfDoc::CreatePages(TPdfDictionary* Parent)
{
    auto* dict = new TPdfDictionary(FXref.get());
    FXref->AddObject(dict);
    dict->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Pages")));
    dict->AddItem(QStringLiteral("Kids"), new TPdfArray(FXref.get()));
    dict->AddItem(QStringLiteral("Count"), new TPdfNumber(0));
    // Under a Pages parent the new node becomes that parent's kid; otherwise it becomes the
    // catalog's page root.
    if (Parent && GetTypeOf(Parent) == QLatin1String("Pages"))
        AddKid(Parent, dict);
    else
        FCatalog->SetPages(dict);
    return dict;
}

void TPdfDoc::FreeDoc()
{
    // Without a document there is nothing to free, so calling this twice does no harm.
    if (!FHasDoc)
        return;
    FXObjectList.reset();
    FXObjectIndex.clear();
    // Fonts and wrappers are deleted before the cross-reference table, which deletes the PDF
    // objects they refer to.
    for (auto it = FFontList.rbegin(); it != FFontList.rend(); ++it)
        delete *it;
    FFontList.clear();
    for (auto it = FObjectList.rbegin(); it != FObjectList.rend(); ++it)
        delete *it;
    FObjectList.clear();
    FXref.reset();
    FFileHeader.reset();
    FTrailer.reset();
    FCatalog = nullptr;
    FInfo = nullptr;
    FOutlineRoot = nullptr;
    FRootPages = nullptr;
    // The canvas's page and contents pointers point into the freed objects, so they are dropped.
    FCanvas->ForgetPage();
    FHasDoc = false;
}

void TPdfDoc::AddKid(TPdfDictionary* Parent, TPdfDictionary* Kid)
{
    TPdfArray* kids = Parent->ArrayByName(QStringLiteral("Kids"));
    kids->AddItem(Kid);
    // Count is the number of direct kids, e.g. the third page added gives Count 3; pages nested in
    // subtrees are not counted.
    Parent->AddItem(QStringLiteral("Count"), new TPdfNumber(kids->ItemCount()));
}

TPdfDictionary* TPdfDoc::GetResource(TPdfDictionary* Page, const QString& Key) const
{
    TPdfDictionary* res = Page->DictionaryByName(QStringLiteral("Resources"));
    // Null when the page has no Resources or no dictionary under Key.
    return res ? res->DictionaryByName(Key) : nullptr;
}

void TPdfDoc::AddPage()
{
    // Requires NewDoc, which sets the root pages.
    if (!FRootPages)
        throw EPdfInvalidOperation(QStringLiteral("AddPage --current pages null."));
    auto* page = new TPdfDictionary(FXref.get());
    FXref->AddObject(page);
    // Every page goes straight under the root page tree.
    AddKid(FRootPages, page);

    page->AddItem(QStringLiteral("Type"), new TPdfName(QStringLiteral("Page")));
    page->AddItem(QStringLiteral("Parent"), FRootPages);
    page->AddItem(QStringLiteral("MediaBox"),
                  TPdfArray::CreateNumArray(FXref.get(), {0, 0, DefaultPageWidth, DefaultPageHeight}));

    // Each page carries its own direct resource dictionary, with empty Font and XObject entries
    // that the canvas fills as they are used, so a font used on two pages is listed on both.
    auto* res = new TPdfDictionary(FXref.get());
    res->AddItem(QStringLiteral("Font"), new TPdfDictionary(FXref.get()));
    res->AddItem(QStringLiteral("XObject"), new TPdfDictionary(FXref.get()));
    auto* procSet = new TPdfArray(FXref.get());
    procSet->AddItem(new TPdfName(QStringLiteral("PDF")));
    procSet->AddItem(new TPdfName(QStringLiteral("Text")));
    procSet->AddItem(new TPdfName(QStringLiteral("ImageC")));
    res->AddItem(QStringLiteral("ProcSet"), procSet);
    page->AddItem(QStringLiteral("Resources"), res);

    // The content stream is numbered so that the page can refer to it indirectly.
    auto* contents = new TPdfStream(FXref.get());
    FXref->AddObject(contents);
    page->AddItem(QStringLiteral("Contents"), contents);

    // The canvas first stores the text state of the page it is leaving, then moves to this one.
    FCanvas->SetPage(page);
}

TPdfCanvas* TPdfDoc::GetCanvas() const
{
    if (!FHasDoc)
        throw EPdfInvalidOperation(QStringLiteral("GetCanvas --Document is null"));
    return FCanvas.get();
}

TPdfFont* TPdfDoc::GetFont(const QString& Name)
{
    if (!FHasDoc)
        throw EPdfInvalidOperation(QStringLiteral("GetFont --document is null."));
    // Linear search by name, so each font is created once per document.
    for (TPdfFont* f : FFontList) {
        if (f->Name() == Name)
            return f;
    }
    return CreateFont(Name);
}

TPdfFont* TPdfDoc::CreateFont(const QString& Name)
{
    // The font's class is looked up in the class registry by the font name.
    const TPdfFontClass cls = fc::FindClass<TPdfFontClass>(Name);
    TPdfFont* font = cls(FXref.get(), Name);
    // Resource names follow creation order: the first font is F0, the second F1.
    font->Data()->AddItem(QStringLiteral("Name"), new TPdfName(QStringLiteral("F%1").arg(FFontList.size())));
    FFontList.push_back(font);
    return font;
}

TPdfXObject* TPdfDoc::GetXObject(const QString& Name) const
{
    // Every XObject of the list is in the index under the "Name" it got
    // when it joined; registration refuses a name already taken.
    return FXObjectIndex.value(Name, nullptr);
}

void TPdfDoc::RegisterXObject(TPdfXObject* Object, const QString& Name)
{
    if (!Object)
        throw EPdfInvalidValue(QStringLiteral("RegisterXObject --AObject is null"));
    if (GetTypeOf(Object->Attributes()) != QLatin1String("XObject"))
        throw EPdfInvalidValue(QStringLiteral("RegisterXObject --not XObject"));
    // An object that is not yet indirect is numbered here.
    if (Object->ObjectType() != otIndirectObject)
        FXref->AddObject(Object);
    // An object that already has a Name is left as it is: it is not added to the list or index
    // again, and the Name given to this call is ignored.
    if (!Object->Attributes()->ValueByName(QStringLiteral("Name"))) {
        if (GetXObject(Name))
            throw EPdfInvalidValue(QStringLiteral("RegisterXObject --dupulicate name: %1").arg(Name));
        FXObjectList->AddItem(Object);
        Object->Attributes()->AddItem(QStringLiteral("Name"), new TPdfName(Name));
        FXObjectIndex.insert(Name, Object);
    }
}

void TPdfDoc::AddXObject(const QString& Name, TPdfImage* Image)
{
    // Names are checked before anything is numbered, so a duplicate leaves the document unchanged.
    if (GetXObject(Name))
        throw Exception(QStringLiteral("AddImage --the image named %1 is already exists..").arg(Name));
    if (!Image || !Image->Attributes() || GetTypeOf(Image->Attributes()) != QLatin1String("XObject")) {
        throw Exception(QStringLiteral("AddImage --the image is not valid TPdfImage.."));
    }
    // Only XObjects whose Subtype is Image are accepted.
    TPdfName* subtype = Image->Attributes()->NameByName(QStringLiteral("Subtype"));
    if (!subtype || subtype->Value() != QLatin1String("Image"))
        throw Exception(QStringLiteral("AddImage --the image is not valid TPdfImage.."));
    FXref->AddObject(Image);
    RegisterXObject(Image, Name);
}

void TPdfDoc::WriteDocument(const std::function<void(QByteArray&)>& Flush)
{
    if (!FHasDoc)
        throw EPdfInvalidOperation(QStringLiteral("SaveToStream --there is no document to save."));
    // Called for its check alone: it raises an error when no page was ever added, before anything
    // is written.
    FCanvas->GetPage();

    FInfo->SetModDate();
    FCatalog->SaveOpenAction();
    // Each font is finished before writing, since fonts are written like any other object.
    for (TPdfFont* font : FFontList)
        font->BeforeSave();
    if (FOutlineRoot)
        FOutlineRoot->Save();

    // The file goes out in pieces of about this size, so that a long
    // document is never held, or copied, whole a second time; small pieces
    // reuse the same memory rather than fresh pages for every piece.
    constexpr qsizetype kPiece = 32 * 1024;
    QByteArray out;
    qint64 flushed = 0;
    auto position = [&] { return flushed + out.size(); };
    // A piece is passed on only after a whole object or cross-reference line, so one piece can
    // exceed kPiece by up to one object's size. The buffer is emptied after Flush returns, so a
    // sink must use or copy the bytes during the call.
    auto flushFull = [&] {
        if (out.size() >= kPiece) {
            flushed += out.size();
            Flush(out);
            out.resize(0);
        }
    };
    FFileHeader->WriteToStream(out);
    // Entry 0 is the free head with no object, so writing starts at 1; each offset is taken just
    // before its object is written.
    for (int i = 1; i < FXref->ItemCount(); ++i) {
        TPdfXrefEntry* e = FXref->Items(i);
        e->ByteOffset = int(position());
        e->Value->WriteIndirectToStream(out);
        flushFull();
    }
    // The table starts where the last object ends.
    FTrailer->XrefAddress = int(position());
    // A single subsection from object 0 that covers all entries.
    out.append("xref\r\n0 ");
    out.append(QByteArray::number(FXref->ItemCount()));
    out.append("\r\n");
    for (int i = 0; i < FXref->ItemCount(); ++i) {
        out.append(FXref->Items(i)->AsString());
        out.append("\r\n");
        flushFull();
    }
    // Size counts the free entry 0 too.
    FTrailer->Attributes()->NumberByName(QStringLiteral("Size"))->SetValue(FXref->ItemCount());
    FTrailer->WriteToStream(out);
    // The remainder, always including the trailer, goes out in a final call.
    Flush(out);
}

QByteArray TPdfDoc::SaveToBytes()
{
    QByteArray bytes;
    // Each piece is appended to one growing array, so the whole file ends up in memory.
    WriteDocument([&bytes](QByteArray& piece) { bytes.append(piece); });
    return bytes;
}

void TPdfDoc::SaveToStream(QIODevice& Stream)
{
    // Any short write, seek or resize failure raises an error with the device's message.
    auto fail = [&Stream] {
        throw EFileError(QStringLiteral("SaveToStream --cannot write the document: %1").arg(Stream.errorString()));
    };
    qint64 written = 0;
    bool started = false;
    WriteDocument([&](QByteArray& piece) {
        // The device is moved to its start only once there is a document.
        if (!started) {
            started = true;
            // Since the first piece arrives only after the checks in WriteDocument, a document
            // that fails early leaves the device untouched.
            if (!Stream.isSequential() && !Stream.seek(0))
                fail();
        }
        if (Stream.write(piece) != piece.size())
            fail();
        // Counts the bytes of this document, used below to cut off anything beyond it.
        written += piece.size();
    });
    // A shorter document written over a longer one must not keep its tail.
    if (auto* file = qobject_cast<QFileDevice*>(&Stream)) {
        if (!file->flush())
            fail();
        if (file->size() > written && !file->resize(written))
            fail();
    } else if (auto* buffer = qobject_cast<QBuffer*>(&Stream)) {
        // Only files and QBuffer are trimmed; other devices keep whatever follows the written
        // bytes.
        if (buffer->buffer().size() > written)
            buffer->buffer().truncate(written);
    }
}

// ---------------------------------------------------------------- canvas

void TPdfCanvasAttribute::SetWordSpace(float Value)
{
    // Negative spacing is refused; any value from 0 up is accepted.
    if (Value < 0)
        throw EPdfInvalidValue(QStringLiteral("SetWordSpace --invalid word space"));
    if (Value != FWordSpace)
        FWordSpace = Value;
}

void TPdfCanvasAttribute::SetCharSpace(float Value)
{
    // Character spacing is limited to -30 through 300.
    if (Value < -30 || Value > 300)
        throw EPdfInvalidValue(QStringLiteral("SetCharSpace --invalid char space"));
    if (Value != FCharSpace)
        FCharSpace = Value;
}

void TPdfCanvasAttribute::SetFontSize(float Value)
{
    if (!FontSizeInRange(Value))
        throw EPdfInvalidValue(QStringLiteral("SetFontSize --invalid font size"));
    if (Value != FFontSize)
        FFontSize = Value;
}

void TPdfCanvasAttribute::SetHorizontalScaling(quint16 Value)
{
    // Horizontal scaling is a percentage from 10 to 300; 100 means unscaled.
    if (Value < 10 || Value > 300)
        throw EPdfInvalidValue(QStringLiteral("SetHorizontalScaling --invalid horizontal scaling"));
    if (Value != FHorizontalScaling)
        FHorizontalScaling = Value;
}

void TPdfCanvasAttribute::SetLeading(float Value)
{
    if (Value < 0 || Value > 300)
        throw EPdfInvalidValue(QStringLiteral("SetLeading --invalid leading"));
    if (Value != FLeading)
        FLeading = Value;
}

void TPdfCanvasAttribute::SetTabStops(float Value)
{
    // Written as a negated test so that NaN is refused along with negatives; 0 turns tab stops
    // off.
    if (!(Value >= 0))
        throw EPdfInvalidValue(QStringLiteral("SetTabStops --invalid tab stops"));
    FTabStops = Value;
}

// Width in user units of the character at 1-based Pos, drawn at X; Len is the end of the text, and
// only the last character skips word spacing.
float TPdfCanvasAttribute::Advance(const QString& Text, int Pos, int Len, float X) const
{
    static const QString kBlank(QStringLiteral(" "));
    const bool tab = Text.at(Pos - 1) == u'\t';
    if (tab && FTabStops > 0) {
        // To the next stop: a TAB that starts on one goes on to the next,
        // so that it always shows as a gap. A start that the sums of
        // single-precision widths leave a hair short of a stop is on it.
        return (std::floor(X / FTabStops + 1e-4f) + 1) * FTabStops - X;
    }
    // Without tab stops a TAB is drawn as a blank.
    float w = float(tab ? FFont->GetCharWidth(kBlank, 1) : FFont->GetCharWidth(Text, Pos)) * FFontSize / 1000;
    if (FHorizontalScaling != 100)
        w = float(FHorizontalScaling) * w / 100;
    // Character spacing is added only to glyphs with width, so a zero-width glyph stays zero.
    if (w > 0)
        w = w + FCharSpace;
    else
        w = 0;
    if ((tab || Text.at(Pos - 1) == QLatin1Char(' ')) && FWordSpace > 0 && Pos != Len)
        w = w + FWordSpace;
    return w;
}

// Counts the characters of [From, To) that fit in Width, stopping at the first that overflows;
// Totals receives the running width after each character that fits. Tab positions are measured
// from From.
int TPdfCanvasAttribute::MeasureText(const QString& Text, qsizetype From, qsizetype To, float Width,
                                     std::vector<float>* Totals) const
{
    if (!FFont)
        throw EPdfInvalidOperation(QStringLiteral("MeasureText --no font is selected"));
    float total = 0;
    int count = 0;
    // To acts as the text's end, so the last character of the range gets no word spacing even when
    // more text follows it.
    const int len = int(To);
    for (int i = int(From) + 1; i <= len; ++i) {
        total = total + Advance(Text, i, len, total);
        if (total > Width)
            break;
        ++count;
        if (Totals)
            Totals->push_back(total);
    }
    return count;
}

// How many of up to Max blanks fit after Before within Width; -1 when Before already overflows.
int TPdfCanvasAttribute::BlanksAfter(float Before, float Width, int Max) const
{
    if (!FFont)
        throw EPdfInvalidOperation(QStringLiteral("MeasureText --no font is selected"));
    if (Before > Width)
        return -1;
    // A blank is as wide wherever it stands; the last one of the text is
    // its last character.
    static const QString kBlanks(QStringLiteral("  "));
    // Pos 1 of a length of 2 is not the last character, so this width includes word spacing; at k
    // == Max a length of 1 makes the blank the last character, so word spacing is left out.
    const float blank = Advance(kBlanks, 1, 2, 0);
    float total = Before;
    int count = 0;
    for (int k = 1; k <= Max; ++k) {
        total = total + (k == Max ? Advance(kBlanks, 1, 1, 0) : blank);
        if (total > Width)
            break;
        ++count;
    }
    return count;
}

TPdfCanvas::TPdfCanvas(TPdfDoc* OwnerDoc) : FOwnerDoc(OwnerDoc), FAttr(std::make_unique<TPdfCanvasAttribute>()) {}

namespace {
// Bytes added at the end of a page's content, without the general insert
// that QByteArray::append goes through.
void AppendBytes(QByteArray& Out, const char* Data, qsizetype Size)
{
    // Grows the array once and copies the bytes in.
    const qsizetype at = Out.size();
    Out.resize(at + Size);
    std::memcpy(Out.data() + at, Data, size_t(Size));
}
} // namespace

void TPdfCanvas::WriteContent(QByteArrayView S)
{
    // Without a page and its content stream the bytes are dropped silently.
    if (FCurrentPage && FContents)
        AppendBytes(FContents->Stream(), S.data(), S.size());
}

void TPdfCanvas::SaveGraphicsState() { WriteContent("q\n"); }
void TPdfCanvas::RestoreGraphicsState() { WriteContent("Q\n"); }

void TPdfCanvas::WriteOperator(std::initializer_list<double> Operands, const char* Operator)
{
    // The operands are formatted even without a page, so that a value that
    // cannot be written fails the same way whether or not a page is set.
    QByteArray& out = FCurrentPage && FContents ? FContents->Stream() : FScratch;
    // A page holds thousands of these lines: each is put together here and
    // appended at once.
    char line[256];
    const size_t opLength = std::strlen(Operator);
    // Fast path: at most 8 operands and a short operator are assembled in the stack line, then
    // appended in one copy.
    if (Operands.size() <= 8 && opLength <= 32) {
        char* p = line;
        for (double v : Operands) {
            p = PutPdfOperand(p, v);
            // PutPdfOperand gives null when it cannot format a value; the fast path then appends
            // nothing and the slow path below redoes the line.
            if (!p)
                break;
            *p++ = ' ';
        }
        if (p) {
            std::memcpy(p, Operator, opLength);
            p += opLength;
            *p++ = '\n';
            AppendBytes(out, line, p - line);
            // Scratch output is discarded each time, so it never grows.
            FScratch.resize(0);
            return;
        }
    }
    const qsizetype start = out.size();
    try {
        for (double v : Operands) {
            AppendPdfOperand(out, v);
            out.append(' ');
        }
    } catch (...) {
        // A value that fails mid-line leaves no partial line behind in the page content.
        out.truncate(start);
        throw;
    }
    out.append(Operator);
    out.append('\n');
    FScratch.resize(0);
}

void TPdfCanvas::ConcatMatrix(double A, double B, double C, double D, double E, double F)
{
    // Sets the current transformation matrix; DrawXObject uses it to stretch the unit square to
    // the image's size and place.
    WriteOperator({A, B, C, D, E, F}, "cm");
}

void TPdfCanvas::SetLineWidth(double W) { WriteOperator({W}, "w"); }
void TPdfCanvas::MoveTo(double X, double Y) { WriteOperator({X, Y}, "m"); }
void TPdfCanvas::LineTo(double X, double Y) { WriteOperator({X, Y}, "l"); }
void TPdfCanvas::Stroke() { WriteContent("S\n"); }

// Resource names are written escaped, as in the resource dictionaries, so
// that operator and resource always match.
void TPdfCanvas::SelectFont(const QString& ResourceName, double Size)
{
    // Tf selects the font resource and its size for the text that follows.
    WriteContent('/' + EscapeName(ToWinAnsi(ResourceName)) + ' ' + FloatToPdfStr(Size) + " Tf\n");
}

void TPdfCanvas::BeginText() { WriteContent("BT\n"); }
void TPdfCanvas::EndText() { WriteContent("ET\n"); }

void TPdfCanvas::MoveTextPoint(double X, double Y) { WriteOperator({X, Y}, "Td"); }

void TPdfCanvas::ShowText(const QString& Text, qsizetype TabOrigin)
{
    // A soft hyphen only marks where a word may be hyphenated: the screen
    // shows nothing for it, and neither does the page.
    QString shown = Text;
    shown.remove(QChar(0x00AD));
    const qsizetype n = shown.size();
    // A text with a letter that only the companion draws is drawn in the
    // companion whole, with one change of font.
    TPdfType1Font* companion = CompanionFor(shown);
    // A text without TAB goes out as one run.
    if (!shown.contains(u'\t'))
        return ShowRun(shown, companion);
    // Without a font or tab stops, each TAB is drawn as a blank.
    if (!FAttr->Font() || FAttr->TabStops() <= 0)
        return ShowRun(shown.replace(u'\t', u' '), companion);
    // Each TAB moves the text on to the next tab stop, counted from the
    // character at TabOrigin, as the same line is laid out on the screen.
    const int len = int(n);
    float x = 0;
    // X starts at minus the width of the first TabOrigin characters, so the character at TabOrigin
    // sits at 0, e.g. a TabOrigin of 0 counts stops from the start of the text.
    for (qsizetype i = 0; i < qMin(TabOrigin, n); ++i)
        x -= FAttr->Advance(shown, int(i) + 1, len, 0);
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // For a TAB, w is the gap to the next stop, which ShowTab then draws.
        const float w = FAttr->Advance(shown, int(i) + 1, len, x);
        x += w;
        if (shown.at(i) != u'\t')
            continue;
        if (i > start)
            ShowRun(shown.mid(start, i - start), companion);
        ShowTab(w, companion);
        start = i + 1;
    }
    if (start < n)
        ShowRun(shown.mid(start), companion);
}

TPdfType1Font* TPdfCanvas::CompanionFor(const QString& Text) const
{
    // A companion is only used while drawing on a page with contents.
    if (!FCurrentPage || !FContents)
        return nullptr;
    auto* font = dynamic_cast<TPdfType1Font*>(FAttr->Font());
    // Only Type1 fonts have companions, and only when the text needs one.
    return font && font->NeedsCompanion(Text) ? font : nullptr;
}

void TPdfCanvas::SelectShownFont(TPdfType1Font* Companion)
{
    const Shown want = Companion ? Shown::Companion : Shown::Own;
    // FShown is the font that the content last selected; after SetPage it is Unknown, so the first
    // run on a page always writes its Tf.
    if (FShown == want || !FCurrentPage || !FContents || !FAttr->Font())
        return;
    if (Companion) {
        // The companion is added to this page's font resources the first time it is used there.
        const QString& name = Companion->UseCompanion(FOwnerDoc->ObjectMgr());
        TPdfDictionary* fonts = FOwnerDoc->GetResource(GetPage(), QStringLiteral("Font"));
        if (fonts && !fonts->ValueByName(name))
            fonts->AddItem(name, Companion->CompanionData());
        SelectFont(name, FAttr->FontSize());
    } else {
        TPdfName* resName = FAttr->Font()->Data()->NameByName(QStringLiteral("Name"));
        // Switches back to the font's own resource name at the current size.
        SelectFont(resName ? resName->Value() : QString(), FAttr->FontSize());
    }
    FShown = want;
}

// A TAB as a blank, so that a reader copying the text finds the words
// apart, moved on to where the TAB ends (the content sets no character or
// word spacing, so the blank advances by its glyph's width alone).
void TPdfCanvas::ShowTab(float Width, TPdfType1Font* Companion)
{
    SelectShownFont(Companion);
    QByteArray blankShown = "( )";
    // With a companion, the blank is drawn as its glyph number in hex, like the text around it.
    if (Companion && FContents) {
        blankShown = "<";
        Companion->AppendCompanionGlyphs(blankShown, QStringLiteral(" "));
        blankShown += '>';
    }
    const float size = FAttr->FontSize();
    if (size <= 0) {
        // With no usable size the gap cannot be computed, so only the blank is drawn.
        WriteContent(blankShown + " Tj\n");
        return;
    }
    // In thousandths of the font size, as the widths are.
    const int blank = FAttr->Font()->GetCharWidth(QStringLiteral(" "), 1);
    // In TJ a number moves the next position left by that many thousandths, so blank width minus
    // the gap moves on by exactly the gap, e.g. blank 278, gap 20, size 10: 278 - 2000 = -1722,
    // and 2.78 + 17.22 = 20.
    WriteContent('[' + blankShown + ' ' + QByteArray::number(blank - qRound(1000 * Width / size)) + "] TJ\n");
}

void TPdfCanvas::ShowRun(const QString& Text, TPdfType1Font* Companion)
{
    SelectShownFont(Companion);
    // Companion is only non-null when there is a page with contents, so the stream is used without
    // a check.
    if (Companion) {
        // Glyph numbers, written straight into the content.
        QByteArray& out = FContents->Stream();
        out.append('<');
        Companion->AppendCompanionGlyphs(out, Text);
        out.append("> Tj\n", 5);
    } else if (HasMultiByteChar(Text)) {
        WriteContent('<' + StrToHex(ToWinAnsi(Text)) + "> Tj\n");
    } else if (FCurrentPage && FContents) {
        QByteArray& out = FContents->Stream();
        out.append('(');
        AppendEscapedWinAnsi(out, Text);
        out.append(") Tj\n", 5);
    }
}

// Do paints the named XObject into the current matrix.
void TPdfCanvas::PaintXObject(const QString& Name) { WriteContent('/' + EscapeName(ToWinAnsi(Name)) + " Do\n"); }

TPdfDictionary* TPdfCanvas::GetPage() const
{
    // Raises an error rather than return null when there is no current page.
    if (!FCurrentPage)
        throw EPdfInvalidOperation(QStringLiteral("GetPage --the Page is nil"));
    return FCurrentPage;
}

// Clears every pointer into the document, so that nothing stale survives FreeDoc.
void TPdfCanvas::ForgetPage()
{
    FCurrentPage = nullptr;
    FContents = nullptr;
    FAttr->SetFont(nullptr);
    FShown = Shown::Own;
}

void TPdfCanvas::SetPage(TPdfDictionary* Page)
{
    // The text state of the page being left is stored on it as internal items, so that it can be
    // restored if that page is set again.
    if (FCurrentPage) {
        if (FAttr->Font())
            FCurrentPage->AddInternalItem(QStringLiteral("_Font"), new TPdfName(FAttr->Font()->Name()));
        FCurrentPage->AddInternalItem(QStringLiteral("_Font_Size"), new TPdfReal(FAttr->FontSize()));
        FCurrentPage->AddInternalItem(QStringLiteral("_Word_Space"), new TPdfReal(FAttr->WordSpace()));
        FCurrentPage->AddInternalItem(QStringLiteral("_Char_Space"), new TPdfReal(FAttr->CharSpace()));
        FCurrentPage->AddInternalItem(QStringLiteral("_HScalling"), new TPdfNumber(FAttr->HorizontalScaling()));
        FCurrentPage->AddInternalItem(QStringLiteral("_Leading"), new TPdfReal(FAttr->Leading()));
    }
    FCurrentPage = Page;
    // Null when the page's Contents is not a stream, and then all drawing on this page is dropped.
    FContents = dynamic_cast<TPdfStream*>(Page->ValueByName(QStringLiteral("Contents")));

    // The page's content selects its own fonts.
    FShown = Shown::Unknown;
    // A page that was left before gets back its stored font and spacing; the font is selected in
    // the content again on the next run.
    if (TPdfName* font = Page->NameByName(QStringLiteral("_Font"))) {
        FAttr->SetFont(FOwnerDoc->GetFont(font->Value()));
        auto real = [Page](const char* key) {
            TPdfReal* r = Page->RealByName(QString::fromLatin1(key));
            return r ? float(r->Value()) : 0.0f;
        };
        FAttr->SetFontSize(real("_Font_Size"));
        FAttr->SetWordSpace(real("_Word_Space"));
        FAttr->SetCharSpace(real("_Char_Space"));
        // Without a stored scaling, the current scaling is kept.
        if (TPdfNumber* h = Page->NumberByName(QStringLiteral("_HScalling")))
            FAttr->SetHorizontalScaling(quint16(h->Value()));
        FAttr->SetLeading(real("_Leading"));
    } else {
        // The font is cleared first, so SetFont cannot take its early return and the new page
        // always gets its own font resource and Tf.
        FAttr->SetFont(nullptr);
        SetFont(QStringLiteral("Arial"), 10);
        FAttr->SetCharSpace(0);
        FAttr->SetWordSpace(0);
        FAttr->SetHorizontalScaling(100);
        FAttr->SetLeading(0);
    }
}

void TPdfCanvas::SetFont(const QString& Name, float Size)
{
    // Refuse a bad size before anything is written or selected.
    if (!TPdfCanvasAttribute::FontSizeInRange(Size))
        throw EPdfInvalidValue(QStringLiteral("SetFontSize --invalid font size"));
    TPdfFont* font = FOwnerDoc->GetFont(Name);
    // The same font at the same size changes nothing.
    if (font == FAttr->Font() && Size == FAttr->FontSize())
        return;
    TPdfName* resName = font->Data()->NameByName(QStringLiteral("Name"));
    const QString name = resName ? resName->Value() : QString();
    // GetPage raises an error when there is no current page.
    TPdfDictionary* fonts = FOwnerDoc->GetResource(GetPage(), QStringLiteral("Font"));
    // A font is added to a page's resources only once.
    if (fonts && !fonts->ValueByName(name))
        fonts->AddItem(name, font->Data());
    if (FContents) {
        SelectFont(name, Size);
        FShown = Shown::Own;
    }
    FAttr->SetFont(font);
    FAttr->SetFontSize(Size);
}

// Each call is its own BT/ET block, so X and Y are absolute: the text position starts at the
// origin with each BT.
void TPdfCanvas::TextOut(double X, double Y, const QString& Text, qsizetype TabOrigin)
{
    BeginText();
    MoveTextPoint(X, Y);
    ShowText(Text, TabOrigin);
    EndText();
}

void TPdfCanvas::DrawXObject(double X, double Y, double Width, double Height, const QString& Name)
{
    // The name must have been registered with the document, or an error is raised before anything
    // is written.
    TPdfXObject* x = FOwnerDoc->GetXObject(Name);
    if (!x)
        throw EPdfInvalidValue(QStringLiteral("DrawXObject --XObject not found: %1").arg(Name));
    TPdfDictionary* xobjects = FOwnerDoc->GetResource(GetPage(), QStringLiteral("XObject"));
    // The XObject is listed in the page resources under the name the caller used, once per page.
    if (xobjects && !xobjects->ValueByName(Name))
        xobjects->AddItem(Name, x);
    // The matrix is saved and restored around the drawing, so that the scaling does not carry on
    // into later content.
    SaveGraphicsState();
    ConcatMatrix(Width, 0, 0, Height, X, Y);
    TPdfName* n = x->Attributes()->NameByName(QStringLiteral("Name"));
    PaintXObject(n ? n->Value() : Name);
    RestoreGraphicsState();
}

/*
 * Writes each kind of PDF value as bytes and keeps the ownership rules of arrays and dictionaries.
 * Those containers swap an indirect object handed to them for a virtual reference of their own,
 * and resolve such references back through their object manager when read. A stream compresses its
 * data with Flate while it writes itself, and sets its Length from the bytes actually written. The
 * free functions turn program text into WinAnsi bytes, escape strings and names, and format
 * numbers as the plain decimals PDF wants, with a short path for values that are whole hundredths.
 */
#include "PdfTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/Numbers.h"
#include "platform/ProgramFonts.h"

using namespace fc::pdf;

// ---------------------------------------------------------------- objects

void TPdfObject::SetObjectNumber(int N)
{
    // A number of 0 or below turns the object back to direct, so WriteToStream writes its value in
    // place again.
    FObjectNumber = N;
    FObjectType = N > 0 ? otIndirectObject : otDirectObject;
}

void TPdfObject::WriteValueToStream(QByteArray&) {}

void TPdfObject::WriteToStream(QByteArray& Stream)
{
    // A virtual object is written like an indirect one, as its reference "N G R"; only a direct
    // object writes its value here.
    if (FObjectType == otDirectObject) {
        WriteValueToStream(Stream);
        return;
    }
    Stream.append(QByteArray::number(FObjectNumber));
    Stream.append(' ');
    Stream.append(QByteArray::number(FGenerationNumber));
    Stream.append(" R");
}

void TPdfObject::WriteIndirectToStream(QByteArray& Stream)
{
    if (FObjectType != otIndirectObject)
        throw EPdfInvalidOperation(QStringLiteral("internal error wrong object type"));
    Stream.append(QByteArray::number(FObjectNumber));
    Stream.append(' ');
    Stream.append(QByteArray::number(FGenerationNumber));
    Stream.append(" obj\r\n");
    WriteValueToStream(Stream);
    Stream.append("\r\nendobj\r\n");
}

TPdfVirtualObject::TPdfVirtualObject()
{
    throw Exception(QStringLiteral("virtualObject must be create by CreateVirtual method."));
}

TPdfVirtualObject::TPdfVirtualObject(NumberTag, int ObjectNumber)
{
    FObjectNumber = ObjectNumber;
    FObjectType = otVirtualObject;
}

TPdfVirtualObject* TPdfVirtualObject::CreateVirtual(int ObjectNumber)
{
    return new TPdfVirtualObject(NumberTag{}, ObjectNumber);
}

void TPdfNull::WriteValueToStream(QByteArray& Stream) { Stream.append("null"); }

void TPdfNumber::WriteValueToStream(QByteArray& Stream) { Stream.append(QByteArray::number(FValue)); }

void TPdfReal::WriteValueToStream(QByteArray& Stream) { AppendPdfReal(Stream, FValue); }

void TPdfText::WriteValueToStream(QByteArray& Stream)
{
    if (HasMultiByteChar(FValue)) {
        Stream.append('<');
        Stream.append(UnicodeTextPrefix());
        Stream.append(StrToUnicodeHex(FValue));
        Stream.append('>');
    } else {
        // Characters outside WinAnsi become "?" and the second half of a surrogate pair is
        // dropped, so a pair gives a single "?".
        Stream.append('(');
        AppendEscapedWinAnsi(Stream, FValue);
        Stream.append(')');
    }
}

void TPdfName::WriteValueToStream(QByteArray& Stream)
{
    // The WinAnsi bytes of the name, escaped: "A B" is written "/A#20B".
    Stream.append('/');
    Stream.append(EscapeName(ToWinAnsi(FValue)));
}

// ---------------------------------------------------------------- arrays

namespace {

// What a container keeps for an object handed to it: a reference of its own
// for an indirect or virtual object, the object itself otherwise.
TPdfObject* Adopt(TPdfObject* Object)
{
    // An indirect object stays the table's and the container gets a fresh reference to it. A
    // virtual one handed in is freed and replaced, so each container frees only references it made
    // itself.
    switch (Object->ObjectType()) {
    case otIndirectObject:
        return TPdfVirtualObject::CreateVirtual(Object->ObjectNumber());
    case otVirtualObject: {
        TPdfObject* ref = TPdfVirtualObject::CreateVirtual(Object->ObjectNumber());
        delete Object;
        return ref;
    }
    default:
        return Object;
    }
}

TPdfObject* ResolveWith(TPdfObjectMgr* mgr, TPdfObject* Item)
{
    // A reference with no manager resolves to nullptr; anything that is not a reference comes back
    // as it is.
    if (Item && Item->ObjectType() == otVirtualObject)
        return mgr ? mgr->GetObject(Item->ObjectNumber()) : nullptr;
    return Item;
}

} // namespace

TPdfArray::~TPdfArray()
{
    // Only references and direct objects are held here, never an indirect object, so deleting all
    // of them leaves the table's objects alone.
    for (TPdfObject* o : FArray)
        delete o;
}

TPdfArray* TPdfArray::CreateNumArray(TPdfObjectMgr* ObjectMgr, std::initializer_list<int> Values)
{
    return CreateNumArray(ObjectMgr, Values.begin(), int(Values.size()));
}

TPdfArray* TPdfArray::CreateNumArray(TPdfObjectMgr* ObjectMgr, const int* Values, int Count)
{
    auto* a = new TPdfArray(ObjectMgr);
    for (int i = 0; i < Count; ++i)
        a->AddItem(new TPdfNumber(Values[i]));
    return a;
}

void TPdfArray::AddItem(TPdfObject* Item)
{
    if (!Item)
        return;
    // The check compares the very pointer handed in. An indirect object is stored as a new
    // reference each time, so adding it twice gives two references.
    if (std::find(FArray.begin(), FArray.end(), Item) != FArray.end())
        return;
    FArray.push_back(Adopt(Item));
}

TPdfObject* TPdfArray::Resolve(TPdfObject* Item) const { return ResolveWith(FObjectMgr, Item); }

TPdfObject* TPdfArray::Items(int Index) const
{
    if (Index < 0 || Index >= int(FArray.size()))
        throw EListError::IndexOutOfBounds(Index);
    return Resolve(FArray[size_t(Index)]);
}

TPdfObject* TPdfArray::FindName(const QString& Name) const
{
    for (TPdfObject* o : FArray) {
        if (auto* n = dynamic_cast<TPdfName*>(Resolve(o)); n && n->Value() == Name)
            return n;
    }
    return nullptr;
}

void TPdfArray::InsertItem(int Index, TPdfObject* Item)
{
    // The item goes to the end first and is then rotated to Index: [a,b,c] with d at 1 gives
    // [a,b,c,d], then [a,d,b,c]. When AddItem kept nothing (null or duplicate), the size is
    // unchanged and nothing moves. An Index past the end leaves the item last.
    const size_t at = FArray.size();
    AddItem(Item);
    if (FArray.size() > at && Index >= 0 && size_t(Index) < at)
        std::rotate(FArray.begin() + Index, FArray.end() - 1, FArray.end());
}

bool TPdfArray::RemoveName(const QString& Name)
{
    // Only the first matching name is removed; the answer tells whether one was found.
    for (auto it = FArray.begin(); it != FArray.end(); ++it) {
        TPdfObject* resolved = Resolve(*it);
        if (auto* n = dynamic_cast<TPdfName*>(resolved); n && n->Value() == Name) {
            // A reference is ours; the object it stands for is the table's.
            delete *it;
            FArray.erase(it);
            return true;
        }
    }
    return false;
}

void TPdfArray::WriteValueToStream(QByteArray& Stream)
{
    // Each item is followed by a blank, so the numbers 1 and 2 give "[1 2 ]".
    Stream.append('[');
    for (TPdfObject* o : FArray) {
        o->WriteToStream(Stream);
        Stream.append(' ');
    }
    Stream.append(']');
}

// ---------------------------------------------------------------- dictionaries

TPdfDictionaryElement::TPdfDictionaryElement(const QString& Key, TPdfObject* Value, bool IsInternal)
    : FValue(Value), FIsInternal(IsInternal)
{
    if (!Value)
        throw EPdfInvalidValue(QStringLiteral("internal error. wrong object."));
    FKey = std::make_unique<TPdfName>(Key);
}

TPdfDictionaryElement* TPdfDictionaryElement::CreateAsInternal(const QString& Key, TPdfObject* Value)
{
    return new TPdfDictionaryElement(Key, Value, true);
}

// The value freed here is the direct object or the reference the dictionary adopted, never an
// indirect object.
TPdfDictionaryElement::~TPdfDictionaryElement() { delete FValue; }

TPdfObject* TPdfDictionaryElement::ReleaseValue()
{
    TPdfObject* v = FValue;
    FValue = nullptr;
    return v;
}

TPdfDictionary::~TPdfDictionary()
{
    for (TPdfDictionaryElement* e : FArray)
        delete e;
}

void TPdfDictionary::Add(const QString& Key, TPdfObject* Value, bool Internal)
{
    if (!Value)
        throw EPdfInvalidValue(QStringLiteral("internal error. wrong object."));
    // Setting a key to the value it already holds must not free that value.
    for (auto it = FArray.begin(); it != FArray.end(); ++it) {
        if ((*it)->KeyText() == Key && (*it)->Value() == Value) {
            (*it)->ReleaseValue();
            delete *it;
            FArray.erase(it);
            break;
        }
    }
    // When the same value was set again, the release above already removed that entry and this
    // finds none. Otherwise it frees the old entry together with its value. Add keeps at most one
    // entry per key, so removing the first match is enough.
    RemoveItem(Key);
    FArray.push_back(new TPdfDictionaryElement(Key, Adopt(Value), Internal));
}

void TPdfDictionary::AddItem(const QString& Key, TPdfObject* Value) { Add(Key, Value, false); }

void TPdfDictionary::AddInternalItem(const QString& Key, TPdfObject* Value) { Add(Key, Value, true); }

void TPdfDictionary::RemoveItem(const QString& Key)
{
    for (auto it = FArray.begin(); it != FArray.end(); ++it) {
        if ((*it)->KeyText() == Key) {
            delete *it;
            FArray.erase(it);
            return;
        }
    }
}

TPdfObject* TPdfDictionary::ValueByName(const QString& Key) const
{
    for (TPdfDictionaryElement* e : FArray) {
        if (e->KeyText() == Key)
            return ResolveWith(FObjectMgr, e->Value());
    }
    return nullptr;
}

TPdfNumber* TPdfDictionary::NumberByName(const QString& Key) const
{
    return dynamic_cast<TPdfNumber*>(ValueByName(Key));
}
TPdfReal* TPdfDictionary::RealByName(const QString& Key) const { return dynamic_cast<TPdfReal*>(ValueByName(Key)); }
TPdfName* TPdfDictionary::NameByName(const QString& Key) const { return dynamic_cast<TPdfName*>(ValueByName(Key)); }
TPdfText* TPdfDictionary::TextByName(const QString& Key) const { return dynamic_cast<TPdfText*>(ValueByName(Key)); }
TPdfDictionary* TPdfDictionary::DictionaryByName(const QString& Key) const
{
    return dynamic_cast<TPdfDictionary*>(ValueByName(Key));
}
TPdfArray* TPdfDictionary::ArrayByName(const QString& Key) const { return dynamic_cast<TPdfArray*>(ValueByName(Key)); }

TPdfDictionaryElement* TPdfDictionary::Items(int Index) const
{
    if (Index < 0 || Index >= int(FArray.size()))
        throw EListError::IndexOutOfBounds(Index);
    // Unlike ValueByName, the element comes back unresolved, so its value may be a reference.
    return FArray[size_t(Index)];
}

void TPdfDictionary::WriteValueToStream(QByteArray& Stream)
{
    Stream.append("<<\r\n");
    for (TPdfDictionaryElement* e : FArray) {
        // Internal entries stay readable by the program through ValueByName but are never written
        // to the file.
        if (e->IsInternal())
            continue;
        e->Key()->WriteToStream(Stream);
        Stream.append(' ');
        e->Value()->WriteToStream(Stream);
        Stream.append("\r\n");
    }
    Stream.append(">>");
}

// ---------------------------------------------------------------- streams

TPdfStream::TPdfStream(TPdfObjectMgr* ObjectMgr) : FAttributes(std::make_unique<TPdfDictionary>(ObjectMgr))
{
    // A placeholder Length; WriteValueToStream sets the real one.
    FAttributes->AddItem(QStringLiteral("Length"), new TPdfNumber(0));
    // The empty array marks the stream as one the writer compresses.
    FAttributes->AddItem(QStringLiteral("Filter"), new TPdfArray(ObjectMgr));
}

namespace fc::pdf {
QByteArray FlateEncode(const QByteArray& Data)
{
    // zlib keeps no header of its own for an empty input: the stream that
    // holds nothing, as zlib writes it.
    if (Data.isEmpty())
        return QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    // qCompress puts the input's length, 4 bytes, in front of the zlib
    // stream: taken off in place, not by a copy of the stream.
    QByteArray z = qCompress(Data, kFlateLevel);
    z.remove(0, 4);
    return z;
}
} // namespace fc::pdf

void TPdfStream::WriteValueToStream(QByteArray& Stream)
{
    // A filter array is the writer's to fill: the data is compressed here,
    // Flate first in the array (the reader undoes it first). A stream whose
    // maker set a single filter of its own holds its data encoded already.
    QByteArray encoded;
    // Points at the raw bytes unless the filter array asks for compression. FStream itself is
    // never changed, so a second write compresses afresh.
    const QByteArray* data = &FStream;
    if (TPdfArray* filter = FAttributes->ArrayByName(QStringLiteral("Filter"))) {
        // Removing before inserting keeps exactly one FlateDecode, at the front, however many
        // times the stream is written: [] becomes [/FlateDecode] and stays so.
        filter->RemoveName(QStringLiteral("FlateDecode"));
        filter->InsertItem(0, new TPdfName(QStringLiteral("FlateDecode")));
        encoded = FlateEncode(FStream);
        data = &encoded;
    }
    // A Length entry removed by the stream's maker is added back, at the end of the attributes.
    if (TPdfNumber* length = FAttributes->NumberByName(QStringLiteral("Length")))
        length->SetValue(int(data->size()));
    else
        FAttributes->AddItem(QStringLiteral("Length"), new TPdfNumber(int(data->size())));
    FAttributes->WriteToStream(Stream);
    Stream.append("\r\nstream\r\n");
    Stream.append(*data);
    Stream.append("\nendstream");
}

void TPdfBinary::WriteValueToStream(QByteArray& Stream) { Stream.append(FStream); }

// ---------------------------------------------------------------- functions

namespace fc::pdf {

namespace {
// Code page 1252's byte, as every font of the program draws it; -2 where
// the code page has none.
int CodeOf(char16_t u)
{
    // Bytes below 0x80, control characters included, are their own code.
    if (u < 0x80)
        return u;
    const int b = fc::WinAnsiByte(u);
    return b < 0 ? -2 : b;
}
} // namespace

int WinAnsiCodeOf(const QString& text, qsizetype index)
{
    const QChar c = text.at(index);
    // A low surrogate after a high one gives -1, so the pair is counted once, at its first half; a
    // lone surrogate gives -2.
    if (c.isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate())
        return -1;
    if (c.isSurrogate())
        return -2;
    return CodeOf(c.unicode());
}

int WinAnsiCodeAt(const QString& text, qsizetype index)
{
    const int code = WinAnsiCodeOf(text, index);
    // -2 becomes "?" while -1 is kept, so ToWinAnsi and AppendEscapedWinAnsi drop the second half
    // of a pair: "a" followed by an emoji gives "a?".
    return code == -2 ? '?' : code;
}

QByteArray ToWinAnsi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = WinAnsiCodeAt(text, i);
        if (code >= 0)
            out.append(char(code));
    }
    return out;
}

namespace {
void AppendEscaped(QByteArray& out, char ch)
{
    // Parentheses and the backslash would end or break a literal string and get a backslash. The
    // control characters that have short escapes are written as them, and every other byte passes
    // through unchanged.
    switch (ch) {
    case '(': out.append("\\(", 2); break;
    case ')': out.append("\\)", 2); break;
    case '\\': out.append("\\\\", 2); break;
    case '\r': out.append("\\r", 2); break;
    case '\n': out.append("\\n", 2); break;
    case '\t': out.append("\\t", 2); break;
    case '\b': out.append("\\b", 2); break;
    case '\f': out.append("\\f", 2); break;
    default: out.append(ch);
    }
}
} // namespace

QByteArray EscapeText(const QByteArray& S)
{
    QByteArray out;
    out.reserve(S.size() + 8);
    for (char ch : S)
        AppendEscaped(out, ch);
    return out;
}

void AppendEscapedWinAnsi(QByteArray& Out, const QString& Text)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const int code = WinAnsiCodeAt(Text, i);
        if (code >= 0)
            AppendEscaped(Out, char(code));
    }
}

QByteArray EscapeName(const QByteArray& S)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    for (char ch : S) {
        const auto b = static_cast<unsigned char>(ch);
        // The range test comes first so strchr never sees a zero byte, which would match the
        // terminator of its set. Bytes outside 33 to 126, the delimiters, "#" and "%" become #XX:
        // "/" is written "#2F".
        const bool plain = b >= 33 && b <= 126 && !std::strchr("#%()/<>[]{}", ch);
        if (plain) {
            out.append(ch);
        } else {
            out.append('#');
            out.append(kHex[b >> 4]);
            out.append(kHex[b & 15]);
        }
    }
    return out;
}

QByteArray StrToHex(const QByteArray& S) { return S.toHex().toUpper(); }

QByteArray StrToUnicodeHex(const QString& S)
{
    QByteArray out;
    out.reserve(S.size() * 4);
    // Each UTF-16 unit on its own, so "A" gives "0041" and a surrogate pair gives eight digits.
    for (QChar c : S)
        out.append(QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper());
    return out;
}

bool HasMultiByteChar(const QString&) { return false; }

QByteArray UnicodeTextPrefix() { return QByteArrayLiteral("FEFF001B") + StrToHex("en") + "001B"; }

namespace {

// Writes the decimal digits of n (n >= 0) ending just before end; answers
// where they start.
char* DigitsBackwards(char* end, quint64 n)
{
    // The do loop writes "0" for n = 0, which gives the leading zero of values below 1.
    do {
        *--end = char('0' + n % 10);
        n /= 10;
    } while (n);
    return end;
}

// k / 100 for |k| < 10^15, written as FormatPdfReal writes the double
// nearest to it. The double is within 2^-53 of k / 100 relatively, far
// inside half a unit of the 15th significant digit, so rounding it to 15
// digits gives back the digits of k / 100 exactly.
char* PutHundredths(char* out, qint64 k)
{
    char buf[24];
    char* const end = buf + sizeof buf;
    char* p = end;
    // The digits are built from the magnitude and the sign put in front last. For example, k =
    // -1250 gives cents 50, written as "5" because a trailing zero is left out, then ".", "12" and
    // "-", which reads "-12.5". k = 7 gives "0.07" and k = 300 gives "3".
    const quint64 m = k < 0 ? quint64(-k) : quint64(k);
    const unsigned cents = unsigned(m % 100);
    if (cents != 0) {
        if (cents % 10 != 0)
            *--p = char('0' + cents % 10);
        *--p = char('0' + cents / 10);
        *--p = '.';
    }
    p = DigitsBackwards(p, m / 100);
    if (k < 0)
        *--p = '-';
    // At most 15 digits, a point, two decimals and a sign: 19 characters, within the 24 of buf.
    std::memcpy(out, p, size_t(end - p));
    return out + (end - p);
}

void AppendHundredths(QByteArray& out, qint64 k)
{
    char buf[24];
    out.append(buf, PutHundredths(buf, k) - buf);
}

constexpr double kExactDigits = 1e15; // below this, every integer has at most 15 digits

} // namespace

void AppendPdfReal(QByteArray& out, double V)
{
    fc::CheckFinite(V);
    // -0.0 compares equal to 0.0, so it is written "0" too.
    if (V == 0.0) {
        out.append('0');
        return;
    }
    // Integers of up to 15 digits are written as they are.
    if (std::fabs(V) < kExactDigits && V == std::trunc(V)) {
        // Below 10^15 the product stays under 10^17 and fits qint64; there are no cents, so 42.0
        // gives "42".
        AppendHundredths(out, qint64(V) * 100);
        return;
    }
    // 15 significant digits, rounded as printf's "%.14e" rounds them.
    char sci[32];
    // One digit, a point and 14 decimals, then the exponent: 123.5 gives "1.23500000000000e+02".
    const auto res = std::to_chars(sci, sci + sizeof sci, V, std::chars_format::scientific, 14);
    const char* s = sci;
    const bool negative = *s == '-';
    if (negative)
        ++s;
    const char* e = std::find(s, static_cast<const char*>(res.ptr), 'e');
    int exponent = 0;
    // from_chars does not take a leading "+", so it is stepped over.
    std::from_chars(e + 1 + (e[1] == '+'), res.ptr, exponent);
    // The 15 significant digits fill the array exactly.
    char digits[15];
    int n = 0;
    for (const char* d = s; d < e; ++d)
        if (*d != '.')
            digits[n++] = *d;
    // Trailing zeros go, but one digit always stays: "1235" from the example above.
    while (n > 1 && digits[n - 1] == '0')
        --n;
    if (negative)
        out.append('-');
    // With exponent 2 the first three digits are the integer part, so 123.5 is written "123.5".
    // 1e20 gives one digit followed by 20 zeros.
    if (exponent >= 0) {
        const int intDigits = exponent + 1;
        out.append(digits, qMin(n, intDigits));
        if (n < intDigits)
            out.append(intDigits - n, '0');
        else if (n > intDigits) {
            out.append('.');
            out.append(digits + intDigits, n - intDigits);
        }
    } else {
        // A negative exponent gives -exponent - 1 zeros after "0.": 0.001234 has exponent -3 and
        // is written "0.001234".
        out.append("0.", 2);
        out.append(-exponent - 1, '0');
        out.append(digits, n);
    }
}

void AppendPdfOperand(QByteArray& out, double V)
{
    // Adding 0.5 before truncating rounds to hundredths: 1.236 gives 124.1, then 124, written
    // "1.24".
    const qint64 k = fc::Trunc(V * 100 + 0.5);
    // A value with 15 digits or more of hundredths is written by AppendPdfReal instead.
    if (k > -qint64(kExactDigits) && k < qint64(kExactDigits))
        AppendHundredths(out, k);
    else
        AppendPdfReal(out, double(k) / 100);
}

char* PutPdfOperand(char* Out, double V)
{
    const qint64 k = fc::Trunc(V * 100 + 0.5);
    if (k > -qint64(kExactDigits) && k < qint64(kExactDigits))
        return PutHundredths(Out, k);
    // Nothing has been put at Out; the caller must write the value another way, for example with
    // AppendPdfOperand.
    return nullptr;
}

QByteArray FormatPdfReal(double V)
{
    QByteArray out;
    AppendPdfReal(out, V);
    return out;
}

QByteArray FloatToPdfStr(double V)
{
    QByteArray out;
    AppendPdfOperand(out, V);
    return out;
}

QString FormatPdfDate(const QDateTime&)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("'D:'yyyyMMddHHmmss"));
}

QString GetTypeOf(const TPdfDictionary* Dictionary)
{
    // A null dictionary gives the same empty answer as one without a Type name.
    if (!Dictionary)
        return QString();
    TPdfName* n = Dictionary->NameByName(QStringLiteral("Type"));
    return n ? n->Value() : QString();
}

} // namespace fc::pdf

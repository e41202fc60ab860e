/*
 * Tests IniDocument, which parses INI bytes in memory, and IniFile, which reads and writes such a
 * file at a path, together with the code-page helpers they rely on. The reading tests fix the
 * parsing rules: names match in any case and with blanks trimmed, a key's first occurrence wins,
 * repeated sections merge, and only matching outer quotes are removed. The writing tests check
 * that a save changes one line or adds lines and keeps every other byte and the file's line
 * breaks. They also check that a save keeps the file's encoding unless its text needs UTF-8,
 * re-reads the file first, and refuses bad names and files it cannot read whole. A last test swaps
 * a folder for a link at the save hook's steps and checks that the lines kept come from the file
 * replaced.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/TextEncoding.h"

using fc::IniDocument;
using fc::IniFile;
using fc::IniTextMode;

namespace {

// Builds the code page 1252 bytes of s, for files that are not valid UTF-8.
QByteArray cp1252(const QString& s) { return fc::EncodeCodePage(s, 1252); }

} // namespace

// Each line of text states one rule. Lines before the first section are ignored, as are comments
// starting with ';' after blanks, lines without '=', and lines with an empty key. Names and values
// are trimmed. Matching outer quotes of either kind are removed once, while mismatched, lone and
// inner quotes stay. A value runs from the first '=' to the end of the line. A lone CR ends a
// line, and the last line needs no newline.
TEST(IniRead, RulesOfThePrivateProfile)
{
    const QByteArray text =
        "top=before any section\r\n"
        "[Default]\r\n"
        "  CTABS  =  20,5  \r\n"
        "; FTABS=commented out\r\n"
        "  ;FTUA=indented comment\r\n"
        "a line without an equals sign\r\n"
        "Quoted=\"  keeps its blanks  \"\r\n"
        "Single='x'\r\n"
        "Mismatched=\"x'\r\n"
        "OneQuote=\"\r\n"
        "Inner=a \"b\" c\r\n"
        "Twice=\"\"x\"\"\r\n"
        "Empty=\r\n"
        "Equals=a=b\r\n"
        "ctabs=second spelling loses\r\n"
        "=no key\r\n"
        "[ dealer ]\r\n"
        "nome=Rossi\r"            // a lone CR ends a line too
        "altri=x\n"
        "[Default]\n"
        "Later=from a repeated section\n"
        "[Firm]\n"
        "riga1=no final newline";
    const IniDocument doc(text);
    const QString none = QStringLiteral("<default>");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Default", "CTABS", "20,5"},
        {"DEFAULT", "ctabs", "20,5"},
        {"default", "  CTABS\t", "20,5"},
        {"Default", "FTABS", "<default>"},
        {"Default", "FTUA", "<default>"},
        {"Default", "Quoted", "  keeps its blanks  "},
        {"Default", "Single", "x"},
        {"Default", "Mismatched", "\"x'"},
        {"Default", "OneQuote", "\""},
        {"Default", "Inner", "a \"b\" c"},
        {"Default", "Twice", "\"x\""},
        {"Default", "Empty", ""},
        {"Default", "Equals", "a=b"},
        {"Default", "Later", "from a repeated section"},
        {"Default", "top", "<default>"},
        {"Dealer", "nome", "Rossi"},
        {" Dealer ", "ALTRI", "x"},
        {"Firm", "riga1", "no final newline"},
        {"Firm", "riga2", "<default>"},
        {"Missing", "nome", "<default>"},
    };
    // Any value equal to "<default>" means the key was not found.
    for (const Case& c : cases)
        EXPECT_EQ(doc.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), none),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    // An empty value still counts as present, and a commented-out key does not count at all.
    EXPECT_TRUE(doc.ValueExists("Default", "Empty"));
    EXPECT_FALSE(doc.ValueExists("Default", "FTABS"));
    EXPECT_TRUE(doc.SectionExists("dealer"));
    // Sections appear once each, in the order first seen, with the trimmed spelling of their first
    // header. Keys gives each key once, with its first spelling, and includes Later from the
    // repeated [Default]. Bytes returns the input unchanged.
    EXPECT_EQ(doc.Sections(), QStringList({"Default", "dealer", "Firm"}));
    EXPECT_EQ(doc.Keys("default"), QStringList({"CTABS", "Quoted", "Single", "Mismatched", "OneQuote", "Inner",
                                                "Twice", "Empty", "Equals", "Later"}));
    EXPECT_EQ(doc.Bytes(), text);
}

TEST(IniRead, MissingFileGivesDefaults)
{
    fc::test::ScopedProgramFolder folder;
    // A missing file and an empty file name both give the default instead of throwing.
    const IniFile ini(folder.file("select.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("Language", "myLang", "English.lng"), QStringLiteral("English.lng"));
    const IniFile unnamed{QString()};
    EXPECT_EQ(unnamed.ReadString("Language", "myLang", "x"), QStringLiteral("x"));
}

TEST(IniRead, ValuesAreCutTo2047Characters)
{
    // Three values sit at the 2047-character limit. exact is kept whole and longer is cut to its
    // first 2047 characters. In pair, the emoji's two UTF-16 units take positions 2047 and 2048,
    // so keeping the first would split it, and the value is cut after the 2046 'c's instead.
    const QString exact(2047, QChar('a'));
    const QString longer = QString(2046, QChar('b')) + QStringLiteral("cdef");
    // A character outside the BMP straddling the cut is dropped whole.
    const QString pair = QString(2046, QChar('c')) + QStringLiteral("\U0001F600") + QStringLiteral("zz");
    const IniDocument doc(("[S]\nexact=" + exact + "\nlonger=" + longer + "\npair=" + pair + "\n").toUtf8());
    EXPECT_EQ(doc.ReadString("S", "exact", ""), exact);
    EXPECT_EQ(doc.ReadString("S", "longer", ""), longer.left(2047));
    EXPECT_EQ(doc.ReadString("S", "pair", ""), QString(2046, QChar('c')));
}

TEST(IniRead, EncodingOfTheFile)
{
    const QString umid = QStringLiteral("Umidità relativa");
    // Not valid UTF-8: code page 1252 for names and values.
    const IniDocument ansi("[Messages]\r\n" + cp1252(umid) + "=" + cp1252(QStringLiteral("Humidité")) + "\r\n");
    EXPECT_FALSE(ansi.IsUtf8());
    EXPECT_EQ(ansi.ReadString("messages", QStringLiteral("UMIDITÀ RELATIVA"), ""), QStringLiteral("Humidité"));

    // Valid UTF-8, with and without the byte-order mark.
    const QByteArray utf8 = ("[Messages]\n" + umid + "=Влажность\n").toUtf8();
    // In LanguageFile mode, valid UTF-8 is read as UTF-8, and a leading byte-order mark is
    // skipped.
    for (const QByteArray& bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8}) {
        const IniDocument doc(bytes, IniTextMode::LanguageFile);
        EXPECT_TRUE(doc.IsUtf8());
        EXPECT_EQ(doc.ReadString("Messages", umid, ""), QStringLiteral("Влажность"));
    }
    // A byte-order mark before the first section does not hide it.
    EXPECT_TRUE(IniDocument("\xEF\xBB\xBF[A]\nk=v\n").ValueExists("a", "k"));

    // The language file's character set picks the code page of the values,
    // while the keys stay code page 1252 text.
    const QByteArray cz = "[Charset]\r\nFont.Charset=238\r\n[Messages]\r\n" + cp1252(umid) + "="
        + fc::EncodeCodePage(QStringLiteral("vlhkost č"), 1250) + "\r\n";
    const IniDocument lang(cz, IniTextMode::LanguageFile);
    EXPECT_EQ(lang.CodePage(), 1250);
    EXPECT_EQ(lang.ReadString("Messages", umid, ""), QStringLiteral("vlhkost č"));
    // The same bytes as a plain INI file are code page 1252 throughout.
    EXPECT_EQ(IniDocument(cz).ReadString("Messages", umid, ""), QStringLiteral("vlhkost è"));
}

// Charset values may be decimal or hexadecimal with '$' or '0x' in either case. Text that does not
// parse completely ("12abc", "$", "") gives charset 0, and charsets 0, 1 and 2 all map to 1252.
// Each resulting code page must be available for decoding.
TEST(IniRead, CharsetValueAndCodePage)
{
    struct Case {
        const char* value;
        int charset;
        int codePage;
    } cases[] = {
        {"238", 238, 1250}, {"$EE", 238, 1250}, {"$ee", 238, 1250}, {"0xEE", 238, 1250},
        {"0XEE", 238, 1250}, {"204", 204, 1251}, {"161", 161, 1253}, {"162", 162, 1254},
        {"177", 177, 1255}, {"178", 178, 1256}, {"186", 186, 1257}, {"163", 163, 1258},
        {"222", 222, 874}, {"128", 128, 932}, {"129", 129, 949}, {"134", 134, 936},
        {"136", 136, 950}, {"0", 0, 1252}, {"1", 1, 1252}, {"2", 2, 1252},
        {"Czech", 0, 1252}, {"", 0, 1252}, {"12abc", 0, 1252}, {"$", 0, 1252},
    };
    for (const Case& c : cases) {
        const IniDocument doc(QByteArray("[charset]\nfont.charset=") + c.value + "\n", IniTextMode::LanguageFile);
        EXPECT_EQ(doc.Charset(), c.charset) << c.value;
        EXPECT_EQ(doc.CodePage(), c.codePage) << c.value;
        EXPECT_TRUE(fc::CodePageAvailable(c.codePage)) << c.codePage;
    }
    // A language file with no [Charset] section uses 1252.
    EXPECT_EQ(IniDocument("[Translations]\n", IniTextMode::LanguageFile).CodePage(), 1252);
}

// Strict UTF-8 validation: a sequence cut short, an overlong form, a surrogate, a value above
// U+10FFFF, or a stray continuation byte makes the bytes invalid, while an embedded NUL and a bare
// byte-order mark are valid.
TEST(TextEncoding, Utf8ValidityAndCodePages)
{
    struct Case {
        QByteArray bytes;
        bool valid;
    } cases[] = {
        {"plain ASCII", true},
        {"\xC3\xA0", true},              // à
        {"\xE2\x82\xAC", true},          // €
        {"\xF0\x9F\x98\x80", true},      // outside the BMP
        {"\xEF\xBB\xBF", true},          // the mark alone
        {QByteArray("a\0b", 3), true},
        {"\xE0", false},                 // à in code page 1252
        {"\xC3", false},                 // cut short
        {"\xC0\xA0", false},             // overlong
        {"\xE0\x80\xAF", false},         // overlong
        {"\xED\xA0\x80", false},         // surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fc::IsValidUtf8(c.bytes), c.valid) << c.bytes.toHex().constData();

    // Code page 1252 maps all 256 bytes and back.
    QByteArray all;
    // Every byte decodes to one character, with undefined bytes such as 0x81 keeping their own
    // value. Encoding the text back therefore gives the same 256 bytes, and lossless turns false
    // only for a character that 1252 lacks.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fc::DecodeCodePage(all, 1252);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x81));
    bool lossless = false;
    EXPECT_EQ(fc::EncodeCodePage(text, 1252, &lossless), all);
    EXPECT_TRUE(lossless);
    fc::EncodeCodePage(QStringLiteral("Ж"), 1252, &lossless);
    EXPECT_FALSE(lossless);

    EXPECT_EQ(fc::DecodeCodePage("\xE8", 1250), QStringLiteral("č"));
    EXPECT_EQ(fc::DecodeCodePage("\xD6", 1251), QStringLiteral("Ц"));
    EXPECT_EQ(fc::DecodeCodePage("\xE1", 1253), QStringLiteral("α"));
    EXPECT_EQ(fc::DecodeCodePage("\x82\xA0", 932), QStringLiteral("あ"));
    // DecodeWindowsText reads bytes with a UTF-8 mark as UTF-8, and plain 0xE0 bytes as 1252.
    EXPECT_EQ(fc::DecodeWindowsText("\xEF\xBB\xBF\xC3\xA0"), QStringLiteral("à"));
    EXPECT_EQ(fc::DecodeWindowsText("\xE0"), QStringLiteral("à"));
}

class IniWrite : public ::testing::Test {
protected:
    fc::test::ScopedProgramFolder folder;
    // A path in a fresh folder; no test's file exists until that test writes it.
    QString path = folder.file("select.ini");
};

// The write names section and key in another case, yet the existing line keeps its indentation,
// spelling and blanks around '='. Only the value text changes. Trailing blanks, the 1252 comment
// byte and the CRLF breaks elsewhere stay exactly as they were.
TEST_F(IniWrite, ChangesTheLineInPlaceAndKeepsEveryOtherByte)
{
    const QByteArray before =
        "; settings\r\n"
        "[Language]\r\n"
        "myLang=English.lng\r\n"
        "\r\n"
        "[Default]\r\n"
        "  CTABS = 20\r\n"
        "CTIA=45   \r\n"
        "\t; comment \xE8 kept\r\n"
        "\r\n"
        "[Dealer]\r\n"
        "nome=Rossi\r\n";
    folder.write("select.ini", before);
    IniFile ini(path);
    ini.WriteString("default", "ctabs", "22,5");
    QByteArray expected = before;
    expected.replace("  CTABS = 20\r\n", "  CTABS = 22,5\r\n");
    EXPECT_EQ(fc::test::readFile(path), expected);
    EXPECT_EQ(ini.ReadString("Default", "CTABS", ""), QStringLiteral("22,5"));

    // A new key goes after the last key of its section, before what follows.
    ini.WriteString("Default", "FTABS", "26");
    expected.replace("CTIA=45   \r\n", "CTIA=45   \r\nFTABS=26\r\n");
    EXPECT_EQ(fc::test::readFile(path), expected);

    // A new section goes at the end, with the file's line breaks.
    ini.WriteString("Currency", "DecimalPlaces", "2");
    expected += "[Currency]\r\nDecimalPlaces=2\r\n";
    EXPECT_EQ(fc::test::readFile(path), expected);

    // The file stays code page 1252, as it was.
    ini.WriteString("Dealer", "nome", QStringLiteral("Società"));
    // The file already holds a 1252 byte, and the new value fits in 1252, so it is written as the
    // single byte 0xE0.
    expected.replace("nome=Rossi", "nome=Societ\xE0");
    EXPECT_EQ(fc::test::readFile(path), expected);
    EXPECT_EQ(IniFile(path).ReadString("Dealer", "nome", ""), QStringLiteral("Società"));
}

// A new file uses LF line breaks. A missing final newline is added before appending, and a file
// holding only a header gets its first key below it. The match of "a" with [A] ignores case.
TEST_F(IniWrite, NewFileAndFileWithoutFinalNewline)
{
    IniFile ini(path);
    ini.WriteString("Language", "myLang", "Italiano.lng");
    EXPECT_EQ(fc::test::readFile(path), QByteArray("[Language]\nmyLang=Italiano.lng\n"));

    folder.write("other.ini", "[A]\nk=v");
    IniFile other(folder.file("other.ini"));
    other.WriteString("A", "k2", "w");
    other.WriteString("B", "k", "x");
    EXPECT_EQ(fc::test::readFile(folder.file("other.ini")), QByteArray("[A]\nk=v\nk2=w\n[B]\nk=x\n"));
    folder.write("header.ini", "[A]");
    IniFile header(folder.file("header.ini"));
    header.WriteString("a", "k", "v");
    EXPECT_EQ(fc::test::readFile(folder.file("header.ini")), QByteArray("[A]\nk=v\n"));
}

// Each value is read back by a fresh IniFile. The writer must therefore store blanks, quotes, '='
// and ';' in a form the reader returns unchanged, and non-1252 text intact.
TEST_F(IniWrite, ValuesReadBackAsWritten)
{
    IniFile ini(path);
    const QStringList values = {"", "  lead", "trail  ", "\"quoted\"", "'single'", "a \"b\" c", "x=y", ";semi",
                                QStringLiteral("Русский.lng"), QStringLiteral("Società")};
    for (int i = 0; i < values.size(); ++i)
        ini.WriteString("S", QStringLiteral("k%1").arg(i), values[i]);
    const IniFile again(path);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(again.ReadString("S", QStringLiteral("k%1").arg(i), "<none>"), values[i]) << i;
}

// A value outside 1252 makes the whole file UTF-8: the existing 0xE0 is rewritten as C3 A0, and
// the CRLF breaks stay.
TEST_F(IniWrite, TextOutsideCodePage1252MovesTheFileToUtf8WithNothingLost)
{
    folder.write("select.ini", "[Dealer]\r\nnome=Societ\xE0\r\n");
    IniFile ini(path);
    ini.WriteString("Language", "myLang", QStringLiteral("Русский.lng"));
    EXPECT_EQ(fc::test::readFile(path),
              QByteArray("[Dealer]\r\nnome=Societ\xC3\xA0\r\n[Language]\r\nmyLang=") + QStringLiteral("Русский.lng").toUtf8()
                  + "\r\n");
    const IniFile again(path);
    EXPECT_EQ(again.ReadString("Dealer", "nome", ""), QStringLiteral("Società"));
    EXPECT_EQ(again.ReadString("Language", "myLang", ""), QStringLiteral("Русский.lng"));
}

// The object exists before the file does. Because the file is read again before writing, the other
// writer's section survives the save.
TEST_F(IniWrite, ReadsTheFileAgainBeforeWriting)
{
    IniFile ini(path);
    folder.write("select.ini", "[Dealer]\nnome=written by another\n");
    ini.WriteString("Language", "myLang", "English.lng");
    const IniFile again(path);
    EXPECT_EQ(again.ReadString("Dealer", "nome", ""), QStringLiteral("written by another"));
    EXPECT_EQ(again.ReadString("Language", "myLang", ""), QStringLiteral("English.lng"));
}

// Rejected inputs: line breaks in a value or section, '=' in a key, a key starting with ';' or
// '[', a blank key, ']' in a section, and an empty section. Each raises EFileError naming the
// path, and the file stays as it was.
TEST_F(IniWrite, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    folder.write("select.ini", "[A]\nk=v\n");
    IniFile ini(path);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"A", "k", "line\nbreak"}, {"A", "k", "line\rbreak"}, {"A", "k=1", "v"}, {"A", ";k", "v"},
        {"A", "[k", "v"}, {"A", "  ", "v"}, {"A]", "k", "v"}, {"", "k", "v"}, {"A\nB", "k", "v"},
    };
    for (const auto& b : bad) {
        try {
            ini.WriteString(b.section, b.key, b.value);
            ADD_FAILURE() << b.section << "/" << b.key;
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.Message().contains(path)) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(fc::test::readFile(path), QByteArray("[A]\nk=v\n"));
}

TEST_F(IniWrite, FailedSaveThrowsWithTheFileAndTheReason)
{
    // The folder of the file is a plain file: nothing can be created there.
    folder.write("blocker", "not a folder");
    // The parent path is a plain file, so nothing can be created under it. The message must carry
    // a reason after the prefix, and the blocking file must stay unchanged.
    const QString bad = folder.file("blocker/select.ini");
    IniFile ini(bad);
    try {
        ini.WriteString("Language", "myLang", "English.lng");
        FAIL() << "no error";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot save \"%1\": ").arg(bad))) << e.Message().toStdString();
        EXPECT_GT(e.Message().size(), QStringLiteral("Cannot save \"%1\": ").arg(bad).size());
    }
    EXPECT_EQ(fc::test::readFile(folder.file("blocker")), QByteArray("not a folder"));
}

TEST_F(IniWrite, WriteThatFailsPartWayLeavesTheOldFileAndSaysWhy)
{
    // The disk takes the old size and a little more, not the new value.
    const QByteArray before = "[Language]\nmyLang=English.lng\n[Dealer]\nnome=Rossi\n";
    folder.write("select.ini", before);
    IniFile ini(path);
    QString message;
    {
        // ScopedFileSizeLimit lets files grow only 8 bytes past the old size, so writing 200 more
        // characters fails partway. The old file must survive, no hidden or temporary file may be
        // left, and the failed value must not be read back.
        fc::test::ScopedFileSizeLimit limit(before.size() + 8);
        message = fc::test::MessageOf([&] { ini.WriteString("Dealer", "altri", QString(200, u'x')); });
    }
    EXPECT_EQ(message, QStringLiteral("Cannot save \"%1\": %2").arg(path, fc::test::fileTooLargeText()));
    EXPECT_EQ(fc::test::readFile(path), before);
    // Nothing of the failed write stays beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"select.ini"});
    // The object still reads what the file holds.
    EXPECT_EQ(ini.ReadString("Dealer", "altri", "none"), "none");
}

TEST_F(IniWrite, FileThatCannotBeReadIsNotOverwritten)
{
    folder.write("select.ini", "[Dealer]\nnome=Rossi\n");
    // With every permission removed, only an account that reads any file can still open it; then
    // the test is skipped. A write must throw rather than replace a file whose other lines it
    // could not read. Permissions are restored before checking the bytes.
    QFile::setPermissions(path, QFileDevice::Permissions());
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "runs with rights that read any file (as root): no file it cannot read can be made";
    IniFile locked(path);
    EXPECT_THROW(locked.WriteString("Language", "myLang", "x"), EFileError);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(fc::test::readFile(path), QByteArray("[Dealer]\nnome=Rossi\n"));
}
// A settings or language file that is endless (a link to /dev/zero, a pipe)
// or far larger than any the program ships is not read: it gives the
// defaults, says why, and is never written over.
TEST_F(IniWrite, EndlessAndHugeFilesAreRefusedWithTheReason)
{
    // atCap is exactly MaxFileSize bytes, a key followed by a padding comment, and huge is one
    // byte more. The UTF-16 files are one with a mark and ASCII text, so NUL bytes in it, and one
    // with a mark and no NUL byte, so only its mark tells it apart.
    const qint64 cap = IniFile::MaxFileSize;
    QByteArray atCap = "[A]\nk=v\n;";
    atCap += QByteArray(cap - atCap.size(), 'x');
    folder.write("atcap.ini", atCap);
    folder.write("huge.ini", atCap + "x");
    ASSERT_TRUE(QFile::link("/dev/zero", folder.file("zero.ini")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("pipe.ini")).constData(), 0600), 0);
    // Saved as UTF-16: as 8-bit text it would hold no key, and a write would
    // append 8-bit lines to it.
    const QString utf16Text = QStringLiteral("[Currency]\r\nDecimalPlaces=400\r\n");
    const QByteArray utf16 = QByteArray("\xFF\xFE") +
                             QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    folder.write("utf16.ini", utf16);
    folder.write("utf16han.ini", QByteArray("\xFF\xFE\x2D\x4E\x87\x65", 6));

    EXPECT_EQ(IniFile(folder.file("atcap.ini")).ReadString("A", "k", "def"), "v");
    EXPECT_TRUE(IniFile(folder.file("atcap.ini")).ReadProblem().isEmpty());
    const struct {
        const char* name;
        QString why;
    } refused[] = {
        {"huge.ini", QStringLiteral("it is larger than %1 bytes").arg(cap)},
        {"zero.ini", QStringLiteral("it is not a regular file")},
        {"pipe.ini", QStringLiteral("it is not a regular file")},
        {"utf16.ini", QStringLiteral("it is not a text file of single bytes or UTF-8 (it holds NUL bytes, as UTF-16 "
                                     "does)")},
        {"utf16han.ini", QStringLiteral("it is not a text file of single bytes or UTF-8 (it begins with the byte "
                                        "order mark of UTF-16)")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const QString file = folder.file(r.name);
        // Both text modes refuse each file the same way. Reading gives the default, and
        // ReadProblem gives the reason. A save throws the same reason plus a note that nothing was
        // saved.
        for (IniTextMode mode : {IniTextMode::Ansi, IniTextMode::LanguageFile}) {
            IniFile ini(file, mode);
            EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
            EXPECT_EQ(ini.ReadProblem(), QStringLiteral("Cannot read \"%1\": %2").arg(file, r.why));
            // A save says what it did not do, and that the file stays.
            EXPECT_EQ(fc::test::MessageOf([&] { ini.WriteString("A", "k", "w"); }),
                      QStringLiteral("Cannot save \"%1\": %2; nothing was saved and the file was kept as it was")
                          .arg(file, r.why));
        }
    }
    // The huge and UTF-16 files are unchanged, and zero.ini is still a link.
    EXPECT_EQ(fc::test::readFile(folder.file("huge.ini")).size(), cap + 1);
    EXPECT_EQ(fc::test::readFile(folder.file("utf16.ini")), utf16);
    EXPECT_TRUE(QFileInfo(folder.file("zero.ini")).isSymLink());
}


// Save Defaults keeps every other line of the file it replaces: the lines it
// keeps are those of the file it replaces, read through the same walk of the
// path, whatever another account does to the names meanwhile. Here the
// user's folder in a folder open to all is swapped for a link to the user's
// private folder at each step of the save in turn.
TEST(IniWriteRace, TheLinesKeptAreThoseOfTheFileReplaced)
{
    // The first pass swaps nothing and counts the hook's calls into steps. Each later pass, with
    // at from 1 to steps - 1, renames d to d.old at hook call number at and puts a link to the
    // private folder in its place. The save must then either fail with "nothing was written" or
    // produce a file that keeps the shared lines, holds the new value and has none of the private
    // lines. The private file must stay unchanged in every pass.
    const QByteArray secret = "[Secret]\npassword=1234\n", shared = "[Mine]\nkept=yes\n";
    int steps = 0;
    for (int at = 0; at == 0 || at < steps; ++at) {
        SCOPED_TRACE("at step " + std::to_string(at));
        QTemporaryDir root;
        const QString priv = root.filePath("private"), open = root.filePath("shared"), d = open + "/d";
        QDir().mkpath(priv);
        QDir().mkpath(d);
        ::chmod(QFile::encodeName(priv).constData(), 0700);
        ::chmod(QFile::encodeName(open).constData(), 0777);
        // Both starting files are written with the same atomic writer the save uses.
        fc::WriteFileAtomically(priv + "/select.ini", secret);
        fc::WriteFileAtomically(d + "/select.ini", shared);
        int calls = 0;
        bool swapped = false;
        fc::SetSaveStepHook([&](fc::SaveStep, const QString&) {
            if (calls++ != at || steps == 0)
                return;
            ASSERT_EQ(::rename(QFile::encodeName(d).constData(), QFile::encodeName(d + ".old").constData()), 0);
            ASSERT_TRUE(QFile::link(priv, d));
            swapped = true;
        });
        const QString message = fc::test::MessageOf([&] {
            fc::IniFile(d + "/select.ini").WriteStrings({{"Default", "FUR", "47,4"}});
        });
        // Cleared at once, so no later save in the process calls the hook.
        fc::SetSaveStepHook({});
        if (steps == 0) {
            ASSERT_EQ(message, "<no exception>");
            steps = calls;
            continue;
        }
        EXPECT_EQ(fc::test::readFile(priv + "/select.ini"), secret);
        if (message != "<no exception>") {
            EXPECT_TRUE(message.contains("nothing was written")) << message.toStdString();
            continue;
        }
        // After a swap, the original folder lives on as d.old, and that is where the saved file
        // must be.
        const QByteArray saved = fc::test::readFile((swapped ? d + ".old" : d) + "/select.ini");
        EXPECT_TRUE(saved.startsWith(shared)) << saved.constData();
        EXPECT_TRUE(saved.contains("FUR=47,4")) << saved.constData();
        EXPECT_FALSE(saved.contains("password")) << saved.constData();
    }
    // At least four steps must be seen, or the swaps tested few points of the save.
    EXPECT_GE(steps, 4);
}

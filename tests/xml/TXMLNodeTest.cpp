/*
 * Checks TXMLNode's writer and lookups against literal fixtures and table rows. writerLayout
 * builds one small element per data row and compares its AsText output byte for byte with a file
 * under data/. The save tests go through SaveToFile and check the declaration, the Windows-1251
 * bytes and the CR LF line ends, and they check that a failed save throws XmlError. The remaining
 * slots cover the read side: MatchesPattern rules, FindChild and FindPath, GetInt and GetStr
 * fallbacks, and child ownership through AddChild and RemoveChild.
 */
#include "xml/TXMLNode.h"
#include "xml/XmlError.h"
#include "xml/XmlFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The node tree: the writer's fixed layout against literal expected files, and the lookups that
// every reader of rack and diagnostics files relies on.
class TXMLNodeTest : public QObject {
    Q_OBJECT

private:
    // Fixtures are looked up with QFINDTESTDATA relative to the test source; qFatal ends the whole
    // run on a missing fixture instead of letting each test compare against an empty array.
    static QByteArray expected(const char *name)
    {
        QFile f(QFINDTESTDATA(QStringLiteral("data/") + QLatin1String(name)));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("missing expected file %s", name);
        return f.readAll();
    }

    // <stativ count="2" rowCount="1" ver="m2"> with a block holding one charge and a block without.
    static std::unique_ptr<TXMLNode> sampleDocument()
    {
        auto doc = std::make_unique<TXMLNode>(TXMLNode::Kind::Document);
        TXMLNode *stativ = doc->AddElement(QStringLiteral("stativ"));
        stativ->AddAttribute(QStringLiteral("count"), 2);
        stativ->AddAttribute(QStringLiteral("rowCount"), 1);
        stativ->AddAttribute(QStringLiteral("ver"), QStringLiteral("m2"));
        TXMLNode *b0 = stativ->AddElement(QStringLiteral("block"));
        b0->AddAttribute(QStringLiteral("row"), 0);
        b0->AddAttribute(QStringLiteral("col"), 0);
        b0->AddAttribute(QStringLiteral("type"), 9);
        TXMLNode *charge = b0->AddElement(QStringLiteral("charge"));
        charge->AddAttribute(QStringLiteral("num"), 9);
        // The name mixes Cyrillic with an apostrophe, so document.expected pins both the 1251
        // bytes and how an apostrophe is written; writerOutputReadsBack in the parser test reads
        // this exact value back.
        charge->AddAttribute(QStringLiteral("name"), QStringLiteral("Плата O'K"));
        // The second block gets no children, so the same file shows a block with a child element
        // next to an attributes-only block.
        TXMLNode *b1 = stativ->AddElement(QStringLiteral("block"));
        b1->AddAttribute(QStringLiteral("row"), 0);
        b1->AddAttribute(QStringLiteral("col"), 1);
        return doc;
    }

private Q_SLOTS:
    // tree picks a case in writerLayout's switch, indent is the starting indent passed to AsText,
    // and file names the fixture under data/.
    void writerLayout_data()
    {
        QTest::addColumn<int>("tree");
        QTest::addColumn<int>("indent");
        QTest::addColumn<QString>("file");
        // Attributes only: "<" and the name, one attribute a line indented 4 more, "/>".
        QTest::newRow("attributes only") << 0 << 8 << "attributes-only.expected";
        // Attributes and child elements: attributes stay on the opening line.
        QTest::newRow("attributes and children") << 1 << 4 << "attributes-and-children.expected";
        // A value and attributes, no content: the padding lands before the closing tag.
        QTest::newRow("value with attributes") << 2 << 4 << "value-with-attributes.expected";
        // An element with a value, an attribute and a child element, written from indent 0.
        QTest::newRow("value with children") << 3 << 0 << "value-with-children.expected";
        QTest::newRow("value only") << 4 << 2 << "value-only.expected";
        // A name alone: no attributes, no value, no children.
        QTest::newRow("nothing at all") << 5 << 0 << "empty-element.expected";
    }

    void writerLayout()
    {
        QFETCH(int, tree);
        QFETCH(int, indent);
        QFETCH(QString, file);
        // Each case starts from a bare Element and names it with setName; nothing is attached to a
        // Document here.
        TXMLNode e(TXMLNode::Kind::Element);
        switch (tree) {
        case 0:
            e.setName(QStringLiteral("charge"));
            e.AddAttribute(QStringLiteral("pos"), 11);
            // The value holds both quote characters, so the fixture shows how each is written
            // inside an attribute value.
            e.AddAttribute(QStringLiteral("name"), QStringLiteral("L'B\"R"));
            break;
        case 1:
            e.setName(QStringLiteral("block"));
            e.AddAttribute(QStringLiteral("row"), 0);
            e.AddAttribute(QStringLiteral("col"), 1);
            e.AddElement(QStringLiteral("charge"))->AddAttribute(QStringLiteral("num"), 3);
            break;
        case 2:
            e.setName(QStringLiteral("Result"));
            // The value carries "&", "<" and ">", so the expected file fixes how the writer
            // escapes them in element text.
            e.setValue(QStringLiteral("Ok & <done>"));
            e.AddAttribute(QStringLiteral("code"), 5);
            break;
        case 3:
            e.setName(QStringLiteral("Order"));
            e.setValue(QStringLiteral("x"));
            e.AddAttribute(QStringLiteral("id"), 1);
            // setValue also takes an int; cases 3 and 4 both store 7 this way.
            e.AddElement(QStringLiteral("Line"))->setValue(7);
            break;
        case 4:
            e.setName(QStringLiteral("Line"));
            e.setValue(7);
            break;
        case 5:
            e.setName(QStringLiteral("a"));
            break;
        }
        // toLatin1 makes this a byte comparison, which holds because every name and value in these
        // trees is ASCII.
        QCOMPARE(e.AsText(indent).toLatin1(), expected(qPrintable(file)));
    }

    void saveToFileWritesTheDocumentIn1251()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stativ.xml"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(2000, 'x')); // an existing file is replaced, not overwritten in place
        old.close();

        // The temporary tree from sampleDocument lives until the end of this statement, after
        // SaveToFile has returned.
        sampleDocument()->SaveToFile(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The whole file has to match: the declaration, the indentation, the line ends and the
        // Cyrillic name as Windows-1251 bytes.
        QCOMPARE(bytes, expected("document.expected"));
        // The file ends with the closing tag, CR LF and one empty CR LF line, the same tail as in
        // the next test's literal.
        QVERIFY(bytes.endsWith("</stativ>\r\n\r\n"));
    }

    void saveToFileEndsEveryLineWithCrLf()
    {
        // Values may hold bare LF or CR; the file still has CR LF line ends only.
        TXMLNode doc(TXMLNode::Kind::Document);
        // One bare LF and one bare CR inside a value.
        doc.AddElement(QStringLiteral("a"))->setValue(QStringLiteral("one\ntwo\rthree"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.xml"));
        doc.SaveToFile(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each bare LF and bare CR became CR LF, and the value's text stays between the tags with
        // no added indentation.
        QCOMPARE(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?>\r\n"
                                         "<a>one\r\ntwo\r\nthree</a>\r\n\r\n"));
    }

    void saveToFileReportsFailure()
    {
        QTemporaryDir dir;
        try {
            // The nested directories do not exist under the temporary one, so the file cannot be
            // created; SaveToFile reports this by throwing, and QFAIL runs only if it returns
            // normally.
            sampleDocument()->SaveToFile(dir.filePath(QStringLiteral("no/such/dir/x.xml")));
            QFAIL("no error");
        } catch (const XmlError &e) {
            // Only the start of the message is fixed; the rest of it is not checked.
            QVERIFY(e.message().startsWith(QLatin1String("Cannot create file")));
        }
    }

    // Rules in these rows: every line, including the last, ends in CR LF; CR, LF and CR LF each
    // count as one end; empty input stays empty with nothing added.
    void normalizeLines_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no line end") << "a" << "a\r\n";
        // A final line end already present is not doubled.
        QTest::newRow("final end kept once") << "a\r\n" << "a\r\n";
        QTest::newRow("mixed") << "a\nb\rc\r\nd" << "a\r\nb\r\nc\r\nd\r\n";
        QTest::newRow("empty lines") << "a\r\n\r\n" << "a\r\n\r\n";
        // LF followed by CR is two ends, unlike CR LF, so an empty line appears between "a" and
        // "b".
        QTest::newRow("LF CR is two ends") << "a\n\rb" << "a\r\n\r\nb\r\n";
    }

    void normalizeLines()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(XmlFile::normalizeLines(in), out);
    }

    // Matching covers the whole name. "*" takes zero or more characters and "?" exactly one. Case
    // folds only for ASCII letters. An empty pattern matches nothing, and "*" does not match an
    // empty name.
    void patterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("case-insensitive") << "Count" << "count" << true;
        QTest::newRow("star prefix") << "blo*" << "BLOCK" << true;
        QTest::newRow("star matches none") << "blo*" << "blo" << true;
        QTest::newRow("star in the middle") << "a*z" << "abcz" << true;
        // Trace: "*" first takes nothing, so "a" matches the first "a" but "b" meets the second
        // "a" and fails; "*" then takes one "a" and "ab" matches the rest.
        QTest::newRow("star backtracks") << "*ab" << "aab" << true;
        QTest::newRow("star then mismatch") << "a*z" << "abcy" << false;
        QTest::newRow("question one") << "c?t" << "CAT" << true;
        QTest::newRow("question not none") << "c?t" << "ct" << false;
        QTest::newRow("shorter name") << "block" << "blo" << false;
        QTest::newRow("longer name") << "blo" << "block" << false;
        QTest::newRow("empty pattern") << "" << "a" << false;
        QTest::newRow("empty name") << "*" << "" << false;
        // Case folding stops at ASCII, so Cyrillic letters of different case do not match.
        QTest::newRow("cyrillic not folded") << "я" << "Я" << false;
    }

    void patterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, matches);
        QCOMPARE(TXMLNode::MatchesPattern(pattern, name), matches);
    }

    void findChildCountsOnlyMatchingChildren()
    {
        TXMLNode root(TXMLNode::Kind::Element, QStringLiteral("stativ"));
        root.AddAttribute(QStringLiteral("blob"), QStringLiteral("attribute"));
        root.AddElement(QStringLiteral("other"));
        root.AddElement(QStringLiteral("Block"))->setValue(QStringLiteral("first"));
        // "BLOCKS" matches "blo*" because matching ignores ASCII case; "other" is skipped and does
        // not take a match index.
        root.AddElement(QStringLiteral("BLOCKS"))->setValue(QStringLiteral("second"));
        // Attributes and elements are searched alike: "blob" is match 0.
        QCOMPARE(root.FindChild(u"blo*", 0)->value(), QStringLiteral("attribute"));
        QCOMPARE(root.FindChild(u"blo*", 1)->value(), QStringLiteral("first"));
        QCOMPARE(root.FindChild(u"blo*", 2)->value(), QStringLiteral("second"));
        // An index past the last match gives null rather than throwing.
        QVERIFY(!root.FindChild(u"blo*", 3));
    }

    void pathLookups()
    {
        TXMLNode doc(TXMLNode::Kind::Document);
        TXMLNode *diag = doc.AddElement(QStringLiteral("Diag"));
        // The spaces around 12 are trimmed when GetInt reads this value, as in the integers rows.
        diag->AddAttribute(QStringLiteral("count"), QStringLiteral(" 12 "));
        diag->AddAttribute(QStringLiteral("empty"), QString());
        diag->AddAttribute(QStringLiteral("name"), QStringLiteral("first"));
        // Both attributes named "name" are kept as separate nodes; GetStr below returns the first.
        diag->AddAttribute(QStringLiteral("name"), QStringLiteral("second"));
        diag->AddElement(QStringLiteral("Queue"))->AddAttribute(QStringLiteral("Size"), 3);

        // Path segments match case-insensitively, and the last segment may name an attribute,
        // whose value is then returned.
        QCOMPARE(doc.FindPath(u"diag/queue/size")->value(), QStringLiteral("3"));
        QVERIFY(!doc.FindPath(u"Diag/Missing/Size"));
        // An empty path and a path with an empty segment both give null.
        QVERIFY(!doc.FindPath(u""));
        QVERIFY(!doc.FindPath(u"Diag//Queue"));
        QCOMPARE(diag->GetInt(u"Count", 5), 12);
        // GetInt falls back to the default for an empty value, a missing name and text that is not
        // a number ("first").
        QCOMPARE(diag->GetInt(u"Empty", 5), 5);
        QCOMPARE(diag->GetInt(u"Missing", 5), 5);
        QCOMPARE(diag->GetInt(u"name", 5), 5);
        QCOMPARE(diag->GetStr(u"NAME", QStringLiteral("x")), QStringLiteral("first"));
        QCOMPARE(diag->GetStr(u"Missing", QStringLiteral("x")), QStringLiteral("x"));
        // The default applies only when the name is missing; an attribute that is present but
        // empty yields an empty string.
        QCOMPARE(diag->GetStr(u"Empty", QStringLiteral("x")), QString());
        // NodeByPath returns a reference and throws when nothing is found, while FindPath returns
        // null.
        QCOMPARE(doc.NodeByPath(u"Diag/Queue").name(), QStringLiteral("Queue"));
        try {
            doc.NodeByPath(u"Diag/Orders");
            QFAIL("no error");
        } catch (const XmlError &e) {
            QCOMPARE(e.message(), QStringLiteral("Node \"Diag/Orders\" not found"));
        }
    }

    // GetInt accepts optional whitespace around an optional sign and decimal digits within the
    // qint32 range; any other text yields the default, -1 in these rows.
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "42" << 42;
        QTest::newRow("spaces") << "\t 42 \r\n" << 42;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("minus") << "-3" << -3;
        QTest::newRow("lowest") << "-2147483648" << std::numeric_limits<qint32>::min();
        QTest::newRow("highest") << "2147483647" << std::numeric_limits<qint32>::max();
        // One past the qint32 maximum is rejected; it does not wrap to a negative value.
        QTest::newRow("too high") << "2147483648" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("sign only") << "-" << -1;
        QTest::newRow("thousands") << "1,000" << -1;
        QTest::newRow("inner space") << "1 000" << -1;
        QTest::newRow("hex") << "0x1F" << -1;
        QTest::newRow("fraction") << "1.5" << -1;
    }

    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        TXMLNode e(TXMLNode::Kind::Element, QStringLiteral("e"));
        e.AddAttribute(QStringLiteral("v"), text);
        QCOMPARE(e.GetInt(u"v", -1), value);
    }

    void removeChildGivesTheNodeBack()
    {
        TXMLNode root(TXMLNode::Kind::Element, QStringLiteral("r"));
        root.AddElement(QStringLiteral("a"));
        TXMLNode *b = root.AddElement(QStringLiteral("b"));
        // AddChild takes ownership and returns the new child's index: 2, after "a" and "b".
        QCOMPARE(root.AddChild(std::make_unique<TXMLNode>(TXMLNode::Kind::Element, QStringLiteral("c"))), 2);
        // RemoveChild hands ownership back as the same pointer; the taken node is destroyed when
        // the test ends.
        std::unique_ptr<TXMLNode> taken = root.RemoveChild(b);
        QCOMPARE(taken.get(), b);
        QCOMPARE(root.ChildCount(), 2);
        // The children after "b" move down, so "c" is now at index 1.
        QCOMPARE(root.Child(1)->name(), QStringLiteral("c"));
        // A node that is no longer a child gives null.
        QVERIFY(!root.RemoveChild(b));
    }
};

// The tests need no widgets, so QTEST_GUILESS_MAIN runs them under a QCoreApplication.
QTEST_GUILESS_MAIN(TXMLNodeTest)
#include "TXMLNodeTest.moc"

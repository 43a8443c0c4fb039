/*
 * Checks TXMLStringParser on its own and together with the writer. Data rows pair bad inputs with
 * the exact XmlError message each must produce. Other slots compare the tree built from valid
 * input, through dump, with an expected text, including element and attribute values, references
 * and name characters. The round-trip tests parse the writer's fixture from disk, save it and
 * parse it again, or parse the output of AsText, and they require the same tree and the same bytes
 * each time.
 */
#include "platform/CodePage.h"
#include "xml/TXMLNode.h"
#include "xml/TXMLStringParser.h"
#include "xml/XmlError.h"
#include "xml/XmlFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The parser: every error message for the input that provokes it, what it builds from valid
// input, and that what the writer wrote reads back to the same tree.
class TXMLStringParserTest : public QObject {
    Q_OBJECT

private:
    // A new parser is used for each text; Parse returns the Document root or throws XmlError.
    static std::unique_ptr<TXMLNode> parse(const QString &text)
    {
        TXMLStringParser parser(text);
        return parser.Parse();
    }

    // Kind, name and value of every node, depth-first: two trees are equal when their dumps are.
    static QString dump(const TXMLNode &n, int level = 0)
    {
        // One line per node: two spaces per depth level, then int(kind()), the name and "="
        // followed by the value.
        QString out = QString(level * 2, u' ') + QString::number(int(n.kind())) + u' ' + n.name() + u'=' + n.value()
            + u'\n';
        // Children are visited in order, so a difference in order alone also makes two dumps
        // differ.
        for (int i = 0; i < n.ChildCount(); ++i)
            out += dump(*n.Child(i), level + 1);
        return out;
    }

private Q_SLOTS:
    void errors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Every input cut off mid-construct shares this one message, whatever the construct was.
        const QString endOfData = QStringLiteral("Unexpected end of data");
        QTest::newRow("empty input") << "" << endOfData;
        QTest::newRow("ends in attribute value") << "<a b='x" << endOfData;
        QTest::newRow("ends in CDATA") << "<a><![CDATA[x" << endOfData;
        QTest::newRow("ends in reference") << "<a>&amp" << endOfData;
        // Input without any element fails even if it is otherwise harmless text.
        QTest::newRow("whitespace only") << " \r\n\t" << "Missing element";
        QTest::newRow("text only") << "hello" << "Missing element";
        // A space right after "<" means no tag starts there, so no element is found.
        QTest::newRow("lone angle") << "< a/>" << "Missing element";
        // DOCTYPE is refused whether it follows a declaration or a comment.
        QTest::newRow("doctype") << "<?xml version='1.0'?>\r\n<!DOCTYPE a><a/>" << "DocTypeDecl parsing not yet implemented";
        QTest::newRow("doctype after comment") << "<!-- c --><!DOCTYPE a><a/>" << "DocTypeDecl parsing not yet implemented";
        QTest::newRow("declaration open") << "<?xml version=\"1.0\"" << "XML declaration not terminated with \"?>\"";
        // The declaration must close with "?>" directly; "?" followed by anything else is not an
        // end.
        QTest::newRow("declaration bad end") << "<?xml version=\"1.0\" ?<a/>" << "XML declaration not terminated with \"?>\"";
        QTest::newRow("comment three dashes") << "<!-- x ---><a/>" << "Comments cannot end in \"--->\"";
        QTest::newRow("comment in content") << "<a><!-----></a>" << "Comments cannot end in \"--->\"";
        // A processing instruction's name must start right after "<?" with a name-start character;
        // a space or a digit fails.
        QTest::newRow("pi without name") << "<? x?><a/>" << "Processing instruction does not contain valid name";
        QTest::newRow("pi digit name") << "<a><?1x?></a>" << "Processing instruction does not contain valid name";
        // A declaration that is not at the very first character is read as a processing
        // instruction named "xml", which is reserved; this holds inside content too.
        QTest::newRow("declaration not first") << " <?xml version='1.0'?><a/>" << "Processing instruction cannot have the reserved name \"xml\"";
        QTest::newRow("xml pi in content") << "<a><?xml x?></a>" << "Processing instruction cannot have the reserved name \"xml\"";
        QTest::newRow("pi open") << "<a/><?pi never" << "Unterminated processing instruction";
        QTest::newRow("start tag open") << "<a b='1'" << "Tag not terminated properly";
        // "/" in a tag must be followed directly by ">".
        QTest::newRow("slash then space") << "<a/ >" << "Tag not terminated properly";
        QTest::newRow("junk in tag") << "<a b='1' !>" << "Tag not terminated properly";
        QTest::newRow("start tag at end") << "<stativ>" << "No ending tag for stativ";
        // An unclosed comment inside an element is reported as the element's missing end tag.
        QTest::newRow("comment runs to end") << "<a><!-- never closed" << "No ending tag for a";
        QTest::newRow("content then end") << "<a>text" << "No ending tag for a";
        QTest::newRow("end tag mismatch") << "<a></b>" << "End tag name \"b\" does not match start tag name \"a\"";
        // End-tag names are compared case-sensitively, unlike the lookups in TXMLNode.
        QTest::newRow("end tag case") << "<a></A>" << "End tag name \"A\" does not match start tag name \"a\"";
        QTest::newRow("end tag nameless") << "<a></>" << "End tag name \"\" does not match start tag name \"a\"";
        // The innermost open element is checked first, so the error names "a" against "b".
        QTest::newRow("inner mismatch") << "<a><b></a></b>" << "End tag name \"a\" does not match start tag name \"b\"";
        QTest::newRow("end tag open") << "<a></a" << "End tag missing \">\"";
        QTest::newRow("end tag junk") << "<a></a x>" << "End tag missing \">\"";
        QTest::newRow("no equals") << "<a b></a>" << "Equals sign missing in attribute";
        QTest::newRow("no equals at end") << "<a b" << "Equals sign missing in attribute";
        // Attribute values must be quoted, in elements and in the declaration alike.
        QTest::newRow("unquoted value") << "<a b=1/>" << "Attribute \"b\" missing value";
        QTest::newRow("declaration unquoted") << "<?xml version=1.0?><a/>" << "Attribute \"version\" missing value";
        QTest::newRow("angle in value") << "<a b='x<y'/>" << "Invalid character \"<\" in attribute value";
        QTest::newRow("cdata end in text") << "<a>x]]>y</a>" << "Character data cannot contain \"]]>\"";
        // Character references take decimal digits or a lowercase "x" with hex digits, and values
        // beyond 32 bits are refused.
        QTest::newRow("bad hex") << "<a>&#xZZ;</a>" << "Invalid integer in reference &#xZZ;";
        QTest::newRow("empty number") << "<a>&#;</a>" << "Invalid integer in reference &#;";
        QTest::newRow("upper X") << "<a>&#X41;</a>" << "Invalid integer in reference &#X41;";
        QTest::newRow("number too big") << "<a b='&#4294967296;'/>" << "Invalid integer in reference &#4294967296;";
        // Only the five predefined names are recognised, and only in their exact case.
        QTest::newRow("unknown name") << "<a>&nbsp;</a>" << "Unrecognized reference";
        QTest::newRow("names are exact") << "<a>&AMP;</a>" << "Unrecognized reference";
    }

    void errors()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            parse(text);
            QFAIL("parsed without error");
        } catch (const XmlError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void nestingIsLimited()
    {
        // Depth counts the first element as 1: exactly kMaxDepth nested elements parse, and one
        // more throws.
        const int limit = TXMLStringParser::kMaxDepth;
        auto nested = [](int depth) { return QStringLiteral("<e>").repeated(depth) + QStringLiteral("</e>").repeated(depth); };
        std::unique_ptr<TXMLNode> doc = parse(nested(limit));
        const TXMLNode *n = doc->Child(0);
        int depth = 1;
        while (n->ChildCount() > 0) {
            n = n->Child(0);
            ++depth;
        }
        QCOMPARE(depth, limit);
        try {
            parse(nested(limit + 1));
            QFAIL("parsed without error");
        } catch (const XmlError &e) {
            QCOMPARE(e.message(), QStringLiteral("Elements nested deeper than 256 levels"));
        }
        // Far deeper input fails the same way instead of exhausting the stack.
        QVERIFY_THROWS_EXCEPTION(XmlError, parse(QStringLiteral("<e>").repeated(100000)));
    }

    void buildsTheTree()
    {
        const QString text = QStringLiteral("<?xml version=\"1.0\" encoding='Windows-1251'?>\r\n"
                                            "<!-- leading comment -->\r\n"
                                            "<?style sheet ?>\r\n"
                                            "<root a = \"1\"b='two' a=\"3\">\r\n"
                                            "  <child/>  <?inner data?>\r\n"
                                            "  <!-- dropped -->\r\n"
                                            "</root >\r\n"
                                            "<!-- trailing --> anything at all <<< &bogus;");
        std::unique_ptr<TXMLNode> doc = parse(text);
        // The dump shows comments dropped entirely. The declaration becomes one node with version
        // and encoding as attribute-kind children. A processing instruction is a node named by its
        // target whose value keeps the trailing space. The repeated "a" attribute appears twice,
        // and the inner PI follows "child" inside root.
        QCOMPARE(dump(*doc), QStringLiteral("0 =\n"
                                            "  4 =\n"
                                            "    2 version=1.0\n"
                                            "    2 encoding=Windows-1251\n"
                                            "  3 style=sheet \n"
                                            "  1 root=\n"
                                            "    2 a=1\n"
                                            "    2 b=two\n"
                                            "    2 a=3\n"
                                            "    1 child=\n"
                                            "    3 inner=data\n"));
        // A repeated attribute is a second node; lookups find the first.
        QCOMPARE(doc->Child(2)->GetStr(u"A", {}), QStringLiteral("1"));
    }

    void elementValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        // An element's text is trimmed at both ends, including CR LF and tabs.
        QTest::newRow("trimmed") << "<a>\r\n\t text \r\n</a>" << "text";
        // Text pieces around child elements and comments are joined before trimming: " x" + "y " +
        // "z" gives " xy z", trimmed to "xy z".
        QTest::newRow("pieces joined") << "<a> x<b/>y <!-- c -->z</a>" << "xy z";
        // CDATA content is not unescaped but is trimmed with the rest of the value: " <&> "
        // becomes "<&>".
        QTest::newRow("cdata kept raw") << "<a><![CDATA[ <&> ]]></a>" << "<&>";
        // Only the first "]]>" closes the section, so "a]]b]" stays as content.
        QTest::newRow("cdata inner brackets") << "<a><![CDATA[a]]b]]]></a>" << "a]]b]";
        QTest::newRow("named references") << "<a>&amp;&lt;&gt;&quot;&apos;</a>" << "&<>\"'";
        // References are replaced before trimming, so spaces produced by &#32; are trimmed too.
        QTest::newRow("reference space trimmed") << "<a>&#32;x&#32;</a>" << "x";
        // A character reference is cut to its low byte and read as Windows-1251: 448 is 0x1C0,
        // giving 0xC0 "А"; 0x1E0 gives 0xE0 "а"; 65 stays "A".
        QTest::newRow("cut to 8 bits") << "<a>&#448;&#x1E0;&#65;</a>" << "Аа" "A";
        // Hex 0xC0 and decimal 192 are the same byte and give the same letter.
        QTest::newRow("windows-1251 byte") << "<a>&#xC0;&#192;</a>" << "АА";
        QTest::newRow("empty") << "<a></a>" << "";
    }

    void elementValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(parse(text)->Child(0)->value(), value);
    }

    void attributeValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("apostrophe reference") << "<a v=\"O&#39;K\"/>" << "O'K";
        QTest::newRow("other quote inside") << "<a v='say \"hi\"'/>" << "say \"hi\"";
        // Attribute values keep their whitespace and line ends untouched, unlike element text.
        QTest::newRow("whitespace kept") << "<a v=' x\r\n'/>" << " x\r\n";
        // Following the same low-byte rule, &#1040; is 0x410 and leaves 0x10, so the expected
        // value ends in "\x10".
        QTest::newRow("references") << "<a v='&lt;&#x41;&#1040;'/>" << "<A\x10";
        QTest::newRow("empty") << "<a v=''/>" << "";
        // No whitespace is needed between one quoted value and the next attribute name.
        QTest::newRow("no space between") << "<a x='1'v=\"2\"/>" << "2";
    }

    void attributeValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        QCOMPARE(parse(text)->Child(0)->GetStr(u"v", QStringLiteral("missing")), value);
    }

    void namesAllowTheMiddleDot()
    {
        // Byte 183 of Windows-1251 continues a name; Cyrillic letters do not.
        std::unique_ptr<TXMLNode> doc = parse(CodePage::fromCp1251("<a\xB7" "b c.d-e:f_g='1'/>"));
        QCOMPARE(doc->Child(0)->name(), QStringLiteral("a\u00B7b"));
        QCOMPARE(doc->Child(0)->Child(0)->name(), QStringLiteral("c.d-e:f_g"));
        // A Cyrillic letter in a name makes the parse throw.
        QVERIFY_THROWS_EXCEPTION(XmlError, parse(QStringLiteral("<aя/>")));
    }

    void writerOutputReadsBack()
    {
        // A rack file as the writer lays it out, read from disk the way both programs read it.
        const QString source = QFINDTESTDATA("data/document.expected");
        // parseFile is given the writer's own fixture, the same file the node test compares
        // SaveToFile output against.
        std::unique_ptr<TXMLNode> first = XmlFile::parseFile(source);
        // The Cyrillic and the apostrophe in the name come back unchanged from the Windows-1251
        // file.
        QCOMPARE(first->NodeByPath(u"stativ/block/charge").GetStr(u"name", {}), QStringLiteral("Плата O'K"));
        QCOMPARE(first->NodeByPath(u"stativ").GetInt(u"count", 0), 2);

        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.xml"));
        first->SaveToFile(copy);
        std::unique_ptr<TXMLNode> second = XmlFile::parseFile(copy);
        // Saving and reading again gives the same tree, node by node.
        QCOMPARE(dump(*second), dump(*first));

        // Writing the re-read tree again changes nothing: the layout is a fixed point.
        const QString again = dir.filePath(QStringLiteral("again.xml"));
        second->SaveToFile(again);
        QFile a(copy), b(again);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    void everyWrittenValueReadsBack()
    {
        // Characters the writer escapes, whitespace inside values, a value beside child elements.
        TXMLNode doc(TXMLNode::Kind::Document);
        TXMLNode *root = doc.AddElement(QStringLiteral("r"));
        // The value holds every character the writer escapes plus "]]>", which the parser refuses
        // in raw text, so reading it back shows the writer's output avoids that error.
        root->AddAttribute(QStringLiteral("q"), QStringLiteral("\"&'<>]]>"));
        root->AddAttribute(QStringLiteral("ws"), QStringLiteral("a  b\tc"));
        root->setValue(QStringLiteral("in <r> & ]]> out"));
        TXMLNode *child = root->AddElement(QStringLiteral("c"));
        child->AddAttribute(QStringLiteral("x"), QStringLiteral("Ёж"));
        child->AddElement(QStringLiteral("leaf"))->setValue(QStringLiteral("v"));
        root->AddElement(QStringLiteral("empty"));

        // AsText of a Document writes the declaration first, which parses as child 0, so the root
        // element "r" is child 1.
        std::unique_ptr<TXMLNode> back = parse(doc.AsText());
        QCOMPARE(back->Child(1)->GetStr(u"q", {}), QStringLiteral("\"&'<>]]>"));
        QCOMPARE(back->Child(1)->GetStr(u"ws", {}), QStringLiteral("a  b\tc"));
        QCOMPARE(back->Child(1)->value(), QStringLiteral("in <r> & ]]> out"));
        // The Cyrillic attribute survives because this round trip stays in QString without passing
        // through a file.
        QCOMPARE(back->FindPath(u"r/c/x")->value(), QStringLiteral("Ёж"));
        QCOMPARE(back->FindPath(u"r/c/leaf")->value(), QStringLiteral("v"));
        // An element with no value and no children still reads back as a node.
        QVERIFY(back->FindPath(u"r/empty"));
    }

};

// No widgets are used, so the run needs only QCoreApplication.
QTEST_GUILESS_MAIN(TXMLStringParserTest)
#include "TXMLStringParserTest.moc"

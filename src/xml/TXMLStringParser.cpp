/*
 * Recursive-descent parser over an in-memory QString: advance moves one character into current_,
 * and match tries a literal and uses save and restore to roll back a partial match. The bool parse
 * methods either recognise their construct and return true, or return false having consumed
 * nothing. Parse drives the grammar of optional declaration, misc, root element and misc;
 * parseElement recurses for children up to kMaxDepth and gathers character data, CDATA and
 * references into one trimmed value. Every error is thrown as XmlError through fail, so a failed
 * parse hands back no tree.
 */
#include "TXMLStringParser.h"
#include "XmlChars.h"

#include "XmlError.h"
#include "platform/CodePage.h"

#include <optional>

namespace {

// ASCII only: other letters cannot start a name.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    // Byte 183 of Windows-1251 is the middle dot, U+00B7.
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u':' || c == u'_'
        || c == QChar(0x00B7);
}

// Inner spacing is kept; only isXmlSpace characters at the ends are dropped.
QString trimXmlSpace(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isXmlSpace(s[b]))
        ++b;
    while (e > b && isXmlSpace(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Digits of a numeric character reference; nothing for an empty or malformed number or one beyond
// 32 bits.
std::optional<quint32> referenceNumber(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    // Accumulates in 64 bits and stops once past 32 bits, so long digit runs cannot overflow: hex
    // "FFFFFFFF" is accepted, "100000000" is not.
    quint64 v = 0;
    for (QChar c : digits) {
        int d;
        // Hex letters count only in base 16, so decimal "#12a" is malformed.
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        v = v * quint64(base) + quint64(d);
        if (v > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return quint32(v);
}

} // namespace

TXMLStringParser::TXMLStringParser(QString text) : text_(std::move(text)) {}

void TXMLStringParser::fail(const QString &message)
{
    throw XmlError(message);
}

void TXMLStringParser::advance()
{
    // Reading past the last character is always an error.
    if (atEnd())
        fail(QStringLiteral("Unexpected end of data"));
    // Stepping one past the last character puts a NUL in current_ instead of indexing out of
    // range.
    current_ = pos_ < text_.size() ? text_[pos_] : QChar(0);
    ++pos_;
}

bool TXMLStringParser::match(QStringView literal)
{
    // On a partial match, e.g. "<!-x" tried against "<!--", the position returns to where it
    // started.
    const TXMLStringReaderState start = save();
    for (QChar c : literal) {
        if (atEnd() || current_ != c) {
            restore(start);
            return false;
        }
        advance();
    }
    return true;
}

void TXMLStringParser::skipWhitespace()
{
    while (!atEnd() && isXmlSpace(current_))
        advance();
}

bool TXMLStringParser::atNameStart() const
{
    // Stricter than isNameChar: digits, '-', '.' and the middle dot may continue a name but not
    // start it.
    return !atEnd() && (isAsciiLetter(current_) || current_ == u'_' || current_ == u':');
}

QString TXMLStringParser::readName()
{
    QString name;
    while (!atEnd() && isNameChar(current_)) {
        name += current_;
        advance();
    }
    return name;
}

std::unique_ptr<TXMLNode> TXMLStringParser::Parse()
{
    // An empty text has no first character to advance to.
    if (text_.isEmpty())
        fail(QStringLiteral("Unexpected end of data"));
    // Loads the first character into current_.
    pos_ = 0;
    advance();

    auto document = std::make_unique<TXMLNode>(TXMLNode::Kind::Document);
    parseXmlDeclaration(*document);
    // Whitespace and comments are consumed and dropped; processing instructions become children of
    // the document.
    while (parseMisc(*document)) {
    }
    if (match(u"<!DOCTYPE"))
        fail(QStringLiteral("DocTypeDecl parsing not yet implemented"));
    while (parseMisc(*document)) {
    }
    // The root element is depth 1; each level of children is one deeper.
    if (!parseElement(*document, 1))
        fail(QStringLiteral("Missing element"));
    while (parseMisc(*document)) {
    }
    // Whatever follows is ignored.
    return document;
}

void TXMLStringParser::parseXmlDeclaration(TXMLNode &document)
{
    if (!match(u"<?xml"))
        return;
    auto declaration = std::make_unique<TXMLNode>(TXMLNode::Kind::XmlDeclaration);
    // Any attribute names are accepted and stored as Attribute children of the declaration; none
    // is checked.
    do
        skipWhitespace();
    while (parseAttribute(*declaration));
    skipWhitespace();
    if (!match(u"?>"))
        fail(QStringLiteral("XML declaration not terminated with \"?>\""));
    document.AddChild(std::move(declaration));
}

bool TXMLStringParser::parseMisc(TXMLNode &parent)
{
    if (!atEnd() && isXmlSpace(current_)) {
        skipWhitespace();
        return true;
    }
    // Comments are dropped; processing instructions are added to parent.
    return parseComment() || parseProcessingInstruction(parent);
}

bool TXMLStringParser::parseComment()
{
    if (!match(u"<!--"))
        return false;
    // Only the last four characters read decide where the comment ends.
    QString tail;
    // The check runs before each advance: "a-->" ends normally, while a '-' right before "-->"
    // gives "--->" and fails.
    while (!atEnd()) {
        tail += current_;
        if (tail.size() > 4)
            tail.remove(0, 1);
        if (tail.endsWith(u"-->")) {
            if (tail == u"--->")
                fail(QStringLiteral("Comments cannot end in \"--->\""));
            // Moves past the closing '>'.
            advance();
            return true;
        }
        advance();
    }
    return true; // the data ended first: so does the comment
}

bool TXMLStringParser::parseProcessingInstruction(TXMLNode &parent)
{
    if (!match(u"<?"))
        return false;
    if (!atNameStart())
        fail(QStringLiteral("Processing instruction does not contain valid name"));
    const QString target = readName();
    // Case-sensitive; a "<?xml" at the very start is taken by parseXmlDeclaration first, so this
    // rejects later ones.
    if (target == u"xml")
        fail(QStringLiteral("Processing instruction cannot have the reserved name \"xml\""));
    skipWhitespace();
    QString content;
    for (;;) {
        if (atEnd())
            fail(QStringLiteral("Unterminated processing instruction"));
        content += current_;
        advance();
        // The content runs to the first "?>", which is chopped below.
        if (content.endsWith(u"?>"))
            break;
    }
    content.chop(2);
    parent.AddChild(std::make_unique<TXMLNode>(TXMLNode::Kind::ProcessingInstruction, target, content));
    return true;
}

bool TXMLStringParser::parseElement(TXMLNode &parent, int depth)
{
    const TXMLStringReaderState start = save();
    if (!isCurrent(u'<'))
        return false;
    advance();
    // A '<' without a name start, such as the "</" of the parent's end tag or "<!", rolls back so
    // the caller can try other constructs.
    if (!atNameStart()) {
        restore(start);
        return false;
    }
    // Depth is checked only once this is known to be an element.
    if (depth > kMaxDepth)
        fail(QStringLiteral("Elements nested deeper than %1 levels").arg(kMaxDepth));

    // The element is built on its own and joins its parent only when complete: on any error it is
    // destroyed with everything read into it.
    const QString name = readName();
    auto element = std::make_unique<TXMLNode>(TXMLNode::Kind::Element, name);
    do
        skipWhitespace();
    while (parseAttribute(*element));

    // An empty-element tag: the value stays empty and there are no children besides attributes.
    if (isCurrent(u'/')) {
        advance();
        if (!isCurrent(u'>'))
            fail(QStringLiteral("Tag not terminated properly"));
        advance();
        parent.AddChild(std::move(element));
        return true;
    }
    if (!isCurrent(u'>'))
        fail(QStringLiteral("Tag not terminated properly"));
    advance();

    QString value;
    // CDATA, processing instructions and comments are tried before parseElement, and character
    // data last. Text from every run, CDATA section and reference is joined, so "<a> x <b/> y
    // </a>" gets the value "x  y" after trimming.
    for (;;) {
        if (parseCData(value) || parseProcessingInstruction(*element) || parseComment()
            || parseElement(*element, depth + 1) || parseCharData(value))
            continue;
        if (isCurrent(u'&')) {
            value += parseReference();
            continue;
        }
        break;
    }
    element->setValue(trimXmlSpace(value));

    // The end tag must equal the start tag exactly, case included, although later lookups compare
    // case-insensitively.
    if (!match(u"</"))
        fail(QStringLiteral("No ending tag for ") + name);
    const QString endName = readName();
    if (endName != name)
        fail(QStringLiteral("End tag name \"%1\" does not match start tag name \"%2\"").arg(endName, name));
    // Whitespace is allowed between the end tag's name and its '>'.
    skipWhitespace();
    if (!isCurrent(u'>'))
        fail(QStringLiteral("End tag missing \">\""));
    advance();
    parent.AddChild(std::move(element));
    return true;
}

bool TXMLStringParser::parseAttribute(TXMLNode &owner)
{
    if (!atNameStart())
        return false;
    const QString name = readName();
    skipWhitespace();
    // Whitespace is allowed on both sides of '='.
    if (!isCurrent(u'='))
        fail(QStringLiteral("Equals sign missing in attribute"));
    advance();
    skipWhitespace();
    if (!isCurrent(u'"') && !isCurrent(u'\''))
        fail(QStringLiteral("Attribute \"%1\" missing value").arg(name));
    // The other quote character may appear inside the value, e.g. title='say "hi"'.
    const QChar quote = current_;
    advance();
    QString value;
    while (!isCurrent(quote.unicode())) {
        if (atEnd())
            advance(); // raises: the data ended inside the value
        if (current_ == u'<')
            fail(QStringLiteral("Invalid character \"<\" in attribute value"));
        if (current_ == u'&') {
            value += parseReference();
            continue;
        }
        value += current_;
        advance();
    }
    advance();
    // Duplicate names are not checked: each attribute is appended as read.
    owner.AddChild(std::make_unique<TXMLNode>(TXMLNode::Kind::Attribute, name, value));
    return true;
}

bool TXMLStringParser::parseCData(QString &value)
{
    if (!match(u"<![CDATA["))
        return false;
    QString text;
    for (;;) {
        if (atEnd())
            advance(); // raises: the data ended inside the section
        text += current_;
        advance();
        // Checked after each character, so the first "]]>" ends the section; references inside are
        // not expanded.
        if (text.endsWith(u"]]>"))
            break;
    }
    text.chop(3);
    value += text;
    return true;
}

bool TXMLStringParser::parseCharData(QString &value)
{
    if (atEnd() || current_ == u'<' || current_ == u'&')
        return false;
    QString run;
    while (!atEnd() && current_ != u'<' && current_ != u'&') {
        run += current_;
        advance();
    }
    if (run.contains(u"]]>"))
        fail(QStringLiteral("Character data cannot contain \"]]>\""));
    value += run;
    return true;
}

QChar TXMLStringParser::parseReference()
{
    if (!isCurrent(u'&'))
        fail(QStringLiteral("All references must begin with \"&\""));
    advance();
    QString ref;
    // Everything up to the next ';' forms the reference name.
    while (!isCurrent(u';')) {
        if (atEnd())
            advance(); // raises: the data ended inside the reference
        ref += current_;
        advance();
    }
    advance();

    if (ref.startsWith(u'#')) {
        // Only lowercase "#x" selects hex; "#X41" is read as decimal and fails.
        const bool hex = ref.startsWith(u"#x");
        // "#60" gives 60 and "#x3C" gives 0x3C; only the low 8 bits are used, so 0x13C maps the
        // same as 0x3C.
        const auto code = referenceNumber(QStringView(ref).sliced(hex ? 2 : 1), hex ? 16 : 10);
        if (!code)
            fail(QStringLiteral("Invalid integer in reference &") + ref + u';');
        // A reference names one byte of the file's code page.
        return CodePage::fromCp1251Char(char(*code & 0xFF));
    }
    if (ref == u"amp")
        return u'&';
    if (ref == u"lt")
        return u'<';
    if (ref == u"gt")
        return u'>';
    if (ref == u"quot")
        return u'"';
    if (ref == u"apos")
        return u'\'';
    // Entity names are case-sensitive, so "AMP" fails here.
    fail(QStringLiteral("Unrecognized reference"));
}

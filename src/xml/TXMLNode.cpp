/*
 * Builds, searches, converts and serializes trees of TXMLNode, where each node owns its children
 * through unique_ptr in one ordered list that mixes attributes and other children. Every lookup
 * goes through MatchesPattern, so FindChild, FindPath and the Get accessors all use ASCII
 * case-insensitive wildcard names. FindPath walks one child per segment, and NodeByPath, GetInt
 * and GetStr add their failure handling on top of it. AsText renders a subtree recursively,
 * putting an element's attribute children apart from its other children, and SaveToFile encodes
 * that text to the code page and writes it out.
 */
#include "TXMLNode.h"
#include "XmlChars.h"

#include "XmlError.h"
#include "XmlFile.h"
#include "platform/CodePage.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <limits>

namespace {

// Line end placed after every line the writer produces.
const QString kCrLf = QStringLiteral("\r\n");

// Only a-z are folded, so names with non-ASCII letters, Cyrillic included, must match exactly.
char16_t upperAscii(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
}

} // namespace

TXMLNode::TXMLNode(Kind kind, QString name, QString value)
    : kind_(kind), name_(std::move(name)), value_(std::move(value))
{
}

TXMLNode::~TXMLNode() = default;

int TXMLNode::AddChild(std::unique_ptr<TXMLNode> node)
{
    children_.push_back(std::move(node));
    // The index is size minus one after the push, so the third child gets 2; it shifts down when
    // an earlier child is removed.
    return int(children_.size()) - 1;
}

std::unique_ptr<TXMLNode> TXMLNode::RemoveChild(TXMLNode *node)
{
    // Compares by identity of the owned pointer, not by name or content.
    const auto it = std::find_if(children_.begin(), children_.end(), [node](const auto &c) { return c.get() == node; });
    if (it == children_.end())
        return nullptr;
    // Ownership moves out before the erase so the node survives it; later children shift down one
    // index.
    std::unique_ptr<TXMLNode> taken = std::move(*it);
    children_.erase(it);
    return taken;
}

TXMLNode *TXMLNode::AddElement(const QString &name)
{
    auto node = std::make_unique<TXMLNode>(Kind::Element, name);
    // The raw pointer is taken before the move and stays valid while the node remains in this
    // node's list.
    TXMLNode *raw = node.get();
    AddChild(std::move(node));
    return raw;
}

TXMLNode *TXMLNode::AddAttribute(const QString &name, const QString &value)
{
    auto node = std::make_unique<TXMLNode>(Kind::Attribute, name, value);
    TXMLNode *raw = node.get();
    AddChild(std::move(node));
    return raw;
}

TXMLNode *TXMLNode::AddAttribute(const QString &name, qint32 value)
{
    // Stored as decimal text, e.g. -5 as "-5", which GetInt reads back.
    return AddAttribute(name, QString::number(value));
}

bool TXMLNode::MatchesPattern(QStringView pattern, QStringView name)
{
    if (pattern.isEmpty() || name.isEmpty())
        return false;
    // Greedy matching with one remembered "*": linear in practice, never exponential.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        // A later "*" replaces the remembered one: star keeps its pattern position and resume the
        // name position where it started absorbing.
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Once the name is used up only trailing stars may remain, so "AB*" matches "ab" but "AB?"
    // does not.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

TXMLNode *TXMLNode::FindChild(QStringView pattern, int n) const
{
    // Counts only matching children in list order, attributes and elements alike, so n = 1 gives
    // the second match.
    for (const auto &c : children_) {
        if (MatchesPattern(pattern, c->name_)) {
            if (n == 0)
                return c.get();
            --n;
        }
    }
    return nullptr;
}

TXMLNode *TXMLNode::FindPath(QStringView path) const
{
    const TXMLNode *node = this;
    // Each segment is a pattern for its level; an empty segment, as in "a//b", never matches
    // because MatchesPattern rejects empty patterns.
    for (QStringView segment : path.tokenize(u'/')) {
        node = node->FindChild(segment, 0);
        if (!node)
            return nullptr;
    }
    // This node itself is never the result, whatever the path.
    return node == this ? nullptr : const_cast<TXMLNode *>(node);
}

TXMLNode &TXMLNode::NodeByPath(QStringView path) const
{
    TXMLNode *node = FindPath(path);
    if (!node)
        throw XmlError(QStringLiteral("Node \"%1\" not found").arg(path));
    return *node;
}

std::optional<qint32> TXMLNode::toInt(QStringView text)
{
    // Only characters isXmlSpace accepts are trimmed, from both ends.
    qsizetype b = 0, e = text.size();
    while (b < e && isXmlSpace(text[b]))
        ++b;
    while (e > b && isXmlSpace(text[e - 1]))
        --e;
    bool negative = false;
    // One sign at most: in "+-1" the second sign is not a digit, so it is refused.
    if (b < e && (text[b] == u'+' || text[b] == u'-'))
        negative = text[b++] == u'-';
    // Blank text or a lone sign is not a number.
    if (b == e)
        return std::nullopt;
    qint64 v = 0;
    for (qsizetype i = b; i < e; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
        v = v * 10 + (text[i].unicode() - u'0');
        // Stops as soon as the magnitude passes 2^31, so the qint64 cannot overflow; 2^31 itself
        // passes so that "-2147483648" works, while "2147483648" is refused by the range check
        // below.
        if (v > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(v);
}

qint32 TXMLNode::GetInt(QStringView path, qint32 defaultValue) const
{
    const TXMLNode *node = FindPath(path);
    if (!node)
        return defaultValue;
    // A node that exists but holds e.g. "12abc" also yields the default.
    return toInt(node->value_).value_or(defaultValue);
}

QString TXMLNode::GetStr(QStringView path, const QString &defaultValue) const
{
    const TXMLNode *node = FindPath(path);
    // A found node with an empty value gives empty text, not the default.
    return node ? node->value_ : defaultValue;
}

QString TXMLNode::Escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
        case u'&':
        case u'\'':
        case u'<':
        case u'>':
            // '<' becomes "&#60;"; the parser maps such numbers back through the code page, which
            // gives the same character for these ASCII characters.
            out += QLatin1String("&#") + QString::number(c.unicode()) + u';';
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString TXMLNode::AsText(int indent) const
{
    const QString pad(indent, u' ');
    switch (kind_) {
    case Kind::Document: {
        // The header is fixed text; declaration and processing-instruction children give empty
        // text in the default case below, so only their line end is written.
        QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"Windows-1251\" standalone=\"yes\"?>\r\n");
        for (const auto &c : children_)
            out += c->AsText(0) + kCrLf;
        return out;
    }
    case Kind::Attribute:
        return pad + name_ + QLatin1String("=\"") + Escape(value_) + u'"';
    case Kind::Element:
        break;
    default:
        return {};
    }

    // Content means any child that is not an attribute; it chooses between the three layouts
    // below.
    const bool hasContent = std::any_of(children_.begin(), children_.end(),
                                        [](const auto &c) { return c->kind_ != Kind::Attribute; });
    const QString name = Escape(name_);
    QString out = pad + u'<' + name;
    auto appendAttributes = [&] {
        for (const auto &c : children_)
            if (c->kind_ == Kind::Attribute)
                out += u' ' + c->AsText(0);
    };
    auto appendContent = [&] {
        for (const auto &c : children_)
            if (c->kind_ != Kind::Attribute)
                out += c->AsText(indent + 4);
    };

    if (!value_.isEmpty()) {
        // Attributes on the opening line, the value right after it, children below.
        appendAttributes();
        out += u'>' + Escape(value_);
        if (hasContent)
            out += kCrLf;
        appendContent();
        // The closing tag is indented only when the element has some child.
        if (!children_.empty())
            out += pad;
        out += QLatin1String("</") + name + u'>' + kCrLf;
    } else if (hasContent) {
        appendAttributes();
        out += u'>' + kCrLf;
        appendContent();
        out += pad + QLatin1String("</") + name + u'>' + kCrLf;
    } else {
        // No content: each attribute on its own line, closed by "/>" at the element's indent.
        out += kCrLf;
        // Attributes go one level deeper; an element a with attribute x="1" at indent 0 comes out
        // as "<a", "    x="1"", "/>".
        for (const auto &c : children_)
            out += c->AsText(indent + 4) + kCrLf;
        out += pad + QLatin1String("/>") + kCrLf;
    }
    return out;
}

void TXMLNode::SaveToFile(const QString &fileName) const
{
    QString error;
    // The text SafeFile reports is appended to the error message.
    if (!SafeFile::write(fileName, CodePage::toCp1251(XmlFile::normalizeLines(AsText(0))), &error))
        throw XmlError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error));
}

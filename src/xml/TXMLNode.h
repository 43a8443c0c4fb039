#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

// One node of an XML document: the document itself, an element, an attribute, a processing
// instruction or the XML declaration. A node owns its children: the attributes and child
// elements of an element in document order (both in one list), or the declaration, processing
// instructions and root element of a document. Rack files and the daily diagnostics files are
// built, written and read as trees of these nodes.
//
// Values are kept as text; integers are converted when set and when read (GetInt).
class TXMLNode {
public:
    enum class Kind : quint8 {
        Document = 0,
        Element = 1,
        Attribute = 2,
        ProcessingInstruction = 3,
        XmlDeclaration = 4,
    };

    explicit TXMLNode(Kind kind, QString name = {}, QString value = {});
    ~TXMLNode();
    TXMLNode(const TXMLNode &) = delete;
    TXMLNode &operator=(const TXMLNode &) = delete;

    Kind kind() const { return kind_; }
    const QString &name() const { return name_; }
    void setName(QString name) { name_ = std::move(name); }
    const QString &value() const { return value_; }
    void setValue(QString value) { value_ = std::move(value); }
    void setValue(qint32 value) { value_ = QString::number(value); }

    // Appends and takes ownership; gives the new child's index.
    int AddChild(std::unique_ptr<TXMLNode> node);
    // Takes the node out of the list without destroying it: the caller gets it back (null when it
    // is not a child of this node).
    std::unique_ptr<TXMLNode> RemoveChild(TXMLNode *node);
    int ChildCount() const { return int(children_.size()); }
    TXMLNode *Child(int i) const { return children_.at(size_t(i)).get(); }

    // Builders: append a child element or attribute and give it back.
    TXMLNode *AddElement(const QString &name);
    TXMLNode *AddAttribute(const QString &name, const QString &value);
    TXMLNode *AddAttribute(const QString &name, qint32 value);

    // The n-th child (0-based) among those whose name matches pattern (see MatchesPattern).
    TXMLNode *FindChild(QStringView pattern, int n = 0) const;
    // Segments separated by "/", each selecting the first matching child of the node reached so far.
    TXMLNode *FindPath(QStringView path) const;
    // FindPath, raising XmlError 'Node "path" not found' when nothing is found.
    TXMLNode &NodeByPath(QStringView path) const;
    // The value at path as a 32-bit integer: surrounding whitespace, an optional sign and decimal
    // digits; the default when the node is missing or its value is anything else (empty included).
    qint32 GetInt(QStringView path, qint32 defaultValue) const;
    // The value at path as text; the default when the node is missing.
    QString GetStr(QStringView path, const QString &defaultValue) const;

    // The node and its subtree in the writer's fixed layout (CR LF line ends, 4 spaces a level).
    QString AsText(int indent = 0) const;
    // Writes AsText(0) in Windows-1251 with every line ended by CR LF, replacing the file
    // atomically. Raises XmlError when the file cannot be written.
    void SaveToFile(const QString &fileName) const;

    // Name matching of every lookup: equal after upper-casing ASCII letters, "*" matching any run
    // of characters and "?" exactly one. An empty pattern or name never matches.
    static bool MatchesPattern(QStringView pattern, QStringView name);
    // The five characters " & ' < > as decimal character references; everything else unchanged.
    static QString Escape(QStringView text);
    // The integer conversion of GetInt; nothing when text is not such an integer.
    static std::optional<qint32> toInt(QStringView text);

private:
    Kind kind_;
    QString name_;
    QString value_;
    std::vector<std::unique_ptr<TXMLNode>> children_;
};

#pragma once

#include "TXMLParser.h"

#include <QString>
#include <QStringView>

// A saved reading position: the parser tries a construct and steps back to it when the construct
// does not start here.
struct TXMLStringReaderState {
    qsizetype pos = 0;
    QChar current;
};

// Recursive-descent parser over a text held in memory: a practical subset of XML 1.0 without
// document type declarations. Malformed input raises XmlError with one of a fixed set of English
// messages; character references are cut to 8 bits and read as Windows-1251 characters.
class TXMLStringParser : public TXMLParser {
public:
    explicit TXMLStringParser(QString text);
    std::unique_ptr<TXMLNode> Parse() override;

    // Elements nested deeper than this are refused, so that no input can exhaust the stack.
    static constexpr int kMaxDepth = 256;

private:
    // The current character is 0 once the text is exhausted; advancing from there raises
    // "Unexpected end of data".
    void advance();
    bool atEnd() const { return pos_ > text_.size(); }
    TXMLStringReaderState save() const { return {pos_, current_}; }
    void restore(const TXMLStringReaderState &s)
    {
        pos_ = s.pos;
        current_ = s.current;
    }
    bool match(QStringView literal);
    bool isCurrent(char16_t c) const { return !atEnd() && current_ == QChar(c); }
    void skipWhitespace();
    bool atNameStart() const;
    QString readName();

    void parseXmlDeclaration(TXMLNode &document);
    bool parseMisc(TXMLNode &parent);
    bool parseComment();
    bool parseProcessingInstruction(TXMLNode &parent);
    bool parseElement(TXMLNode &parent, int depth);
    bool parseAttribute(TXMLNode &owner);
    bool parseCData(QString &value);
    bool parseCharData(QString &value);
    QChar parseReference();

    [[noreturn]] static void fail(const QString &message);

    QString text_;
    qsizetype pos_ = 0;
    QChar current_;
};

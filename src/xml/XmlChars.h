#pragma once

#include <QChar>

// The white space of XML documents: the characters between markup that the parser and the node
// trimming skip.
inline bool isXmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

#pragma once

#include "TXMLNode.h"

#include <memory>

// A parser that turns some source of XML text into a document tree. Parse raises XmlError on
// malformed input and then gives no tree at all; a tree it returns belongs to the caller.
class TXMLParser {
public:
    virtual ~TXMLParser() = default;
    virtual std::unique_ptr<TXMLNode> Parse() = 0;
};

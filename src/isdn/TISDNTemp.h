#pragma once

#include "TISDNObject.h"

// A block of a kind this program does not know: its replies add nothing.
class TISDNTemp : public TISDNObject {
public:
    using TISDNObject::TISDNObject;
    Kind kind() const override { return Kind::Unknown; }
};

#pragma once

#include "TISDNObject.h"

// A primary-rate block: held and shown as raw bytes. Every reply of a read adds its bytes, up to
// the 16-bit length limit.
class TISDNPRI : public TISDNObject {
public:
    using TISDNObject::TISDNObject;
    Kind kind() const override { return Kind::Pri; }
    void AddData(const QByteArray &r) override;
};

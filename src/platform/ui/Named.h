#pragma once

#include <QLatin1String>
#include <QObject>

// Gives a control the name by which language files, tests and the code address it, where it is
// created: `btnSave_ = named(new QPushButton(text, this), "btnSave");`.
template<class T>
T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

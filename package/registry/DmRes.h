#pragma once

#include "package/registry/QuendaGlobal.h"

#include <QObject>

// The library's container of shared non-visual resources, empty as shipped:
// what is parented to it goes with the library. Nothing is put in it at
// start-up. A plug-in that parents an object of its own to it takes it out
// again before it is unloaded, as with any registration.
class QUENDA_EXPORT TdmRes : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};

// The one TdmRes, made on the first call and freed, with whatever is
// parented to it, at the end of FreeSys; a call after that makes a new one.
QUENDA_EXPORT TdmRes& dmRes();
// Frees the container and its children; harmless when there is none.
QUENDA_EXPORT void FreeDmRes();

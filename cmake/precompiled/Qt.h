// Precompiled for every target that reaches Qt (cmake/BuildSpeed.cmake): the
// standard library and Qt Core headers that nearly every source reaches
// through the shared library's headers. Widget headers stay out: the
// widget-free libraries must keep failing on one (cmake/widget-free).
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

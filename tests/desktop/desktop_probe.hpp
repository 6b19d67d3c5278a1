#pragma once

#include <QObject>
#include <QStringList>

namespace vostrel::testing {

// Where the build put the stand-in engine.
inline const char* const probeExecutable = VOSTREL_PROBE;

// A file manager on the test bus that remembers what it was asked to show.
class RecordingFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { items = uris; }

public:
    QStringList items;
};

}  // namespace vostrel::testing

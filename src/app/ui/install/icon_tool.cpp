// Writes the application icon as PNG files of the given sizes, for the icon theme:
//     vostrel-icon FOLDER SIZE...   gives FOLDER/SIZE.png for each size

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "app/ui/icons.hpp"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: vostrel-icon FOLDER SIZE...\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "Could not create the folder %s.\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "An icon size is between 16 and 1024, not %s.\n", argv[i]);
            return 2;
        }
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(size));
        if (!vostrel::applicationIcon(size).save(path)) {
            std::fprintf(stderr, "Could not write %s.\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// SPDX-FileCopyrightText: 2027 Tavrenel maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Feeds the files of a corpus, or the files named, to a fuzz target once
// each, where libFuzzer is not linked: its seeds become a test of every build.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char *argv[])
{
    int fed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString named = QString::fromLocal8Bit(argv[i]);
        QDirIterator files(named, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths = QFileInfo(named).isDir() ? QStringList() : QStringList{ named };
        while (files.hasNext())
            paths << files.next();
        for (const QString &path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()),
                                   std::size_t(input.size()));
            ++fed;
        }
    }
    std::printf("%d inputs fed, none failed\n", fed);
    return fed ? 0 : 1;
}

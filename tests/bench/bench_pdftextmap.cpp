// Mending the text maps of a large PDF file: a report of 8 CJK fonts
// (sans and serif of four regions), each showing ideographs whose glyphs
// their faces share with radicals, on pages that also carry pictures, so
// that the file QPdfWriter writes is some 47 MB, as a long report with its
// curves' pictures can be.
//
// MendPdfTextMaps is timed on that file and, as the baseline doing the same
// mending, on the same 8 fonts and texts without the pictures (a file of
// some kilobytes): the difference is what the file's size costs. A plain
// copy of the large file is timed beside them, the least any update that
// leaves its input alone costs. Time is CPU time of the main thread, the
// median of the runs.
//
//   bench/bench_pdftextmap [runs] [MB]      (default 7 runs, 47 MB)
#include "tests/bench/ThreadClock.h"

#include "shell/report/FontFaces.h"
#include "shell/report/PdfTextMap.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

const QString kShown = QStringLiteral("力值(kN) 车辆 户外 长度 门窗 页码 风速 马力 鱼骨 青石 麦秆 黄沙 齐平 龙门 贝壳");

QList<QFont> Fonts()
{
    QList<QFont> fonts;
    for (const char* family : {"Noto Sans CJK SC", "Noto Sans CJK TC", "Noto Sans CJK JP", "Noto Sans CJK KR",
                               "Noto Serif CJK SC", "Noto Serif CJK TC", "Noto Serif CJK JP", "Noto Serif CJK KR"})
        fonts << QFont(QString::fromLatin1(family), 12);
    return fonts;
}

// Pages showing the text in every font; with pictures of noise (which no
// compression makes smaller) until the file reaches megabytes.
QByteArray Report(const QList<QFont>& fonts, int megabytes)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    QImage noise(1200, 1200, QImage::Format_RGB32);
    QRandomGenerator random(45);
    for (;;) {
        for (int i = 0; i < fonts.size(); ++i) {
            painter.setFont(fonts[i]);
            painter.drawText(QPointF(200, 400 + 300 * i), kShown);
        }
        if (megabytes <= 0 || buffer.size() >= qint64(megabytes) << 20)
            break;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random.generate() | 0xFF000000u;
        }
        painter.drawImage(QRectF(200, 3000, 6000, 6000), noise);
        writer.newPage();
    }
    painter.end();
    return pdf;
}

double Median(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        TThreadTimer timer;
        work();
        times.push_back(timer.ms());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int megabytes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 47;
    const QList<QFont> fonts = Fonts();
    const QByteArray large = Report(fonts, megabytes);
    const QByteArray small = Report(fonts, 0);
    TFontFaces faces(fonts);
    const QByteArray mendedSmall = MendPdfTextMaps(small, kShown, faces); // finds the faces once
    const QByteArray mendedLarge = MendPdfTextMaps(large, kShown, faces);
    if (mendedSmall == small || mendedLarge == large) {
        std::fprintf(stderr, "bench_pdftextmap: a file was not mended\n");
        return 1;
    }
    qsizetype sink = 0;
    const double tLarge = Median(runs, [&] { sink += MendPdfTextMaps(large, kShown, faces).size(); });
    const double tSmall = Median(runs, [&] { sink += MendPdfTextMaps(small, kShown, faces).size(); });
    const double tCopy = Median(runs, [&] {
        QByteArray copy(large.constData(), large.size());
        sink += copy.size();
    });
    std::printf("MendPdfTextMaps, %lld fonts, CPU ms of the main thread (median of %d runs)\n",
                static_cast<long long>(fonts.size()), runs);
    std::printf("%-28s %12s %10s\n", "", "bytes", "ms");
    std::printf("%-28s %12lld %10.1f\n", "large file", static_cast<long long>(large.size()), tLarge);
    std::printf("%-28s %12lld %10.1f\n", "same maps, no pictures", static_cast<long long>(small.size()), tSmall);
    std::printf("%-28s %12lld %10.1f\n", "plain copy of the large file", static_cast<long long>(large.size()), tCopy);
    std::printf("large / no pictures: %.1f x  (update of %lld bytes; %lld)\n", tLarge / tSmall,
                static_cast<long long>(mendedLarge.size() - large.size()), static_cast<long long>(sink % 10));
    return 0;
}

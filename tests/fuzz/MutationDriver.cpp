// A seeded mutation loop over the report-template fuzz target, built by the
// project's own compiler: it starts from seed templates, changes them at
// random (bytes flipped, inserted, removed, repeated; template pieces and
// extreme numbers put in; seeds spliced together) and runs the target on
// each result. The same seed gives the same inputs, so a fault found once
// is found again. A fault stops the program (a sanitizer report, an
// uncaught exception, a crash); the input that was running is written
// first, so it can be run again alone.
//
//   report_template_fuzz [--runs N] [--seed S] [--max-len BYTES] [--crash FILE] SEED_FILE...
//   report_template_fuzz --replay FILE
#include "tests/fuzz/ReportTemplateFuzz.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Pieces of the template language and values at the edges of what it takes.
const char* const kDictionary[] = {
    "<div>", "</div>", "<p>", "</p>", "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<br/>", "<hr/>",
    "<span style=\"font-size: 1e6pt\">", "</span>", "<style>td { padding: 1e8px }</style>",
    " cellspacing=\"100000000\"", " cellpadding=\"1000000\"", " border=\"99999\"", " width=\"100000000\"",
    " height=\"4000\"", " width=\"100%\"", " colspan=\"100000000\"", " rowspan=\"2147483647\"", " size=\"+99\"",
    " start=\"-2147483648\"", " style=\"margin: 1e8px; padding: -1e308em\"", " style=\"-qt-block-indent: 99999\"",
    " style=\"page-break-before: always\"", " data-band=\"参数表\"", " data-band=\"数据\"",
    "<img data-curve=\"第1块数据\" width=\"4000\" height=\"4000\"/>",
    "<img data-curve=\"数据\" data-x=\"时间(s)\" data-y=\"力值(kN)\"/>", "[主信息表.\"组号\"]", "[参数表.\"序号\"]",
    "[试验员]", "[Round2(参数表.\"力值(kN)\", 2)]", "[[", "&#160;", "&amp;", "<!-- -->", "<![CDATA[x]]>",
    " data-paper=\"2000x2000\"", " data-margins=\"100\"", " data-orientation=\"landscape\"", "1e8", "99999999",
    "-1", "0", "4000", "1e308", "NaN", "%", "px", "em", "\"", "<", ">", "/>", "="};

class TMutator
{
public:
    TMutator(quint32 seed, QList<QByteArray> seeds, int maxLength)
        : m_random(seed)
        , m_seeds(std::move(seeds))
        , m_maxLength(maxLength)
    {
    }

    QByteArray Next()
    {
        QByteArray input = m_seeds[Below(int(m_seeds.size()))];
        const int steps = 1 + Below(8);
        for (int i = 0; i < steps; ++i)
            Mutate(input);
        if (input.size() > m_maxLength)
            input.truncate(m_maxLength);
        return input;
    }

private:
    int Below(int n) { return n <= 1 ? 0 : int(m_random() % quint32(n)); }

    void Mutate(QByteArray& input)
    {
        const int at = Below(int(input.size()) + 1);
        switch (Below(7)) {
        case 0: // a bit flipped
            if (!input.isEmpty())
                input[Below(int(input.size()))] ^= char(1u << Below(8));
            break;
        case 1: // a random byte
            input.insert(at, char(Below(256)));
            break;
        case 2: // a range removed
            input.remove(at, Below(64));
            break;
        case 3: { // a range repeated
            const QByteArray piece = input.mid(at, Below(256));
            for (int n = Below(16); n > 0; --n)
                input.insert(at, piece);
            break;
        }
        case 4: // a piece of the language
            input.insert(at, kDictionary[Below(int(std::size(kDictionary)))]);
            break;
        case 5: { // a number replaced by an extreme one
            const int digit = int(input.indexOf(QByteArrayView("0123456789").sliced(Below(10), 1), at));
            if (digit >= 0)
                input.replace(digit, 1, Below(2) ? "100000000" : "1e308");
            break;
        }
        default: { // spliced with another seed
            const QByteArray& other = m_seeds[Below(int(m_seeds.size()))];
            const int from = Below(int(other.size()) + 1);
            input = input.left(at) + other.mid(from);
            break;
        }
        }
    }

    std::mt19937 m_random;
    QList<QByteArray> m_seeds;
    int m_maxLength;
};

QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "report_template_fuzz: cannot read %s\n", qPrintable(name));
        std::exit(2);
    }
    return file.readAll();
}

void WriteFile(const QString& name, const QByteArray& data)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(data);
}

// Templates to start from besides the seed files.
QList<QByteArray> BuiltInSeeds()
{
    return {
        "<html><body><section></section></body></html>",
        "<html><head><style>th { background-color: #e8e8e8; }</style></head><body><section data-paper=\"A5\">"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><tr data-band=\"参数表\">"
        "<td colspan=\"2\">[参数表.\"序号\"]</td><td style=\"padding: 4px\">[参数表.\"力值(kN)\"]</td></tr></table>"
        "<p><img data-curve=\"第1块数据\" width=\"300\" height=\"200\"/></p></section></body></html>",
    };
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int runs = 1000;
    quint32 seed = 1;
    int maxLength = 64 * 1024;
    QString crashFile = QStringLiteral("report-template-crash.fr3");
    QString replay;
    QList<QByteArray> seeds = BuiltInSeeds();
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        if (arg == u"--runs" && !value.isEmpty())
            runs = args[++i].toInt();
        else if (arg == u"--seed" && !value.isEmpty())
            seed = args[++i].toUInt();
        else if (arg == u"--max-len" && !value.isEmpty())
            maxLength = args[++i].toInt();
        else if (arg == u"--crash" && !value.isEmpty())
            crashFile = args[++i];
        else if (arg == u"--replay" && !value.isEmpty())
            replay = args[++i];
        else
            seeds.append(ReadFile(arg));
    }
    if (!replay.isEmpty()) {
        const QByteArray input = ReadFile(replay);
        FuzzReportTemplate(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        std::printf("report_template_fuzz: %s ran without a fault\n", qPrintable(replay));
        return 0;
    }
    for (const QByteArray& s : seeds)
        FuzzReportTemplate(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()));
    TMutator mutator(seed, seeds, maxLength);
    for (int run = 1; run <= runs; ++run) {
        const QByteArray input = mutator.Next();
        // Written before it runs: a fault ends the program with the input left behind.
        WriteFile(crashFile, input);
        FuzzReportTemplate(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
    }
    QFile::remove(crashFile);
    std::printf("report_template_fuzz: %d inputs from %d seeds (seed %u) ran without a fault\n", runs,
                int(seeds.size()), seed);
    return 0;
}

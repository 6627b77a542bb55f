// Reading a packed XML file through LoadXMLFile against the plain library
// calls it stands on.
//
// A definition-like document (elements with Chinese and English texts and
// numbers) is saved as a packed file of about the size asked for, by default
// the largest a document of the system may be: as many elements as reading
// and writing take (kXmlElementLimit). A larger size is refused, since
// neither side could then save or load it. The raw
// side is what one would write by hand for this one file: read it, decode
// the Base64 lines with a lookup table straight into an uninitialised
// buffer, uncompress into an uninitialised buffer of the known size, one
// iconv call into an uninitialised buffer large enough, and pugixml parsing
// that buffer in place. Both sides run alternately; the median of each
// counts, in CPU time of the thread.
//
//   bench_packedxml [packed MB] [runs]      (defaults: the largest file within the bound, 31)
#include "tests/bench/ThreadClock.h"

#include "package/files/PackedXml.h"
#include "package/files/XmlAttribute.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <iconv.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

const char* const kNames[] = {"加荷速度", "试件尺寸", "破坏荷载", "弹性模量", "抗压强度", "龄期", "养护条件"};
const char* const kEnglish[] = {"Loading speed", "Specimen size", "Failure load", "Elastic modulus",
                                "Compressive strength", "Age", "Curing"};

// About this many packed bytes per item with these texts and numbers.
constexpr qint64 kPackedBytesPerItem = 16;
// The most items under the document element: with it, the elements a document may hold.
constexpr qint64 kMostItems = kXmlElementLimit - 1;

// A document of the given number of items under its document element.
void MakeDocument(pugi::xml_document& doc, qint64 items)
{
    pugi::xml_node root = doc.append_child("TEST");
    root.append_attribute("key").set_value("T01");
    root.append_attribute("chs").set_value("混凝土弹性模量");
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (qint64 i = 0; i < items; ++i) {
        pugi::xml_node item = root.append_child("PARAM");
        item.append_attribute("key").set_value(("P" + QByteArray::number(i)).constData());
        item.append_attribute("chs").set_value(kNames[i % 7]);
        item.append_attribute("eng").set_value(kEnglish[i % 7]);
        item.append_attribute("value").set_value(QByteArray::number((next() >> 8) % 100000 / 100.0).constData());
        item.append_attribute("code").set_value(int((next() >> 8) % 65536));
    }
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the bench file");
    return file.readAll();
}

struct RawSizes
{
    size_t gbk = 0; // bytes of the unpacked GBK text
};

// Milliseconds of each raw step in one run.
struct RawSteps
{
    std::vector<double> base64, inflate, iconv, parse;
};

// Base64 lines as the packed files hold them (76 characters and CR LF) decoded
// with a lookup table; the number of bytes written to out, -1 on anything
// that is not Base64. Out must have room for text.size() / 4 * 3 bytes.
qint64 DecodeBase64(const QByteArray& text, unsigned char* out)
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        t.fill(0xFF);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
        t['='] = 0;
        return t;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    const unsigned char* const end = p + text.size();
    unsigned char* o = out;
    while (p < end) {
        if (*p == '\r' || *p == '\n') {
            ++p;
            continue;
        }
        if (end - p < 4)
            return -1;
        const quint32 a = table[p[0]], b = table[p[1]], c = table[p[2]], d = table[p[3]];
        if ((a | b | c | d) > 63)
            return -1;
        const quint32 bits = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<unsigned char>(bits >> 16);
        o[1] = static_cast<unsigned char>(bits >> 8);
        o[2] = static_cast<unsigned char>(bits);
        o += 3;
        p += 4;
    }
    // "=" fills the last group and stands for no byte.
    qsizetype last = text.size();
    while (last > 0 && (text[last - 1] == '\r' || text[last - 1] == '\n'))
        --last;
    int pads = 0;
    while (pads < 2 && last > 0 && text[last - 1] == '=') {
        --last;
        ++pads;
    }
    return qint64(o - out) - pads;
}

// The raw steps; the document is parsed in place from utf8, which must outlive it.
void RawLoad(const QString& path, const RawSizes& sizes, std::unique_ptr<char[]>& utf8, pugi::xml_document& doc,
             RawSteps& steps)
{
    const TThreadTimer timer;
    const QByteArray packed = ReadFile(path);
    const double read = timer.ms();
    const std::unique_ptr<unsigned char[]> zipped(new unsigned char[size_t(packed.size()) / 4 * 3 + 3]);
    const qint64 zippedSize = DecodeBase64(packed, zipped.get());
    if (zippedSize < 0)
        throw std::runtime_error("not Base64");
    const double decoded = timer.ms();
    steps.base64.push_back(decoded - read);
    const std::unique_ptr<char[]> gbk(new char[sizes.gbk]);
    uLongf gbkSize = uLongf(sizes.gbk);
    if (uncompress(reinterpret_cast<Bytef*>(gbk.get()), &gbkSize, zipped.get(), uLong(zippedSize)) != Z_OK)
        throw std::runtime_error("uncompress failed");
    const double inflated = timer.ms();
    steps.inflate.push_back(inflated - decoded);

    const size_t room = gbkSize * 3 / 2 + 16;
    utf8.reset(new char[room]);
    iconv_t cd = iconv_open("UTF-8", "GBK");
    char* in = gbk.get();
    size_t inLeft = gbkSize;
    char* out = utf8.get();
    size_t outLeft = room;
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        throw std::runtime_error("iconv failed");
    const double converted = timer.ms();
    steps.iconv.push_back(converted - inflated);
    if (!doc.load_buffer_inplace(utf8.get(), size_t(out - utf8.get())))
        throw std::runtime_error("pugixml failed");
    steps.parse.push_back(timer.ms() - converted);
}

RawSizes Measure(const QString& path)
{
    const QByteArray zipped = QByteArray::fromBase64(ReadFile(path));
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.constData()));
    zs.avail_in = uInt(zipped.size());
    std::vector<char> chunk(1 << 20);
    RawSizes sizes;
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
        zs.avail_out = uInt(chunk.size());
        rc = inflate(&zs, Z_NO_FLUSH);
        sizes.gbk += chunk.size() - zs.avail_out;
    }
    inflateEnd(&zs);
    return sizes;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 items = argc > 1 ? qint64(std::atof(argv[1]) * 1024 * 1024) / kPackedBytesPerItem : kMostItems;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 31;
    if (items < 1 || items > kMostItems) {
        // The sizes taken, as the check above makes items of them: no size
        // rounded for the reader may lie beyond them. The bound in MB is a
        // multiple of 2^-20 and prints exactly with eleven digits.
        const qint64 below = (kMostItems + 1) * kPackedBytesPerItem;
        std::fprintf(stderr,
                     "bench_packedxml: a document holds 1 to %d elements: a packed size of %lld bytes or more and "
                     "below %lld bytes (%.11g MB)\n",
                     kXmlElementLimit, kPackedBytesPerItem, below, double(below) / (1024 * 1024));
        return 2;
    }
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath("bench.xml");
        {
            pugi::xml_document doc;
            MakeDocument(doc, items);
            if (!SaveXMLFile(doc, path))
                throw std::runtime_error("cannot save the bench file");
        }
        const RawSizes sizes = Measure(path);
        std::printf("packed file %.2f MB of %lld elements, unpacked %.2f MB\n",
                    double(QFile(path).size()) / (1024 * 1024), items + 1, double(sizes.gbk) / (1024 * 1024));

        std::vector<double> system, raw, unpack;
        RawSteps steps;
        TThreadTimer timer;
        for (int i = 0; i < runs; ++i) {
            {
                pugi::xml_document doc;
                timer.start();
                const bool loaded = LoadXMLFile(doc, path);
                system.push_back(timer.ms());
                if (!loaded)
                    throw std::runtime_error("LoadXMLFile refused the bench file");
            }
            {
                const QByteArray packed = ReadFile(path);
                timer.start();
                XTToUnCompressSoapPacket(packed);
                unpack.push_back(timer.ms());
            }
            {
                pugi::xml_document doc;
                std::unique_ptr<char[]> utf8;
                timer.start();
                RawLoad(path, sizes, utf8, doc, steps);
                raw.push_back(timer.ms());
            }
        }
        const double s = Median(system), r = Median(raw);
        std::printf("raw steps: Base64 %.2f ms, inflate %.2f ms, iconv %.2f ms, pugixml %.2f ms\n",
                    Median(steps.base64), Median(steps.inflate), Median(steps.iconv), Median(steps.parse));
        std::printf("XTToUnCompressSoapPacket %.2f ms against raw Base64 and inflate %.2f ms\n", Median(unpack),
                    Median(steps.base64) + Median(steps.inflate));
        std::printf("LoadXMLFile %.2f ms, raw steps %.2f ms (median of %d): ratio %.3f\n", s, r, runs, s / r);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_packedxml: %s\n", e.what());
        return 1;
    }
    return 0;
}

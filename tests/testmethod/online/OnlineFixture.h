#pragma once

// A loaded elastic-modulus test whose online configuration names the sample
// online module, copied from the build into the scratch program folder
// (online/Sample.so, online/Sample.xml) and reached through the main
// program's own online service. The module's record file lies beside it.

#include "tests/testmethod/StorageFixture.h"

#include "shell/services/OnLine.h"

#include <QDir>
#include <QFile>

namespace tmfakes {

// One call the sample module recorded.
struct OnlineCall
{
    QString Call;        // GetZHList, DownloadParam, UpLoadParam
    int Event = -1;      // the occasion, -1 for GetZHList
    int Overwrite = -1;  // UpLoadParam only
    QString Status;      // accepted or refused (UpLoadParam only)
    QStringList Values;  // UpLoadParam only
};

// A field mapping of the ONLINE element: key, type, source.
struct OnlineMap
{
    const char* Key;
    const char* Type;
    const char* Value;
};

class OnlineFixture : public StorageFixture
{
protected:
    void SetUp() override
    {
        qunsetenv("OSTRANA_ONLINE_SAMPLE_LOG");
        qunsetenv("OSTRANA_ONLINE_SAMPLE_REFUSE");
        LumoFixture::SetUp();
        QDir(system->Path(QString())).mkpath(QStringLiteral("online"));
        for (const char* name : {"Sample.so", "Sample.xml"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "/online/") + QString::fromLatin1(name),
                                    OnlinePath(QString::fromLatin1(name))))
                << name;
        online = std::make_unique<TOnLine>();
        sys().UnRegIntf(TIntfId::Of<IOnLine>());
        onlineReg = RegUser<IOnLine>(sys(), static_cast<IOnLine*>(online.get()));
    }
    void TearDown() override
    {
        if (test)
            test->CloseTest();
        test.reset();
        onlineReg.Release();
        online.reset();
        LumoFixture::TearDown();
    }

    QString OnlinePath(const QString& name) const { return system->Path(QStringLiteral("online/") + name); }

    // The default definition with this ONLINE configuration (and the case's edits), loaded as a probe test.
    void LoadOnline(const QString& name, const std::vector<OnlineMap>& map,
                    const std::function<void(pugi::xml_node)>& edit = {})
    {
        file = system->WriteDefinition([&](pugi::xml_node root) {
            pugi::xml_node element = root.child("ONLINE");
            SetAttr(element, "value", name);
            for (const OnlineMap& m : map) {
                pugi::xml_node item = element.append_child("ITEM");
                SetAttr(item, "key", QString::fromLatin1(m.Key));
                SetAttr(item, "chs", QString::fromLatin1(m.Key));
                SetAttr(item, "value", QString::fromUtf8(m.Value));
                SetAttr(item, "type", QString::fromLatin1(m.Type));
            }
            if (edit)
                edit(root);
        });
        probe = new ProbeTest();
        test.reset(probe);
        test->LoadTestFile(file);
        test->UpdateArea();
    }

    // The calls the module recorded so far; forgets them when clear is set.
    std::vector<OnlineCall> Calls(bool clear = true)
    {
        std::vector<OnlineCall> calls;
        QFile log(OnlinePath(QStringLiteral("Sample.log")));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.isEmpty())
                    continue;
                QStringList fields;
                for (const QByteArray& field : line.split('\t'))
                    fields << Unescaped(QString::fromUtf8(field));
                OnlineCall call;
                call.Call = fields.value(0);
                call.Event = fields.size() > 1 ? fields[1].toInt() : -1;
                if (call.Call == QLatin1String("UpLoadParam")) {
                    call.Overwrite = fields.value(2).toInt();
                    call.Status = fields.value(3);
                    call.Values = fields.mid(4);
                }
                calls.push_back(call);
            }
            log.close();
        }
        if (clear)
            QFile::remove(OnlinePath(QStringLiteral("Sample.log")));
        return calls;
    }
    // The uploads among the calls.
    std::vector<OnlineCall> Uploads(bool clear = true)
    {
        std::vector<OnlineCall> uploads;
        for (const OnlineCall& call : Calls(clear))
            if (call.Call == QLatin1String("UpLoadParam"))
                uploads.push_back(call);
        return uploads;
    }
    static QString Unescaped(const QString& text)
    {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
                out += text[i];
                continue;
            }
            const QChar c = text[++i];
            out += c == QLatin1Char('t') ? QChar('\t') : c == QLatin1Char('n') ? QChar('\n')
                 : c == QLatin1Char('r') ? QChar('\r') : c;
        }
        return out;
    }
    void WriteFile(const QString& name, const QByteArray& content)
    {
        QFile f(OnlinePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Stores a finished block (FinishBlock of StorageFixture) with its rows.
    void StoreBlock(const QString& text1, const QString& text2, float peak = 200000)
    {
        FinishBlock(text1, text2, peak);
        ASSERT_EQ(test->Store().SaveBlockRecords(), QStringList());
    }
    QStringList Dialog(const QString& kind) const
    {
        QStringList found;
        for (const QString& call : system->window.dialog.calls)
            if (call.startsWith(kind + QLatin1String(": ")))
                found << call.mid(kind.size() + 2);
        return found;
    }

    std::unique_ptr<TOnLine> online;
    TRegistration onlineReg;
};

} // namespace tmfakes

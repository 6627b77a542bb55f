/*
 * Helpers for the device model tests. TUnitTables prepares sys() and connects its system database
 * to a copy of SysData.mdb. The XML helpers parse definition text with pugixml, print a tree back
 * to text, and feed the SAMPLELIST element to a TSampleList. TFrameRecorder appends each sent
 * frame to a list that the caller owns.
 */
#include "tests/support/ModelSupport.h"

#include "package/db/DB.h"
#include "package/db/DBManager.h"
#include "package/db/SysData.h"
#include "plugins/device/link/VekAdapter.h"
#include "plugins/device/model/SampleList.h"
#include "package/registry/IntfObj.h"
#include "package/registry/Sys.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sstream>

TUnitTables::TUnitTables()
{
    RenewSys();
    // The copy goes into m_dir, a QTemporaryDir, so it is deleted together with this object.
    const QString file = m_dir.filePath(QStringLiteral("SysData.mdb"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(OSTRANA_PROGRAM_DIR "SysData.mdb"), file));
    // The manager is registered and SysData installed first, because SysDB() is only connected
    // after both.
    TIntfObj::RegistryIntf<TDBManager>(ilSys);
    TSysData::Install();
    EXPECT_TRUE(sys().SysDB()->Connect(GetAccessStrConn(file)));
}

TUnitTables::~TUnitTables()
{
    RenewSys();
}

void TFrameRecorder::FrameSent(TVekAdapter& adapter)
{
    // trimmed() removes the whitespace around the frame text, such as a trailing line break.
    m_frames->append(adapter.GetFrameText().trimmed());
}

QString DefaultDefinitionSource()
{
    QFile file(QStringLiteral(OSTRANA_DEFAULT_DEVICE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

QString PackedDefaultDefinition()
{
    // This returns a path, unlike DefaultDefinitionSource, which returns the file's content.
    return QStringLiteral(OSTRANA_PROGRAM_DIR "device/xml/VEK01.xml");
}

void ParseXml(pugi::xml_document& document, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const pugi::xml_parse_result result = document.load_buffer(utf8.constData(), size_t(utf8.size()));
    // ASSERT_TRUE returns only from this function, so a caller goes on with an empty document.
    ASSERT_TRUE(result) << result.description();
}

QString XmlOf(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "  ");
    return QString::fromStdString(out.str());
}

bool LoadSampleList(TSampleList& list, const QString& xml)
{
    pugi::xml_document document;
    ParseXml(document, xml);
    // With an empty document, document_element() is a null node, and its child is null as well.
    return list.LoadFrom(document.document_element().child("SAMPLELIST"));
}

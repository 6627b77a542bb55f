// Parameter values, the specimen area and the samples of a block.
#include "plugins/testmethod/common/MethodTest.h"

#include "plugins/testmethod/common/definition/NumberText.h"

#include "package/channels/ExportChannel.h"
#include "package/files/SysFunction.h"
#include "package/files/XmlAttribute.h"
#include "package/formula/ExpEvaluator.h"
#include "package/registry/Sys.h"

#include <cmath>

namespace TestMethod {

namespace {
// The stress-unit text looked for by IsStressItem; the searched text is upper-cased first, so any
// letter case matches.
const QString kMPa = QStringLiteral("MPA");

QString Tp(const TMethodTest& test, const char* key)
{
    return test.TestParamValue(QString::fromLatin1(key));
}

// A run parameter read strictly: a malformed text names itself.
double TpFloat(const TMethodTest& test, const char* key)
{
    return StrToFloatAt(test.ValueAt("TESTPARAMLIST", QString::fromLatin1(key)), Tp(test, key));
}

// TpInt and TpBool read the same way as TpFloat: ValueAt supplies the "file: TESTPARAMLIST/key"
// label the strict parser carries when it rejects the text.
int TpInt(const TMethodTest& test, const char* key)
{
    return StrToIntAt(test.ValueAt("TESTPARAMLIST", QString::fromLatin1(key)), Tp(test, key));
}

bool TpBool(const TMethodTest& test, const char* key)
{
    return StrToBoolAt(test.ValueAt("TESTPARAMLIST", QString::fromLatin1(key)), Tp(test, key));
}
} // namespace

// ---- parameter values ------------------------------------------------------------------------

TParamAttrItem* TMethodTest::ParamGroup(const QString& key) const
{
    // Null when no parameter tree is loaded; every lookup below chains on that null instead of
    // failing.
    return m_uiTestParam ? m_uiTestParam->GetChildByKey(key) : nullptr;
}

TParamAttrItem* TMethodTest::ParamItem(const QString& key) const
{
    // Items are found only under the PARAM group, and a missing group or key gives null.
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    return params ? params->GetChildByKey(key) : nullptr;
}

QString TMethodTest::ParamItemValue(TParamAttrItem* item) const
{
    // An absent item gives an empty text; otherwise the item's own value goes through the same
    // conversion as an explicit value.
    return item ? ParamItemValue(item, item->GetValue()) : QString();
}

QString TMethodTest::ParamItemValue(TParamAttrItem* item, const QString& value) const
{
    if (!item)
        return QString();
    QString text = value;
    // For valuetype "key" (any case) the text is a child's value and is replaced by that child's
    // key; with no matching child the text becomes empty. This happens before the k scaling, so k
    // scales the chosen key.
    if (item->GetAttrValue(QStringLiteral("valuetype")).compare(QLatin1String("key"), Qt::CaseInsensitive) == 0) {
        TParamAttrItem* chosen = item->GetChildByValue(text);
        text = chosen ? chosen->GetKey() : QString();
    }
    const QString k = item->GetAttrValue(QStringLiteral("k"));
    if (!k.isEmpty()) {
        const QString at = ValueAt("PARAM", item->GetKey());
        // A k factor multiplies the text: value "2" with k "9.8" gives FloatToStr(19.6). Both are
        // parsed strictly, labelled "file: PARAM/key" and "... k", so a malformed number or factor
        // names itself.
        text = FloatToStr(StrToFloatAt(at, text) * StrToFloatAt(at + QStringLiteral(" k"), k));
    }
    return text;
}

QString TMethodTest::ValueAt(const char* group, const QString& key) const
{
    // With file "a.xml", group PARAM and key SD this gives "a.xml: PARAM/SD"; here it only labels
    // parse errors.
    return QStringLiteral("%1: %2/%3").arg(m_fileName, QLatin1String(group), key);
}

QString TMethodTest::RecordCode(const std::function<QString(TParamAttrItem*)>& textOf) const
{
    QString code;
    TParamAttrItem* params = ParamGroup(QStringLiteral("PARAM"));
    // Only PARAM children whose pk attribute is true take part, in child order, joined by '@': pk
    // texts "A" and "B" give "A@B". The result is empty without a PARAM group or any pk item.
    for (int i = 0; params && i < params->Count(); ++i) {
        TParamAttrItem* item = params->GetChild(i);
        if (!XmlBoolean(item->GetAttrValue(QStringLiteral("pk"))))
            continue;
        if (!code.isEmpty())
            code += QLatin1Char('@');
        code += ParamItemValue(item, textOf(item));
    }
    return code;
}

bool TMethodTest::IsStressItem(const TParamAttrItem* item)
{
    // A null item is no stress item; otherwise "MPA" may appear anywhere in the display text
    // followed by the value.
    return item && (item->GetDisplay() + item->GetValue()).toUpper().contains(kMPa);
}

QString TMethodTest::GetParamValue(const QString& key) const
{
    TParamAttrItem* item = ParamItem(key);
    if (!item)
        return QString();
    const bool rated = key.compare(QLatin1String("SD"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("MB"), Qt::CaseInsensitive) == 0;
    // Only SD or MB (any case), non-empty and in a stress unit, is multiplied by the area: 0.5
    // over an area of 100 gives "50". An unparsable value counts as 0.
    if (rated && !item->GetValue().isEmpty() && IsStressItem(item))
        return FloatToStr(TextToFloat(ParamItemValue(item), 0) * double(Area()));
    return ParamItemValue(item);
}

double TMethodTest::GetSpeed() const
{
    // Parsed strictly, so a malformed SD result is reported as "file: PARAM/SD".
    return StrToFloatAt(ValueAt("PARAM", QStringLiteral("SD")), GetParamValue(QStringLiteral("SD")));
}

// ---- specimen area ---------------------------------------------------------------------------

float TMethodTest::Area() const
{
    // Without a strength channel there is no area, and 0 is returned.
    return m_strengthChannel ? m_strengthChannel->Area : 0;
}

void TMethodTest::UpdateArea()
{
    double area = 0;
    TParamAttrItem* shapes = ParamItem(QStringLiteral("SS"));
    if (shapes && XmlBoolean(shapes->GetAttrValue(QStringLiteral("used")))) {
        // The selected shape is the SS child whose value equals the SS item's own value.
        TParamAttrItem* shape = shapes->GetChildByValue(shapes->GetValue());
        try {
            if (shape) {
                TExpEvaluator evaluator;
                evaluator.SetSrcExpression(shape->GetAttrValue(QStringLiteral("exp")));
                for (int i = 0; i < 3; ++i)
                    evaluator.Params().SetValue(QStringLiteral("SP%1").arg(i),
                                                shape->GetAttrValue(QStringLiteral("spv%1").arg(i)));
                // The shape's exp expression is evaluated with SP0..SP2 taken from its spv0..spv2
                // attributes. With no shape the area stays 0, and an evaluation that throws also
                // gives 0.
                area = evaluator.Calculate();
            }
        } catch (const std::exception&) {
            area = 0;
        }
    } else {
        // Without a used SS item the area is the GG parameter, k-scaled through ParamItemValue; an
        // unparsable text gives 0.
        area = TextToFloat(ParamItemValue(ParamItem(QStringLiteral("GG"))), 0);
    }
    // An area not above 0 is no area: it reads as 0 everywhere, so no
    // channel, speed or result is ever computed over a negative area.
    const float stored = std::isfinite(area) && area > 0 ? float(area) : 0.0f;
    // The channel and the strength axis get the same value, so Area() and the axis always agree.
    if (m_strengthChannel)
        m_strengthChannel->Area = stored;
    if (TAxisTypeStrength* axis = m_axisList ? m_axisList->Strength() : nullptr)
        axis->Area = stored;
}

void TMethodTest::SetShapeValue(int index, const QString& text)
{
    TParamAttrItem* shapes = ParamItem(QStringLiteral("SS"));
    TParamAttrItem* shape = shapes ? shapes->GetChildByValue(shapes->GetValue()) : nullptr;
    // Only indexes 0..2 are accepted, the three spv attributes UpdateArea reads; with no selected
    // shape nothing changes.
    if (!shape || index < 0 || index > 2)
        return;
    const QString name = QStringLiteral("spv%1").arg(index);
    // An unchanged text returns early, so the area is not recomputed.
    if (shape->GetAttrValue(name) == text)
        return;
    const int at = shape->IndexOfAttr(name);
    // A missing attribute is appended, so setting a value always succeeds for a selected shape.
    TParam* attr = at >= 0 ? shape->GetAttr(at) : shape->AttrAppend(name);
    attr->SetValue(text);
    UpdateArea();
}

// ---- samples ---------------------------------------------------------------------------------

TBreakSettings TMethodTest::ReadBreakSettings()
{
    // The unit's k scales both force thresholds, ArmForce and DecayDrop. RecordStart is read
    // leniently (unparsable gives 0), the rest strictly. SlopeRatio is a percentage: 20 becomes
    // 0.2.
    const double k = UnitItem().k;
    TBreakSettings settings;
    settings.RecordStart = float(TextToFloat(Tp(*this, "TP22"), 0));
    settings.ArmForce = float(TpFloat(*this, "TP30") * k);
    settings.DecayOn = TpBool(*this, "TP31");
    settings.DecayDrop = float(TpFloat(*this, "TP32") * k);
    settings.DecayCount = TpInt(*this, "TP33");
    settings.SlopeOn = TpBool(*this, "TP34");
    settings.SlopeRatio = float(TpFloat(*this, "TP35") / 100);
    settings.SlopeSpan = float(TpFloat(*this, "TP36"));
    settings.SlopeCount = TpInt(*this, "TP37");
    return settings;
}

void TMethodTest::InitRecord(const TBreakSettings& settings, float chartStart)
{
    // The record is reset with the settings before capacity is reserved; chartStart later decides
    // which samples reach the charts.
    m_record.Reset(settings);
    m_record.Reserve(TSampleRecord::kCapacityStep);
    m_chartStart = chartStart;
}

void TMethodTest::ProcessSample(float time, float load)
{
    // A sample the record refuses is neither checked for breaks nor charted.
    if (!m_record.Offer(time, load))
        return;
    // Breaks are looked for only while AdvanceProgram returns true; each detected text declares
    // its own break.
    if (AdvanceProgram()) {
        for (const QString& text : m_record.Detect())
            DeclareBreak(text);
    }
    const int last = m_record.LastSample();
    // The newest sample is charted when it is the first one, when the test is finishing (as after
    // a break), or once its time passes chartStart; earlier samples are recorded but not charted.
    if (last == 0 || sys().TestState() == tsFinally || time > m_chartStart)
        FeedCharts(m_record.Sample(last));
}

void TMethodTest::FeedCharts(const TTestSample& sample)
{
    // A chart may leave the list while it is fed: work on a copy.
    const std::vector<ITestChart*> charts = m_chartListeners;
    for (ITestChart* chart : charts)
        chart->AddSample(sample);
}

void TMethodTest::DeclareBreak(const QString& text)
{
    // The machine is stopped first; its failure text is reported only after the state turns to
    // tsFinally and the break text is shown.
    const QString failure = StopMachine();
    sys().SetTestState(tsFinally);
    ShowStatus(5, text);
    ReportStopFailure(failure);
}

} // namespace TestMethod

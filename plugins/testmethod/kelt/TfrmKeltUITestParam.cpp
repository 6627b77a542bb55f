#include "TfrmKeltUITestParam.h"

#include "MethodTest.h"
#include "TestText.h"

#include "registry/Sys.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

namespace TestMethod {

TfrmKeltUITestParam::TfrmKeltUITestParam(TMethodTest& test, QWidget* parent)
    : TfrmUITestParam(test, parent)
{
    if (auto* grid = findChild<QTableWidget*>(QStringLiteral("gtv1"))) {
        QString sign;
        try {
            sign = test.UnitItem().sign;
        } catch (const std::exception&) {
            sign.clear(); // no unit: the caption keeps its placeholder out
        }
        QString force = Utf8("力值([UNIT])");
        force.replace(QLatin1String("[UNIT]"), sign);
        grid->setHorizontalHeaderItem(1, new QTableWidgetItem(force));
        grid->setHorizontalHeaderItem(2, new QTableWidgetItem(Utf8("强度(MPa)")));
    }
    m_btn1 = new QPushButton(Utf8("刷新"), this);
    m_btn1->setObjectName(QStringLiteral("btn1"));
    if (auto* strip = findChild<QWidget*>(QStringLiteral("pnlButtons"))) {
        if (auto* row = qobject_cast<QBoxLayout*>(strip->layout()))
            row->insertWidget(0, m_btn1);
    }
    connect(m_btn1, &QPushButton::clicked, this, &TfrmKeltUITestParam::btn1Click);
}

void TfrmKeltUITestParam::btn1Click()
{
    if (auto* timer = findChild<QTimer*>(QStringLiteral("tmr1")))
        timer->start();
}

QString TfrmKeltUITestParam::ResultCaption(int column) const
{
    auto* grid = findChild<QTableWidget*>(QStringLiteral("gtv1"));
    const QTableWidgetItem* item = grid ? grid->horizontalHeaderItem(column) : nullptr;
    return item ? item->text() : QString();
}

} // namespace TestMethod
